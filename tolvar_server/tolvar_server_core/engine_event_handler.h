#pragma once

#include <QObject>
#include <QVector>

#include "tolvar_server_core/data_sync_required_event_sender.h"

class AttachmentDeletedEngineEvent;
class AttachmentStorage;
class AttachmentUpdatedEngineEvent;
class ConnectionPool;
class Engine;
class EngineEvent;
class PushNotificationSender;
class ServerPropertyChangedEngineEventHandler;
class TextMessagesCreatedEngineEvent;
class UserSessionPool;
class UserUpdatedEngineEvent;

// Turns every engine event into what connected clients must learn: client
// events to the rooms and users concerned, a debounced data-sync event,
// removal of deleted attachments' files, the end of the sessions of a user
// whose name, password or status changed, automatic rooms for new users and
// pushes for new text messages. Runs inside the engine operation that
// emitted the event, on the main thread; a child of the server.
class EngineEventHandler : public QObject {
    Q_OBJECT

public:
    // How long the sessions of a renamed, re-passworded or suspended user
    // stay, so that the answer to the change still reaches its client.
    static constexpr int DefaultUserSessionDeletionDelayMs = 1000;

    // All outlive the handler; without a store (test servers) deleted
    // attachments leave no files to remove.
    EngineEventHandler(Engine *engine, AttachmentStorage *attachmentStorage, UserSessionPool *userSessionPool,
                       ConnectionPool *connectionPool, PushNotificationSender *pushNotificationSender,
                       QObject *parent = nullptr, int userSessionDeletionDelayMs = DefaultUserSessionDeletionDelayMs,
                       int dataSyncDelayMs = DataSyncRequiredEventSender::DefaultDelayMs);

    DataSyncRequiredEventSender *dataSyncRequiredEventSender() const { return m_dataSyncRequiredEventSender; }
    // For the user updates from now on.
    void setUserSessionDeletionDelayMs(int delayMs) { m_userSessionDeletionDelayMs = delayMs; }

public slots:
    void onEngineEvent(const EngineEvent &event);

private:
    void handle(const TextMessagesCreatedEngineEvent &event);
    void handle(const AttachmentUpdatedEngineEvent &event);
    void handle(const AttachmentDeletedEngineEvent &event);
    void handle(const UserUpdatedEngineEvent &event);
    // Stored only when the user had a token.
    void dropWebApiAccessToken(qint64 userId);
    void addNewUserToAutoAddRooms(qint64 userId);
    void sendUserPictureChangedEvent(qint64 userId);
    void sendDataSyncRequiredEventToAllUsers();
    void removeAttachments(const QVector<qint64> &attachmentIds);

    Engine *m_engine;
    AttachmentStorage *m_attachmentStorage;
    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    PushNotificationSender *m_pushNotificationSender;
    DataSyncRequiredEventSender *m_dataSyncRequiredEventSender;
    ServerPropertyChangedEngineEventHandler *m_serverPropertyChangedEngineEventHandler;
    int m_userSessionDeletionDelayMs;
};
