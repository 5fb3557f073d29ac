/*
 * Keeps the stored users and announces changes to them as engine events after the storage has been
 * written. Lookups hold no cache and read the storage on every call. In a host that is not a GUI
 * application an update that sets DeletionInProgress only starts a timer; when it fires, the user
 * goes together with his attachments, messages, private rooms, relations and picture, mostly
 * through the sibling engines.
 */
#include "engine/impl/user_engine_impl.h"

#include "engine/attachment_download_task_engine.h"
#include "engine/attachment_upload_task_engine.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/attachment_dao.h"
#include "storage/storage.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QDebug>
#include <QTimer>

// Only timers are started here. The deletion itself needs the sibling engines behind m_engine, and
// it runs later from the event loop, not inside this constructor.
engine_impl::UserEngineImpl::UserEngineImpl(Storage *storage, Engine *engine, int deletionDelayMs)
    : UserEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
    , m_deletionDelayMs(deletionDelayMs)
{
    if (!isNotGuiApplication())
        return;
    for (const User &user : m_storage->userDao()->selectAllUsers()) {
        if (user.status() == UserStatus::DeletionInProgress)
            scheduleDeletion(user.userId());
    }
}

qint64 engine_impl::UserEngineImpl::nextUserId()
{
    return m_storage->userDao()->nextUserId();
}

void engine_impl::UserEngineImpl::createUser(const User &user)
{
    m_storage->userDao()->insertUser(user);
    emit engineEvent(UserCreatedEngineEvent(user.userId()));
}

void engine_impl::UserEngineImpl::updateUser(const User &user)
{
    // Read before the write, because the event carries the new and the previous state.
    const User oldUser = findUserByUserId(user.userId());
    if (oldUser.isNull()) {
        qCritical() << userNotFoundText(user.userId());
        return;
    }
    m_storage->userDao()->updateUser(user);
    emit engineEvent(UserUpdatedEngineEvent(user, oldUser));
    // Comes after the event, so listeners hear of the status before the user goes.
    if (isNotGuiApplication() && user.status() == UserStatus::DeletionInProgress)
        scheduleDeletion(user.userId());
}

// Captures the id and not the user, so deleteUser reads him afresh when the timer fires.
void engine_impl::UserEngineImpl::scheduleDeletion(qint64 userId)
{
    // Through the virtual operation, after the current turn has committed.
    QTimer::singleShot(m_deletionDelayMs, this, [this, userId] { deleteUser(userId); });
}

void engine_impl::UserEngineImpl::deleteUser(qint64 userId)
{
    const User user = findUserByUserId(userId);
    // Also reached when the user has already gone by the time a scheduled deletion fires.
    if (user.isNull()) {
        qCritical() << userNotFoundText(userId);
        return;
    }
    qDebug() << "Starting to delete a user:" << user.toString();
    // Both this list and the attachment ids are read while the rows still exist: without his
    // relations the user would share no room with anybody, and the final event needs both.
    const QVector<qint64> usersToNotify = m_engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector();
    AttachmentDao *attachments = m_storage->attachmentDao();
    const QVector<qint64> deletedAttachmentIds = attachments->attachmentIdsByUserId(userId);
    // Upload and download tasks are found by attachment id, so they go before the attachments they
    // refer to.
    m_engine->attachmentUploadTaskEngine()->deleteAttachmentUploadTasksByAttachmentIds(deletedAttachmentIds);
    m_engine->attachmentDownloadTaskEngine()->deleteAttachmentDownloadTasksByAttachmentIds(deletedAttachmentIds);
    // Straight to the storage: listeners learn of these through the final event.
    attachments->deleteAttachmentsByUserId(userId);
    m_storage->textMessageDao()->deleteTextMessagesByUserId(userId);
    // Private rooms go whole, including what the other member wrote there; that member's
    // attachments are not in deletedAttachmentIds, which holds only the user's own. Public rooms
    // stay and just lose his relation below. The ids are all collected before the first room is
    // deleted.
    RoomEngine *rooms = m_engine->roomEngine();
    for (qint64 roomId : rooms->selectRoomIdsByUserIdAndRoomType(userId, RoomType::Private))
        rooms->deleteRoom(roomId);
    m_engine->userToRoomRelationEngine()->deleteAllUserToRoomRelationsByUserId(userId);
    m_engine->userPictureEngine()->deleteUserPictureByUserId(userId);
    UserDao *users = m_storage->userDao();
    users->deleteUserByUserId(userId);
    // Reading the user back decides the outcome, so the deleted event is sent only when he is
    // really gone.
    if (users->findUserByUserId(userId).isNull()) {
        qDebug() << "User deleted successfully:" << user.toString();
        emit engineEvent(UserDeletedEngineEvent(userId, deletedAttachmentIds, usersToNotify));
    } else {
        qCritical() << "Cannot delete user:" << user.toString();
    }
}

UserList engine_impl::UserEngineImpl::selectAllUsers()
{
    return m_storage->userDao()->selectAllUsers();
}

User engine_impl::UserEngineImpl::findUserByUserId(qint64 userId)
{
    return m_storage->userDao()->findUserByUserId(userId);
}

User engine_impl::UserEngineImpl::findUserByUserName(const QString &userName)
{
    return m_storage->userDao()->findUserByUserName(userName);
}

// Loads all users and searches them in memory, as does selectUsersByUserIds, so the cost grows
// with the number of users and not of matches.
User engine_impl::UserEngineImpl::findUserByEmailAddress(const QString &emailAddress)
{
    return selectAllUsers().findByEmailAddress(emailAddress);
}

UserList engine_impl::UserEngineImpl::selectUsersByUserIds(const QVector<qint64> &userIds)
{
    return selectAllUsers().filterByUserIds(userIds);
}

// Goes from the room's relations to user ids and from those to the users.
UserList engine_impl::UserEngineImpl::selectUsersByRoomId(qint64 roomId)
{
    return selectUsersByUserIds(userIdsByRoomId(roomId).vector());
}

FlatSet<qint64> engine_impl::UserEngineImpl::userIdsByRoomId(qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
}
