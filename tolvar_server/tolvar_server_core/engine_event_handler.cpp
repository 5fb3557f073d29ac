/*
 * Reacts to each engine event by telling clients, ending sessions, removing attachment files or
 * sending pushes. onEngineEvent is the entry: it switches on the event's type, casts to the
 * matching class and either acts in place or calls a handle overload or a helper. Clients hear of
 * a change in one of two ways: a specific event sent through a ConnectionSelector, or user ids
 * handed to the data-sync sender, which tells them to fetch anew. Some branches also write back
 * through the engine, such as the room relations of a new user or the reduced set of access
 * tokens.
 */
#include "tolvar_server_core/engine_event_handler.h"

#include "client_server_protocol/attachment_created_event.h"
#include "client_server_protocol/attachment_deleted_event.h"
#include "client_server_protocol/attachment_updated_event.h"
#include "client_server_protocol/text_message_created_event.h"
#include "client_server_protocol/text_message_deleted_event.h"
#include "client_server_protocol/text_message_updated_event.h"
#include "client_server_protocol/user_picture_changed_event.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/user_list.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "push_notification_sender/push_notification_sender.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/impl/attachment_lookup.h"
#include "tolvar_server_core/server_property_changed_engine_event_handler.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QTimer>

using namespace client_server_protocol;
using tolvar_server_core_impl::findTextMessage;

namespace {

// The login rewrites a legacy stored value (the bare normal form) in the
// current form and keeps the last-modified time; every other writer of a
// password sets that time to now. Only that rewrite leaves the password as
// it was.
bool isPasswordChanged(const User &user, const User &oldUser)
{
    // Equal stored values settle it at once, so a mere rename or profile edit never counts as a
    // password change.
    if (user.passwordHash() == oldUser.passwordHash())
        return false;
    // All three conditions must hold. Old value in normal form, new one not, both times 5000: a
    // rewrite, so the result is false. With the same values but times 5000 and 6000, somebody set
    // a password, so the result is true.
    const bool isLegacyRewrite = PasswordHash::isNormalForm(oldUser.passwordHash())
                                 && !PasswordHash::isNormalForm(user.passwordHash())
                                 && user.lastModifiedUtcMillis() == oldUser.lastModifiedUtcMillis();
    return !isLegacyRewrite;
}

} // namespace

EngineEventHandler::EngineEventHandler(Engine *engine, AttachmentStorage *attachmentStorage,
                                       UserSessionPool *userSessionPool, ConnectionPool *connectionPool,
                                       PushNotificationSender *pushNotificationSender, QObject *parent,
                                       int userSessionDeletionDelayMs, int dataSyncDelayMs)
    : QObject(parent)
    , m_engine(engine)
    , m_attachmentStorage(attachmentStorage)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_pushNotificationSender(pushNotificationSender)
    , m_dataSyncRequiredEventSender(
          new DataSyncRequiredEventSender(userSessionPool, connectionPool, engine, this, dataSyncDelayMs))
    , m_serverPropertyChangedEngineEventHandler(
          new ServerPropertyChangedEngineEventHandler(userSessionPool, connectionPool, engine, this))
    , m_userSessionDeletionDelayMs(userSessionDeletionDelayMs)
{
    // The automatic connection type calls the slot directly when the event is emitted in this
    // object's thread, so the reactions are over before the emit returns. A queued call would copy
    // the argument as its base class, and the casts in onEngineEvent need the complete derived
    // object.
    connect(m_engine, &Engine::engineEvent, this, &EngineEventHandler::onEngineEvent);
}

// The static casts are unchecked: the type value alone vouches for the class, so every case label
// must be paired with its own event class. Cases that declare locals have braces, because a switch
// may not jump past an initialised variable.
void EngineEventHandler::onEngineEvent(const EngineEvent &event)
{
    Engine *engine = m_engine;
    const ConnectionSelector selector(m_userSessionPool, m_connectionPool, m_engine);
    switch (event.type().value()) {
    case EngineEventType::UserCreatedEngineEvent:
        sendDataSyncRequiredEventToAllUsers();
        addNewUserToAutoAddRooms(static_cast<const UserCreatedEngineEvent &>(event).userId());
        break;
    case EngineEventType::UserUpdatedEngineEvent:
        handle(static_cast<const UserUpdatedEngineEvent &>(event));
        break;
    // The attachment ids come with the event, not from a lookup, as the user's data is already
    // deleted when this runs.
    case EngineEventType::UserDeletedEngineEvent:
        dropWebApiAccessToken(static_cast<const UserDeletedEngineEvent &>(event).userId());
        removeAttachments(static_cast<const UserDeletedEngineEvent &>(event).deletedAttachmentIds());
        sendDataSyncRequiredEventToAllUsers();
        break;
    // Kind 3 is never built: a new picture comes as a change.
    case EngineEventType::UserPictureChangedEngineEvent:
        sendUserPictureChangedEvent(static_cast<const UserPictureChangedEngineEvent &>(event).userId());
        break;
    case EngineEventType::UserPictureDeletedEngineEvent:
        sendUserPictureChangedEvent(static_cast<const UserPictureDeletedEngineEvent &>(event).userId());
        break;
    // A created or updated room still exists, so its current users are looked up by room id; only
    // they need to sync.
    case EngineEventType::RoomCreatedEngineEvent:
        m_dataSyncRequiredEventSender->addUserIds(
            engine->userEngine()
                ->userIdsByRoomId(static_cast<const RoomCreatedEngineEvent &>(event).roomId())
                .vector());
        break;
    case EngineEventType::RoomUpdatedEngineEvent:
        m_dataSyncRequiredEventSender->addUserIds(
            engine->userEngine()
                ->userIdsByRoomId(static_cast<const RoomUpdatedEngineEvent &>(event).roomId())
                .vector());
        break;
    // A room that is gone cannot be asked for its users, so here the event itself brings both the
    // people to notify and the attachments whose files must go.
    case EngineEventType::RoomDeletedEngineEvent: {
        const auto &roomDeleted = static_cast<const RoomDeletedEngineEvent &>(event);
        removeAttachments(roomDeleted.deletedAttachmentIds().vector());
        m_dataSyncRequiredEventSender->addUserIds(roomDeleted.usersToNotify().vector());
        break;
    }
    case EngineEventType::ChatHistoryClearedEngineEvent: {
        const auto &cleared = static_cast<const ChatHistoryClearedEngineEvent &>(event);
        removeAttachments(cleared.deletedAttachmentIds().vector());
        m_dataSyncRequiredEventSender->addUserIds(cleared.usersToNotify().vector());
        break;
    }
    // The recipients are found by the user alone, not by the room of the relation, so people in
    // the user's other rooms are told to sync as well.
    case EngineEventType::UserToRoomRelationCreatedEngineEvent:
        m_dataSyncRequiredEventSender->addUserIds(
            engine->userToRoomRelationEngine()
                ->userIdsByMutualRooms(static_cast<const UserToRoomRelationCreatedEngineEvent &>(event).userId())
                .vector());
        break;
    case EngineEventType::UserToRoomRelationUpdatedEngineEvent:
        m_dataSyncRequiredEventSender->addUserIds(
            engine->userToRoomRelationEngine()
                ->userIdsByMutualRooms(static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).userId())
                .vector());
        break;
    // Once the relation is gone, a search by mutual rooms could miss the people of the room just
    // left; the event carries the list instead.
    case EngineEventType::UserToRoomRelationDeletedEngineEvent:
        m_dataSyncRequiredEventSender->addUserIds(
            static_cast<const UserToRoomRelationDeletedEngineEvent &>(event).usersToNotify());
        break;
    case EngineEventType::TextMessagesCreatedEngineEvent:
        handle(static_cast<const TextMessagesCreatedEngineEvent &>(event));
        break;
    // The room is selected anew for each message, so one batch may hold messages of several rooms.
    case EngineEventType::TextMessagesUpdatedEngineEvent:
        for (const TextMessage &textMessage : static_cast<const TextMessagesUpdatedEngineEvent &>(event).textMessages())
            selector.byRoomId(textMessage.roomId()).sendToClients(TextMessageUpdatedEvent(textMessage));
        break;
    case EngineEventType::TextMessageDeletedEngineEvent: {
        // The event holds the whole deleted message, which supplies the room id; clients receive
        // only the message id.
        const TextMessage &textMessage = static_cast<const TextMessageDeletedEngineEvent &>(event).textMessage();
        selector.byRoomId(textMessage.roomId()).sendToClients(TextMessageDeletedEvent(textMessage.textMessageId()));
        break;
    }
    case EngineEventType::AttachmentCreatedEngineEvent: {
        const Attachment &attachment = static_cast<const AttachmentCreatedEngineEvent &>(event).attachment();
        selector.byRoomId(attachment.roomId()).sendToClients(AttachmentCreatedEvent(attachment));
        break;
    }
    case EngineEventType::AttachmentUpdatedEngineEvent:
        handle(static_cast<const AttachmentUpdatedEngineEvent &>(event));
        break;
    case EngineEventType::AttachmentDeletedEngineEvent:
        handle(static_cast<const AttachmentDeletedEngineEvent &>(event));
        break;
    case EngineEventType::ServerPropertyChangedEngineEvent:
        m_serverPropertyChangedEngineEventHandler->handle(static_cast<const ServerPropertyChangedEngineEvent &>(event));
        break;
    default:
        // Transfer tasks, local data items and read marks concern no client.
        break;
    }
}

// Each message first goes out as a client event, then as a push for each suitable session. With
// users 1, 2 and 3 in the room and user 1 as author, all three are selected for the event, but
// only sessions of 2 and 3 that have a device token get a push. Whether a session is connected
// plays no part in that choice.
void EngineEventHandler::handle(const TextMessagesCreatedEngineEvent &event)
{
    Engine *engine = m_engine;
    const ConnectionSelector selector(m_userSessionPool, m_connectionPool, m_engine);
    for (const TextMessage &textMessage : event.textMessages()) {
        // One lookup of the room's users serves both the event and the pushes.
        const QVector<qint64> userIds = engine->userEngine()->userIdsByRoomId(textMessage.roomId()).vector();
        selector.byUserIds(userIds).sendToClients(TextMessageCreatedEvent(textMessage));
        for (UserSession *session : m_userSessionPool->userSessionsByUserIds(userIds)) {
            // Without a device token there is nowhere to push to. The author is compared by user
            // id, not by session, so the author's other devices get no push either.
            if (session->clientDeviceToken().isEmpty() || session->userId() == textMessage.userId())
                continue;
            // Built per session, not once per message: the client system, the certificate kind and
            // the encryption key can differ between two devices of the same user.
            m_pushNotificationSender->send(PushNotificationSender::createTextMessagePushNotification(
                session->clientOsType(), engine, session->clientDeviceToken(), textMessage, session->userId(),
                session->isClientSignedByProductionCertificate(), session->pushNotificationEncryptionKey()));
        }
    }
}

// The message is looked up only to see that it exists; the room id comes from the attachment. When
// the message is missing, the lookup logs it and no client is told.
void EngineEventHandler::handle(const AttachmentUpdatedEngineEvent &event)
{
    const Attachment &attachment = event.attachment();
    if (findTextMessage(m_engine, attachment.textMessageId()).isNull())
        return;
    ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
        .byRoomId(attachment.roomId())
        .sendToClients(AttachmentUpdatedEvent(attachment));
}

void EngineEventHandler::handle(const AttachmentDeletedEngineEvent &event)
{
    // Without its message there is no room to tell, but the files must not
    // outlive their record.
    const TextMessage textMessage = findTextMessage(m_engine, event.textMessageId());
    if (!textMessage.isNull())
        ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
            .byRoomId(textMessage.roomId())
            .sendToClients(AttachmentDeletedEvent(event.attachmentId()));
    // Reached whether or not the message was found, and after the clients were told.
    removeAttachments({event.attachmentId()});
}

// Sessions and the token end on a new name, a changed password or a status other than active. The
// status is tested as it now is, not for a change, so every update of an inactive user ends any
// sessions again. Editing only the profile of an active user leads just to the data sync below.
void EngineEventHandler::handle(const UserUpdatedEngineEvent &event)
{
    const User &user = event.user();
    const User &oldUser = event.oldUser();
    if (user.userName() != oldUser.userName() || isPasswordChanged(user, oldUser)
        || user.status() != UserStatus::Active) {
        // The session is the timer's context object: if it is destroyed earlier, the call is
        // dropped and never touches a dead pointer. The list is taken now, so a session opened
        // during the delay is not ended by this update.
        for (UserSession *session : m_userSessionPool->userSessionsByUserId(user.userId()))
            QTimer::singleShot(m_userSessionDeletionDelayMs, session, [session] { session->endLater(); });
        // A token is a password of its own: it ends with the old one, at once.
        dropWebApiAccessToken(user.userId());
    }
    sendDataSyncRequiredEventToAllUsers();
}

// Edits a local copy of all users' tokens and stores the whole set again. Read and write belong
// together: a token stored between them would be lost.
void EngineEventHandler::dropWebApiAccessToken(qint64 userId)
{
    ServerPropertyEngine *properties = m_engine->serverPropertyEngine();
    WebApiAccessTokens tokens = properties->webApiAccessTokens();
    if (tokens.remove(userId))
        properties->setWebApiAccessTokens(tokens);
}

// Rooms are picked by their flag at the moment the user is created; flagging a room later adds
// nobody through this method. Each relation starts with default properties.
void EngineEventHandler::addNewUserToAutoAddRooms(qint64 userId)
{
    Engine *engine = m_engine;
    for (const Room &room : engine->roomEngine()->selectAllRooms().filterByAutoAddNewUsers())
        engine->userToRoomRelationEngine()->createUserToRoomRelation(
            UserToRoomRelation(userId, room.roomId(), UserToRoomRelationProperties()));
}

// Serves both change and deletion: the picture is read from the engine at this point, so after a
// deletion the event carries whatever the lookup yields for a user without one.
void EngineEventHandler::sendUserPictureChangedEvent(qint64 userId)
{
    const UserPicture picture = m_engine->userPictureEngine()->findUserPictureByUserId(userId);
    ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
        .byUsersWithMutualRoomsAndAdmins(userId)
        .sendToClients(UserPictureChangedEvent(picture));
}

// Takes the ids of all stored users, connected or not; reaching those with a client is left to the
// sender.
void EngineEventHandler::sendDataSyncRequiredEventToAllUsers()
{
    m_dataSyncRequiredEventSender->addUserIds(m_engine->userEngine()->selectAllUsers().userIds());
}

// Deals with the stored files only, not with the attachment records. An empty list does nothing.
void EngineEventHandler::removeAttachments(const QVector<qint64> &attachmentIds)
{
    AttachmentStorage *storage = m_attachmentStorage;
    if (storage == nullptr)
        return;
    for (qint64 attachmentId : attachmentIds)
        storage->removeAttachment(attachmentId);
}
