/*
 * Defines the two push records, one for text messages and one for calls, which carry what the
 * queue, the payload builders and the client need. The constructors store their arguments as given
 * and check nothing, so rules such as the key length are applied where a value is used. The text
 * forms give device tokens and encryption keys by size only.
 */
#include "push_notification_sender/text_message_push_notification.h"
#include "push_notification_sender/voip_push_notification.h"

#include "vudov_core/to_string_builder.h"

namespace {

// The id bytes as UTF-8 text up to the first zero byte.
QString bytesAsText(const QByteArray &bytes)
{
    // The length is bounded by the array's size, so a missing zero byte does no harm and an empty
    // array gives empty text. The bytes "ab", zero, "cd" give "ab". Bytes that are not valid UTF-8
    // become replacement characters.
    return QString::fromUtf8(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
}

} // namespace

// User, room and message id are neighbours of the same type, so swapped arguments still compile.
// The queue matches user and message id against read events, and a mix-up there would keep a push
// that should go.
TextMessagePushNotification::TextMessagePushNotification(ClientOsType clientOsType, const QString &title,
                                                         const QString &content, const QString &deviceToken,
                                                         qint32 unreadCount, const QByteArray &serverId, qint64 userId,
                                                         qint64 roomId, qint64 messageId, bool useProductionApns,
                                                         const QByteArray &encryptionKey)
    : m_clientOsType(clientOsType)
    , m_title(title)
    , m_content(content)
    , m_deviceToken(deviceToken)
    , m_unreadCount(unreadCount)
    , m_serverId(serverId)
    , m_userId(userId)
    , m_roomId(roomId)
    , m_messageId(messageId)
    , m_useProductionApns(useProductionApns)
    , m_encryptionKey(encryptionKey)
{
}

// The queue writes this text for each insertion, so title and content also appear as sizes only.
QString TextMessagePushNotification::toStringForLog() const
{
    ToStringBuilder builder(QStringLiteral("TextMessagePushNotification"));
    builder.addString(QStringLiteral("m_clientOsType"), m_clientOsType.name());
    builder.addInt(QStringLiteral("m_title.size()"), m_title.size());
    builder.addInt(QStringLiteral("m_content.size()"), m_content.size());
    builder.addInt(QStringLiteral("m_deviceToken.size()"), m_deviceToken.size());
    builder.addInt(QStringLiteral("m_unreadCount"), m_unreadCount);
    builder.addString(QStringLiteral("QString(m_serverId)"), bytesAsText(m_serverId));
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addInt64(QStringLiteral("m_messageId"), m_messageId);
    builder.addBool(QStringLiteral("m_useProductionApns"), m_useProductionApns);
    builder.addInt(QStringLiteral("m_encryptionKey.size()"), m_encryptionKey.size());
    return builder.toString();
}

// Call id and server id share a type, as do caller, callee and room id, so the order of arguments
// needs care. The caller's name may be empty; callPayload then leaves it out. A call id that is
// not 16 bytes long is kept here and becomes the nil UUID in callIdText.
VoIpPushNotification::VoIpPushNotification(ClientOsType clientOsType, const QByteArray &callId,
                                           const QByteArray &serverId, const QString &voIpDeviceToken,
                                           const QString &callerUserName, qint64 callerUserId, qint64 calleeUserId,
                                           qint64 roomId, bool useProductionApns, const QByteArray &encryptionKey)
    : m_clientOsType(clientOsType)
    , m_callId(callId)
    , m_serverId(serverId)
    , m_voIpDeviceToken(voIpDeviceToken)
    , m_callerUserName(callerUserName)
    , m_callerUserId(callerUserId)
    , m_calleeUserId(calleeUserId)
    , m_roomId(roomId)
    , m_useProductionApns(useProductionApns)
    , m_encryptionKey(encryptionKey)
{
}

QString VoIpPushNotification::toString() const
{
    ToStringBuilder builder(QStringLiteral("VoIpPushNotification"));
    builder.addString(QStringLiteral("m_clientOsType"), m_clientOsType.name());
    builder.addString(QStringLiteral("m_callId"), bytesAsText(m_callId));
    builder.addString(QStringLiteral("m_serverId"), bytesAsText(m_serverId));
    // A size of 0 still shows that a token is missing, without writing the token itself; the same
    // holds for the key below.
    builder.addInt(QStringLiteral("m_voIpDeviceToken.size()"), m_voIpDeviceToken.size());
    builder.addString(QStringLiteral("m_callerUserName"), m_callerUserName);
    builder.addInt64(QStringLiteral("m_callerUserId"), m_callerUserId);
    builder.addInt64(QStringLiteral("m_calleeUserId"), m_calleeUserId);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addBool(QStringLiteral("m_useProductionApns"), m_useProductionApns);
    builder.addInt(QStringLiteral("m_encryptionKey.size()"), m_encryptionKey.size());
    return builder.toString();
}
