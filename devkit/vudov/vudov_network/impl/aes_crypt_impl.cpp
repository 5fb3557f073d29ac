/*
 * Encrypts and decrypts byte arrays with one reused OpenSSL context. The constructor binds the
 * cipher to the context, and cipherData then supplies the key, IV and direction for each message,
 * so it depends on that first step. Both directions share cipherData and differ in where the IV
 * comes from and where the output starts. Failures are logged and reach callers as an empty array.
 */
#include "vudov_network/impl/aes_crypt_impl.h"

#include "vudov_network/open_ssl_provider.h"

#include <QtDebug>

#include <openssl/err.h>
#include <openssl/rand.h>

namespace vudov_network_impl {

namespace {

// Must equal the IV length of the cipher below, because OpenSSL reads that many bytes through a
// bare pointer.
constexpr int kIvLength = 16;
// Room the cipher may need beyond the input (a block, for modes that pad).
constexpr int kSpareLength = 32;

const EVP_CIPHER *cipher()
{
    return EVP_aes_256_ctr();
}

} // namespace

AesCryptImpl::AesCryptImpl()
{
    loadOpenSslDefaultProvider();
    qDebug().noquote() << QStringLiteral("OpenSSL version: ") + openSslVersionText();
    m_ctx = EVP_CIPHER_CTX_new();
    if (m_ctx == nullptr) {
        printError("Failed to create cipher context.");
        return;
    }
    // Sets the cipher without key or IV. The direction given here is provisional, since each
    // message sets its own.
    if (EVP_CipherInit_ex(m_ctx, cipher(), nullptr, nullptr, nullptr, Decrypt) != 1) {
        printError("Failed to init cipher context.");
        return;
    }
    qDebug().noquote() << QStringLiteral("AesCryptImpl initialized: ") + QStringLiteral("cipher type = ")
                              + QString::fromLatin1(EVP_CIPHER_get0_name(EVP_CIPHER_CTX_get0_cipher(m_ctx)))
                              + QStringLiteral(", key length = ")
                              + QString::number(EVP_CIPHER_CTX_get_key_length(m_ctx)) + QStringLiteral(", IV size = ")
                              + QString::number(EVP_CIPHER_CTX_get_iv_length(m_ctx)) + QStringLiteral(", block size = ")
                              + QString::number(EVP_CIPHER_CTX_get_block_size(m_ctx));
}

AesCryptImpl::~AesCryptImpl()
{
    if (m_ctx != nullptr)
        EVP_CIPHER_CTX_free(m_ctx);
}

QByteArray AesCryptImpl::encrypt(const QByteArray &data, const QByteArray &key)
{
    QByteArray output;
    // The result can be ignored: on failure output is still the empty array created above.
    cipherData(data, key, &output, Encrypt);
    return output;
}

QByteArray AesCryptImpl::decrypt(const QByteArray &data, const QByteArray &key)
{
    QByteArray output;
    cipherData(data, key, &output, Decrypt);
    return output;
}

QByteArray AesCryptImpl::generateKey()
{
    QByteArray key(EVP_CIPHER_get_key_length(cipher()), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), key.size()) != 1) {
        printError("Failed to generate crypt key.");
        return QByteArray();
    }
    return key;
}

bool AesCryptImpl::setPaddingEnabled(bool enabled)
{
    if (m_ctx == nullptr) {
        qCritical() << "m_ctx == nullptr";
        return false;
    }
    if (EVP_CIPHER_CTX_set_padding(m_ctx, enabled ? 1 : 0) != 1) {
        printError("Failed to set padding mode.");
        return false;
    }
    return true;
}

bool AesCryptImpl::cipherData(const QByteArray &input, const QByteArray &key, QByteArray *output, int direction)
{
    if (m_ctx == nullptr) {
        qCritical() << "m_ctx == nullptr";
        return false;
    }
    // OpenSSL takes the key as a pointer without a length, so a shorter array would be read past
    // its end.
    if (key.size() != EVP_CIPHER_get_key_length(cipher())) {
        qCritical() << "Invalid crypt key size.";
        return false;
    }
    const bool encrypting = direction == Encrypt;
    // Decrypt input of exactly 16 bytes is an IV with no ciphertext; it passes this check and
    // yields an empty array, which a caller cannot tell from a failure.
    if (input.isEmpty() || (!encrypting && input.size() < kIvLength)) {
        qCritical() << "Insufficient input data";
        return false;
    }

    // The buffer starts larger than needed and is cut at the end: 100 bytes of input reserve 100 +
    // 16 + 32 = 148.
    QByteArray buffer(input.size() + kIvLength + kSpareLength, '\0');
    auto *bufferBytes = reinterpret_cast<unsigned char *>(buffer.data());
    const auto *inputBytes = reinterpret_cast<const unsigned char *>(input.constData());
    const unsigned char *iv = nullptr;
    const unsigned char *cipherInput = nullptr;
    int cipherInputLength = 0;
    unsigned char *cipherOutput = nullptr;
    if (encrypting) {
        // The IV is written straight to the front of the result, where it serves both as cipher
        // input and as the prefix decrypt will read. It must be new for each message, because
        // repeating a key and IV in counter mode repeats the keystream.
        if (RAND_bytes(bufferBytes, kIvLength) != 1) {
            printError("Failed to generate IV");
            return false;
        }
        iv = bufferBytes;
        cipherInput = inputBytes;
        cipherInputLength = input.size();
        cipherOutput = bufferBytes + kIvLength;
    } else {
        iv = inputBytes;
        cipherInput = inputBytes + kIvLength;
        cipherInputLength = input.size() - kIvLength;
        cipherOutput = bufferBytes;
    }

    // The null cipher keeps the one bound in the constructor, while the new key and IV restart the
    // counter for this message.
    if (EVP_CipherInit_ex(m_ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), iv,
                          direction)
        != 1) {
        printError("Failed to init context with key and IV.");
        return false;
    }
    int updateLength = 0;
    if (EVP_CipherUpdate(m_ctx, cipherOutput, &updateLength, cipherInput, cipherInputLength) != 1) {
        printError("Failed to process data.");
        return false;
    }
    int finalLength = 0;
    // The final call writes after the bytes already produced; in counter mode it adds none, so
    // finalLength stays 0.
    if (EVP_CipherFinal_ex(m_ctx, cipherOutput + updateLength, &finalLength) != 1) {
        printError("Failed to pad data.");
        return false;
    }
    // Encrypting 100 bytes keeps 16 + 100 + 0 = 116; decrypting those 116 keeps 0 + 100 + 0 = 100.
    buffer.truncate((encrypting ? kIvLength : 0) + updateLength + finalLength);
    *output = std::move(buffer);
    return true;
}

void AesCryptImpl::printError(const char *message)
{
    // Takes the oldest entry off this thread's error queue; a code without a known text is logged
    // as "unknown error".
    const unsigned long code = ERR_get_error();
    const char *reason = ERR_reason_error_string(code);
    qCritical("%s: %s (0x%08lx)", message, reason != nullptr ? reason : "unknown error", code);
}

} // namespace vudov_network_impl
