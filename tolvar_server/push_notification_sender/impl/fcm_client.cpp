/*
 * Turns text-message and call notifications into FCM messages and posts them to one project URL.
 * The constructor builds that URL only from complete settings; otherwise it stays invalid, and
 * this is the switch that makes every send return without doing anything. Each send overload
 * chooses between an encrypted and a readable form, wraps it with message() and hands it to
 * sendRequest. The reply handler only logs, so a failed push is not repeated.
 */
#include "push_notification_sender/impl/fcm_client.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "push_notification_sender/impl/push_request.h"
#include "push_notification_sender/impl/push_text.h"
#include "push_notification_sender/impl/push_token_manager.h"

namespace push_notification_sender_impl {

namespace {

// High priority asks FCM to deliver at once, even to a dozing device. A new object is returned
// each time, so a caller can add to it, as the generic text push does with its "notification"
// block.
QJsonObject highPriority()
{
    QJsonObject android;
    android.insert(QStringLiteral("priority"), QStringLiteral("high"));
    return android;
}

// Wraps the parts in the envelope the HTTP v1 interface expects. Empty data is left out entirely,
// so the result is then {"message": {"token": ..., "android": ...}}.
QJsonObject message(const QString &token, const QJsonObject &data, const QJsonObject &android)
{
    QJsonObject message;
    message.insert(QStringLiteral("token"), token);
    if (!data.isEmpty())
        message.insert(QStringLiteral("data"), data);
    message.insert(QStringLiteral("android"), android);
    QJsonObject body;
    body.insert(QStringLiteral("message"), message);
    return body;
}

} // namespace

FcmClient::FcmClient(PushTokenManager *pushTokenManager, const PushServiceSettings &settings, QObject *parent)
    : QObject(parent)
    , m_networkAccessManager(new QNetworkAccessManager(this))
    , m_pushTokenManager(pushTokenManager)
{
    // Replies are deleted by Qt once finished, so the handler must not keep or delete them.
    m_networkAccessManager->setAutoDeleteReplies(true);
    const QUrl endpoint = PushServiceSettings::httpsUrl(settings.m_fcmEndpoint);
    if (settings.m_fcmProjectId.isEmpty() || !endpoint.isValid()) {
        // Absent settings are an optional feature left off (the settings
        // reader says so once); a given endpoint that is unusable is warned of.
        if (!endpoint.isValid() && !settings.m_fcmEndpoint.trimmed().isEmpty())
            qWarning() << "The FCM endpoint is not an https URL: no push notifications will be sent to Android "
                          "devices";
        // m_url is still default-constructed here and therefore invalid, which the send methods
        // test for. A missing project id alone gives no warning at this point.
        return;
    }
    m_url = endpoint;
    // For project "demo" the path is "/v1/projects/demo/messages:send". It replaces any path given
    // in the endpoint setting.
    m_url.setPath(QStringLiteral("/v1/projects/") + settings.m_fcmProjectId + QStringLiteral("/messages:send"));
}

void FcmClient::send(const TextMessagePushNotification &notification)
{
    // Returning here avoids encrypting a payload that could not be sent. sendRequest repeats the
    // test because it is public and can be called directly.
    if (!m_url.isValid())
        return;
    // Without a key the real title and content are not sent at all; the device gets a fixed text
    // that Android can display by itself.
    if (notification.m_encryptionKey.isEmpty()) {
        QJsonObject generic;
        generic.insert(QStringLiteral("title"), QStringLiteral("Tolvar"));
        generic.insert(QStringLiteral("body"), QStringLiteral("You have a new message"));
        generic.insert(QStringLiteral("sound"), QStringLiteral("default"));
        QJsonObject android = highPriority();
        android.insert(QStringLiteral("notification"), generic);
        sendRequest(message(notification.m_deviceToken, QJsonObject(), android));
        return;
    }
    QJsonObject text;
    text.insert(QStringLiteral("serverId"), serverIdText(notification.m_serverId));
    text.insert(QStringLiteral("userId"), QString::number(notification.m_userId));
    text.insert(QStringLiteral("roomId"), QString::number(notification.m_roomId));
    text.insert(QStringLiteral("title"), notification.m_title);
    text.insert(QStringLiteral("body"), notification.m_content);
    text.insert(QStringLiteral("sound"), QStringLiteral("default"));
    // With a key the message has data but no "notification" block, so the system displays nothing
    // on its own and the app receives the payload to decrypt and show.
    QJsonObject data;
    data.insert(QStringLiteral("tolvar.message"), encryptPushPayload(text, notification.m_encryptionKey));
    sendRequest(message(notification.m_deviceToken, data, highPriority()));
}

// Uses the same two forms as the Apple client, but passes true to callPayload in both, so here the
// encrypted object keeps the caller's name.
void FcmClient::send(const VoIpPushNotification &notification)
{
    if (!m_url.isValid())
        return;
    QJsonObject data;
    if (notification.m_encryptionKey.isEmpty()) {
        data = callPayload(notification, QStringLiteral("callkit."), true);
        data.insert(QStringLiteral("callkit.messageType"), QStringLiteral("incoming-call"));
    } else {
        data.insert(QStringLiteral("tolvar.call"),
                    encryptPushPayload(callPayload(notification, QString(), true), notification.m_encryptionKey));
    }
    // Calls are addressed to the VoIP token, text messages to the ordinary device token.
    sendRequest(message(notification.m_voIpDeviceToken, data, highPriority()));
}

void FcmClient::sendRequest(const QJsonObject &body)
{
    if (!m_url.isValid())
        return;
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; UTF-8"));
    // The access token is requested from the manager for every push, so the manager must outlive
    // this client.
    request.setRawHeader(QByteArrayLiteral("Authorization"),
                         QByteArrayLiteral("Bearer ") + m_pushTokenManager->fcmToken());
    postJson(m_networkAccessManager, request, body, this,
             [this](QNetworkReply *reply) { onNetworkReplyFinished(reply); });
}

// Qt's error text names the request URL, which here holds the project id and no device token, so
// nothing is cut from it as in ApnsClient. The response body is logged too, as it carries FCM's
// own explanation.
void FcmClient::onNetworkReplyFinished(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError) {
        qDebug() << "Push notification sent successfully";
        return;
    }
    qWarning().noquote() << QStringLiteral("Cannot send push notification to Android device:") + reply->errorString()
                                + QStringLiteral(";") + QString::fromUtf8(reply->readAll());
}

void FcmClient::onSslErrors(const QList<QSslError> &errors)
{
    logSslErrors(errors);
}

} // namespace push_notification_sender_impl
