/*
 * Makes and checks the stored text of a password. make() draws a fresh salt, derives a key from
 * the normal form and joins prefix, count, salt and key with dollar signs. verify() turns the
 * candidate into one or two normal forms, then compares them with a legacy value directly, or
 * derives each again with the salt and count read from the text. storedForm() and parse() must
 * agree on the layout, or new values would stop verifying.
 */
#include "persistent_data_entities/password_hash.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>

#include <nettle/pbkdf2.h>
#include <openssl/crypto.h>

#include "persistent_data_entities/user.h"

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");

// The size must be a multiple of 4, because only whole quint32 words are filled and a remainder
// would stay uninitialized. The 16-byte salt takes 4 words and the 32-byte key 8.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / int(sizeof(quint32)));
    return bytes;
}

QString storedForm(int iterations, const QByteArray &salt, const QByteArray &key)
{
    return kPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

// Empty input never matches, so the empty array that deriveKey() returns for a bad count cannot
// pass as a key.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // The lengths are no secret: both are fixed by the format.
    if (a.isEmpty() || a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString &stored, ParsedHash *out)
{
    // Base64 text contains no dollar sign, so a well-formed value splits into exactly four parts.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kPrefix)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const auto decode = [](const QString &text, QByteArray *bytes) {
        const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *bytes = result.decoded;
        return bool(result) && !bytes->isEmpty();
    };
    // A failure here can leave the salt already written, so the caller may use the output only
    // after true.
    if (!decode(parts.at(2), &out->salt) || !decode(parts.at(3), &out->key))
        return false;
    out->iterations = iterations;
    return true;
}

// The normal forms a candidate stands for: its SHA-1 hex, and the candidate
// itself when it already is one.
QVector<QByteArray> normalFormsOf(const QString &candidate)
{
    QVector<QByteArray> forms {User::passwordHashFromPassword(candidate).toLatin1()};
    if (PasswordHash::isNormalForm(candidate))
        forms.append(candidate.toLatin1());
    return forms;
}

} // namespace

QByteArray PasswordHash::deriveKey(const QByteArray &secret, const QByteArray &salt, int iterations, int keySize)
{
    // nettle's loop over its own HMAC state: OpenSSL 3's PKCS5_PBKDF2_HMAC
    // goes through its provider layer at every iteration and costs more
    // than twice as much for the same bytes.
    if (iterations < 1 || keySize < 1)
        return QByteArray();
    QByteArray key(keySize, Qt::Uninitialized);
    nettle_pbkdf2_hmac_sha256(size_t(secret.size()), reinterpret_cast<const uint8_t *>(secret.constData()),
                              unsigned(iterations), size_t(salt.size()),
                              reinterpret_cast<const uint8_t *>(salt.constData()), size_t(key.size()),
                              reinterpret_cast<uint8_t *>(key.data()));
    return key;
}

// The text is derived as given: ordinary clear text passed here would not verify later, because
// verify() derives from its SHA-1 hex. A count below 1 yields an empty key, which parse() refuses.
QString PasswordHash::make(const QString &normalForm, int iterations)
{
    const QByteArray salt = randomBytes(SaltSize);
    return storedForm(iterations, salt, deriveKey(normalForm.toUtf8(), salt, iterations));
}

QString PasswordHash::makeUnmatchable()
{
    // A match would need a normal form whose derivation equals 32 random
    // bytes: as hard as breaking PBKDF2 itself.
    return storedForm(DefaultIterations, randomBytes(SaltSize), randomBytes(KeySize));
}

bool PasswordHash::verify(const QString &candidate, const QString &stored)
{
    const QVector<QByteArray> forms = normalFormsOf(candidate);
    // Must come before parse(), which would refuse a legacy value for lacking the prefix.
    if (isNormalForm(stored)) {
        const QByteArray legacy = stored.toLatin1();
        bool matches = false;
        for (const QByteArray &form : forms)
            matches |= constantTimeEquals(form, legacy);
        return matches;
    }
    ParsedHash parsed;
    if (!parse(stored, &parsed))
        return false;
    for (const QByteArray &form : forms) {
        // Derives KeySize bytes, so a stored key of another length fails the size check.
        if (constantTimeEquals(deriveKey(form, parsed.salt, parsed.iterations), parsed.key))
            return true;
    }
    return false;
}

// A PBKDF2 value gives false whatever its iteration count.
bool PasswordHash::needsUpgrade(const QString &stored)
{
    return isNormalForm(stored);
}

bool PasswordHash::isNormalForm(const QString &text)
{
    if (text.size() != 40)
        return false;
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        if (!((unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f')))
            return false;
    }
    return true;
}
