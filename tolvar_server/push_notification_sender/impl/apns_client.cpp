/*
 * Turns text-message and call notifications into JSON and posts them to Apple's push service. Both
 * send overloads build a body and pass it to sendRequest, which chooses the endpoint, checks the
 * device token, fills in the headers and posts; the reply comes back to onNetworkReplyFinished,
 * which only logs the outcome, so a failed push is not repeated. The topic and the two endpoints
 * are set in the constructor, and sendRequest tests them before each post.
 */
#include "push_notification_sender/impl/apns_client.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include "push_notification_sender/impl/push_request.h"
#include "push_notification_sender/impl/push_text.h"
#include "push_notification_sender/impl/push_token_manager.h"

namespace push_notification_sender_impl {

namespace {

// Shared by sendRequest, which builds the URL from it, and withoutDeviceToken, which searches for
// it in error texts. Both must use the same prefix, or device tokens would reach the log.
const QString DevicePath = QStringLiteral("/3/device/");

} // namespace

// The network manager is a child of this object and goes with it. The token manager is only
// borrowed and is used on each request, so it must outlive this client.
ApnsClient::ApnsClient(PushTokenManager *pushTokenManager, const PushServiceSettings &settings, QObject *parent)
    : QObject(parent)
    , m_networkAccessManager(new QNetworkAccessManager(this))
    , m_pushTokenManager(pushTokenManager)
    , m_apnsTopic(settings.m_apnsTopic)
    , m_productionEndpoint(PushServiceSettings::httpsUrl(settings.m_apnsProductionEndpoint))
    , m_developmentEndpoint(PushServiceSettings::httpsUrl(settings.m_apnsDevelopmentEndpoint))
{
    // Qt deletes each reply after its finished signal has been handled, so onNetworkReplyFinished
    // neither deletes the reply nor may keep the pointer.
    m_networkAccessManager->setAutoDeleteReplies(true);
    // Absent settings are an optional feature left off (the settings reader
    // says so once); only an address that is given and unusable is warned of.
    if (!m_productionEndpoint.isValid() && !settings.m_apnsProductionEndpoint.trimmed().isEmpty())
        qWarning() << "The APNs production endpoint is not an https URL: no push notifications will be sent through "
                      "it";
    if (!m_developmentEndpoint.isValid() && !settings.m_apnsDevelopmentEndpoint.trimmed().isEmpty())
        qWarning() << "The APNs development endpoint is not an https URL: no push notifications will be sent "
                      "through it";
}

// The visible alert is a fixed text. The real title and content enter the body only in encrypted
// form, so a notification without a key delivers just the generic alert, sound and badge.
void ApnsClient::send(const TextMessagePushNotification &notification)
{
    qDebug() << "Sending push notification for iOS device...";
    QJsonObject alert;
    alert.insert(QStringLiteral("title"), QStringLiteral("Tolvar"));
    alert.insert(QStringLiteral("body"), QStringLiteral("You have a new message"));
    QJsonObject aps;
    aps.insert(QStringLiteral("alert"), alert);
    aps.insert(QStringLiteral("sound"), QStringLiteral("default"));
    aps.insert(QStringLiteral("badge"), notification.m_unreadCount);
    // Lets the app's notification service extension replace the generic alert before it is shown,
    // for instance with text decrypted from "tolvar.message".
    aps.insert(QStringLiteral("mutable-content"), 1);
    QJsonObject body;
    body.insert(QStringLiteral("aps"), aps);
    if (!notification.m_encryptionKey.isEmpty()) {
        QJsonObject message;
        message.insert(QStringLiteral("title"), notification.m_title);
        message.insert(QStringLiteral("body"), notification.m_content);
        message.insert(QStringLiteral("sound"), QStringLiteral("default"));
        // Ids travel as decimal strings, so a reader that keeps JSON numbers as doubles cannot
        // round them: 9007199254740993 would turn into 9007199254740992.
        message.insert(QStringLiteral("userId"), QString::number(notification.m_userId));
        message.insert(QStringLiteral("roomId"), QString::number(notification.m_roomId));
        message.insert(QStringLiteral("serverId"), serverIdText(notification.m_serverId));
        body.insert(QStringLiteral("tolvar.message"), encryptPushPayload(message, notification.m_encryptionKey));
    }
    sendRequest(QStringLiteral("alert"), m_apnsTopic, notification.m_deviceToken, body,
                notification.m_useProductionApns);
}

// A call push carries no "aps" alert. With a key the body has the single entry "tolvar.call";
// without one the call fields lie readable at the top level, told apart by their "callkit."
// prefix.
void ApnsClient::send(const VoIpPushNotification &notification)
{
    QJsonObject body;
    if (!notification.m_encryptionKey.isEmpty()) {
        // The Apple client's encrypted object leaves the caller's name out.
        body.insert(QStringLiteral("tolvar.call"),
                    encryptPushPayload(callPayload(notification, QString(), false), notification.m_encryptionKey));
    } else {
        body = callPayload(notification, QStringLiteral("callkit."), true);
        body.insert(QStringLiteral("callkit.messageType"), QStringLiteral("incoming-call"));
    }
    // Apple expects the ".voip" suffix on the topic of this push type: "com.example.app" becomes
    // "com.example.app.voip". Calls also go to their own device token, not the one used for text
    // messages.
    sendRequest(QStringLiteral("voip"), m_apnsTopic + QStringLiteral(".voip"), notification.m_voIpDeviceToken, body,
                notification.m_useProductionApns);
}

void ApnsClient::sendRequest(const QString &pushType, const QString &topic, const QString &deviceToken,
                             const QJsonObject &body, bool useProductionApns)
{
    // A device token is valid in only one of Apple's two environments, so the flag in the
    // notification has to match the app build that registered it.
    const QUrl &endpoint = useProductionApns ? m_productionEndpoint : m_developmentEndpoint;
    // Tests the member and not the topic argument: with no topic configured, a call would still
    // arrive here with ".voip", which is not empty.
    if (m_apnsTopic.isEmpty() || !endpoint.isValid())
        return;
    // The token is one path segment: "/", "?" or "#" in it must not send our
    // bearer token elsewhere, and a dot segment would be resolved away.
    if (deviceToken.isEmpty() || deviceToken == QLatin1String(".") || deviceToken == QLatin1String("..")) {
        // Logs only the length, which keeps the token itself out of the log.
        qWarning() << "Push notification not sent: unusable iOS device token of length" << deviceToken.size();
        return;
    }
    QUrl url = endpoint;
    // Percent-encoding turns "a/b" into "a%2Fb", and strict mode keeps that escape as it stands,
    // giving "/3/device/a%2Fb". Dots are not encoded, hence the separate check above. Any path in
    // the configured endpoint is replaced.
    url.setPath(DevicePath + QString::fromLatin1(QUrl::toPercentEncoding(deviceToken)), QUrl::StrictMode);

    QNetworkRequest request(url);
    // Apple's service accepts only HTTP/2, so Qt must be allowed to negotiate it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The token is requested from the manager for each push and not stored here.
    request.setRawHeader(QByteArrayLiteral("authorization"),
                         QByteArrayLiteral("bearer ") + m_pushTokenManager->apnsToken());
    // The header takes the hyphenated form without braces, and each request gets a fresh id.
    request.setRawHeader(QByteArrayLiteral("apns-id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
    request.setRawHeader(QByteArrayLiteral("apns-push-type"), pushType.toUtf8());
    // Zero means one delivery attempt: the push is not stored for a device that is offline.
    // Priority 10 below asks for immediate delivery.
    request.setRawHeader(QByteArrayLiteral("apns-expiration"), QByteArrayLiteral("0"));
    request.setRawHeader(QByteArrayLiteral("apns-priority"), QByteArrayLiteral("10"));
    request.setRawHeader(QByteArrayLiteral("apns-topic"), topic.toUtf8());
    postJson(m_networkAccessManager, request, body, this,
             [this](QNetworkReply *reply) { onNetworkReplyFinished(reply); });
}

void ApnsClient::onNetworkReplyFinished(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError) {
        qDebug() << "Push notification send successfully";
        return;
    }
    // valueToKey returns null for a value the enum does not name, which is why the fallback to an
    // empty string is needed below.
    const char *errorName = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    qWarning().noquote() << QStringLiteral("Unable to send push notification to iOS device. ")
                                + withoutDeviceToken(reply->errorString()) + QStringLiteral(" ( ")
                                + QString::fromLatin1(errorName ? errorName : "") + QStringLiteral(" )\n")
                                + QString::fromUtf8(reply->readAll());
}

void ApnsClient::onSslErrors(const QList<QSslError> &errors)
{
    logSslErrors(errors);
}

QString ApnsClient::withoutDeviceToken(const QString &errorText)
{
    QString text = errorText;
    int from = 0;
    while ((from = text.indexOf(DevicePath, from)) >= 0) {
        // Moving past the prefix makes the next search start behind it; otherwise the same match
        // would be found forever, since the prefix stays in the text.
        from += DevicePath.size();
        int end = from;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        text.remove(from, end - from);
    }
    return text;
}

} // namespace push_notification_sender_impl
