/*
 * Prepares the text that pushes carry. Message HTML is reduced to plain text in one forward scan,
 * which passes each character reference to decodeHtmlEntity. Call data becomes a flat JSON object
 * of strings, and a JSON payload can be encrypted into text. These functions keep no state between
 * calls.
 */
#include "push_notification_sender/impl/push_text.h"

#include <QJsonDocument>
#include <QUuid>

#include "push_notification_sender/voip_push_notification.h"
#include "vudov_network/aes_crypt.h"

namespace push_notification_sender_impl {

namespace {

// The code point's UTF-8 form, surrogates included (read back, they become
// replacement characters rather than half a pair).
QByteArray utf8Bytes(uint codePoint)
{
    // The lead byte tells the length and each further byte holds six bits: U+20AC falls into the
    // three-byte case and gives E2 82 AC.
    QByteArray bytes;
    if (codePoint < 0x80) {
        bytes += char(codePoint);
    } else if (codePoint < 0x800) {
        bytes += char(0xC0 | (codePoint >> 6));
        bytes += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += char(0xE0 | (codePoint >> 12));
        bytes += char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += char(0x80 | (codePoint & 0x3F));
    } else {
        bytes += char(0xF0 | (codePoint >> 18));
        bytes += char(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += char(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

} // namespace

QString htmlToPlainText(const QString &html)
{
    QString result;
    result.reserve(html.size());
    const int size = html.size();
    int position = 0;
    while (position < size) {
        const QChar character = html.at(position);
        if (character == QLatin1Char('<')) {
            const int end = html.indexOf(QLatin1Char('>'), position + 1);
            position = end < 0 ? size : end + 1;
        } else if (character == QLatin1Char('&')) {
            // Without a semicolon the reference runs to the end of the text, so a final "&amp"
            // still decodes to "&", while the "& b" of "a & b" is unknown and stays as written.
            const int end = html.indexOf(QLatin1Char(';'), position + 1);
            const int next = end < 0 ? size : end + 1;
            const QStringRef reference = html.midRef(position, next - position);
            // Decoded text goes straight to the result and is not scanned again, so "&lt;b&gt;"
            // comes out as "<b>" and is not dropped as a tag.
            const QString decoded = decodeHtmlEntity(reference.toString());
            if (decoded.isEmpty())
                result += reference;
            else
                result += decoded;
            position = next;
        } else {
            int next = position + 1;
            while (next < size && html.at(next) != QLatin1Char('<') && html.at(next) != QLatin1Char('&'))
                ++next;
            result += html.midRef(position, next - position);
            position = next;
        }
    }
    return result;
}

QString decodeHtmlEntity(const QString &reference)
{
    QStringRef rest(&reference);
    if (rest.startsWith(QLatin1Char('&')))
        rest = rest.mid(1);
    if (rest.isEmpty())
        return QString();
    const int semicolon = rest.indexOf(QLatin1Char(';'));
    if (rest.startsWith(QLatin1Char('#'))) {
        // In "#65;" the semicolon is at 3, so two characters, "65", are taken; a length of -1
        // takes everything that is left.
        QStringRef digits = rest.mid(1, semicolon < 0 ? -1 : semicolon - 1);
        int base = 10;
        if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'))) {
            base = 16;
            digits = digits.mid(1);
        }
        bool ok = false;
        const uint codePoint = digits.toUInt(&ok, base);
        if (!ok || codePoint == 0 || codePoint > 0x10FFFF)
            return QString();
        // Going through UTF-8 lets a code point above U+FFFF become the two QChars it needs.
        return QString::fromUtf8(utf8Bytes(codePoint));
    }
    const QString name = rest.left(semicolon < 0 ? rest.size() : semicolon).toString();
    return htmlEntityTable().value(name);
}

QString encryptPushPayload(const QJsonObject &payload, const QByteArray &key)
{
    AesCrypt crypt;
    const QByteArray encrypted = crypt.encrypt(QJsonDocument(payload).toJson(QJsonDocument::Compact), key);
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing, and empty ciphertext gives
    // empty text.
    return QString::fromLatin1(encrypted.toBase64());
}

QString serverIdText(const QByteArray &serverId)
{
    return QString::fromLatin1(serverId.toHex());
}

QString callIdText(const QByteArray &callId)
{
    // The length is checked first because fromRfc4122 expects exactly 16 bytes.
    const QUuid uuid = callId.size() == 16 ? QUuid::fromRfc4122(callId) : QUuid();
    return uuid.toString(QUuid::WithoutBraces);
}

QJsonObject callPayload(const VoIpPushNotification &notification, const QString &prefix, bool withCallerUserName)
{
    QJsonObject object;
    object.insert(prefix + QStringLiteral("serverId"), serverIdText(notification.m_serverId));
    object.insert(prefix + QStringLiteral("callId"), callIdText(notification.m_callId));
    // The 64-bit ids are written as decimal strings: QJsonValue may hold numbers as doubles, which
    // are exact only up to 2^53.
    object.insert(prefix + QStringLiteral("callerUserId"), QString::number(notification.m_callerUserId));
    object.insert(prefix + QStringLiteral("calleeUserId"), QString::number(notification.m_calleeUserId));
    object.insert(prefix + QStringLiteral("roomId"), QString::number(notification.m_roomId));
    if (withCallerUserName && !notification.m_callerUserName.isEmpty())
        object.insert(prefix + QStringLiteral("callerUserName"), notification.m_callerUserName);
    return object;
}

} // namespace push_notification_sender_impl
