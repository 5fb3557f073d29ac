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

// Delivers the pushes of Android devices through Firebase Cloud Messaging's
// HTTP v1 interface.
class FcmClient : public QObject {
public:
    // Without a project id or an https endpoint nothing is sent (one warning here).
    FcmClient(PushTokenManager *pushTokenManager, const PushServiceSettings &settings, QObject *parent = nullptr);

    void send(const TextMessagePushNotification &notification);
    void send(const VoIpPushNotification &notification);
    // The body is {"message": message}.
    void sendRequest(const QJsonObject &body);
    void onNetworkReplyFinished(QNetworkReply *reply);
    void onSslErrors(const QList<QSslError> &errors);

private:
    QNetworkAccessManager *m_networkAccessManager;
    PushTokenManager *m_pushTokenManager;
    QUrl m_url;
};

} // namespace push_notification_sender_impl
