#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include "push_notification_sender/push_service_settings.h"
#include "push_notification_sender/text_message_push_notification.h"
#include "push_notification_sender/voip_push_notification.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace push_notification_sender_impl {

class PushTokenManager;

// Delivers the pushes of iOS devices through the Apple push service's HTTP/2
// interface. The message text travels only inside the payload encrypted with
// the session's key.
class ApnsClient : public QObject {
public:
    // Without a topic, or without an https endpoint for one of the two
    // services, the requests that need it are not sent (one warning here).
    ApnsClient(PushTokenManager *pushTokenManager, const PushServiceSettings &settings, QObject *parent = nullptr);

    void send(const TextMessagePushNotification &notification);
    void send(const VoIpPushNotification &notification);
    void sendRequest(const QString &pushType, const QString &topic, const QString &deviceToken, const QJsonObject &body,
                     bool useProductionApns);
    void onNetworkReplyFinished(QNetworkReply *reply);
    void onSslErrors(const QList<QSslError> &errors);

    // Qt's error text of a reply names the URL; the device token after
    // "/3/device/" is cut away.
    static QString withoutDeviceToken(const QString &errorText);

private:
    QNetworkAccessManager *m_networkAccessManager;
    PushTokenManager *m_pushTokenManager;
    QString m_apnsTopic;
    QUrl m_productionEndpoint;
    QUrl m_developmentEndpoint;
};

} // namespace push_notification_sender_impl
