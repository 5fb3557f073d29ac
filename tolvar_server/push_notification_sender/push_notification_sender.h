#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "persistent_data_entities/client_os_type.h"
#include "persistent_data_entities/text_message.h"
#include "push_notification_sender/push_service_settings.h"
#include "push_notification_sender/text_message_push_notification.h"
#include "push_notification_sender/voip_push_notification.h"

class Engine;

// The one entry of the push subsystem: text-message pushes wait in a queue
// (a client that reads the message meanwhile gets none), call and test
// pushes go out at once. Every operation does nothing while push
// notifications are off in the server's push options.
class PushNotificationSender : public QObject {
    Q_OBJECT

public:
    // Makes the sender that create() gives; tests put a recording one in.
    using Factory = std::function<PushNotificationSender *(Engine *engine, QObject *parent)>;

    explicit PushNotificationSender(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~PushNotificationSender() override = default;

    virtual void send(const VoIpPushNotification &notification) = 0;
    virtual void send(const TextMessagePushNotification &notification) = 0;
    virtual void sendImmediately(const TextMessagePushNotification &notification) = 0;

    // Through the factory in place; the real sender unless a test set another.
    static PushNotificationSender *create(Engine *engine, QObject *parent);
    // The factory create() uses from now on; an empty one puts the default
    // (real) factory back. Returns the factory it replaced.
    static Factory setFactory(const Factory &factory);
    static Factory defaultFactory();

    // The deployment settings the senders made after the call use; the
    // start-up hands them over before it builds the server.
    static void setServiceSettings(const PushServiceSettings &settings);
    static PushServiceSettings serviceSettings();

    // Title from the author's display name ("Unknown User" when he is
    // missing), the recipient's unread count, the body by the text's markup
    // cut to 256 UTF-16 code units, and the server id.
    static TextMessagePushNotification createTextMessagePushNotification(ClientOsType clientOsType, Engine *engine,
                                                                         const QString &deviceToken,
                                                                         const TextMessage &textMessage, qint64 userId,
                                                                         bool useProductionApns,
                                                                         const QByteArray &encryptionKey);
    // The caller's display name (empty when he is missing) and the server id.
    static VoIpPushNotification createVoIpPushNotification(ClientOsType clientOsType, Engine *engine,
                                                           const QString &voIpDeviceToken, const QByteArray &callId,
                                                           qint64 roomId, qint64 callerUserId, qint64 calleeUserId,
                                                           bool useProductionApns, const QByteArray &encryptionKey);

    // The body of a text-message push: at most this many UTF-16 code units.
    static constexpr int MaxBodyLength = 256;
};
