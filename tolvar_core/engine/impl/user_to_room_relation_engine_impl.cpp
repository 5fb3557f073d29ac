/*
 * Maintains which users belong to which rooms and announces each change. The pair of user id and
 * room id identifies a relation: creating needs the pair to be absent, updating and single
 * deletion need it to be present, and a refusal is one critical line without a write or an event.
 * Deletion events carry the ids of the users to notify, so these are collected before the rows go.
 * Queries read the storage on every call and keep nothing.
 */
#include "engine/impl/user_to_room_relation_engine_impl.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "storage/storage.h"
#include "storage/user_to_room_relation_dao.h"

#include <QDebug>

engine_impl::UserToRoomRelationEngineImpl::UserToRoomRelationEngineImpl(Storage *storage, Engine *engine)
    : UserToRoomRelationEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

void engine_impl::UserToRoomRelationEngineImpl::createUserToRoomRelation(const UserToRoomRelation &relation)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    // This lookup keeps the pair unique. Whether the user and the room exist is not examined here,
    // so the caller answers for that.
    if (!dao->findUserToRoomRelationByUserIdAndRoomId(relation.userId(), relation.roomId()).isNull()) {
        qCritical() << "UserToRoomRelation already exists";
        return;
    }
    dao->insertUserToRoomRelation(relation);
    emit engineEvent(UserToRoomRelationCreatedEngineEvent(relation.userId(), relation.roomId()));
}

void engine_impl::UserToRoomRelationEngineImpl::updateUserToRoomRelation(const UserToRoomRelation &relation)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    // Without this check an absent pair would still be announced as updated.
    if (dao->findUserToRoomRelationByUserIdAndRoomId(relation.userId(), relation.roomId()).isNull()) {
        qCritical() << userToRoomRelationNotFoundText(relation.userId(), relation.roomId());
        return;
    }
    dao->updateUserToRoomRelation(relation);
    emit engineEvent(UserToRoomRelationUpdatedEngineEvent(relation.userId(), relation.roomId()));
}

void engine_impl::UserToRoomRelationEngineImpl::deleteAllUserToRoomRelationsByUserId(qint64 userId)
{
    // Taken before anything goes, so it still covers every room he leaves.
    const QVector<qint64> usersToNotify = m_engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector();
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    // The list is read in full before the first deletion, so removing rows does not disturb the
    // loop. A user without relations causes no event.
    for (const UserToRoomRelation &relation : dao->selectUserToRoomRelationsByUserId(userId)) {
        dao->deleteUserToRoomRelationByUserIdAndRoomId(userId, relation.roomId());
        // Each event names the same users, not just those of its own room: if he shares room 1
        // with user 5 and room 2 with user 6, both events name 5 and 6.
        emit engineEvent(UserToRoomRelationDeletedEngineEvent(userId, relation.roomId(), usersToNotify));
    }
}

void engine_impl::UserToRoomRelationEngineImpl::deleteAllUserToRoomRelationsByRoomId(qint64 roomId)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    const UserToRoomRelationList relations = dao->selectUserToRoomRelationsByRoomId(roomId);
    // Only this room's members are notified here, unlike in the deletions that start from a user,
    // which take in everybody from his mutual rooms. The list is fixed before the loop, so a
    // member whose row went first is still named later: members 3, 5 and 8 give three events, each
    // naming all three.
    const QVector<qint64> members = relations.userIds().vector();
    for (const UserToRoomRelation &relation : relations) {
        dao->deleteUserToRoomRelationByUserIdAndRoomId(relation.userId(), roomId);
        emit engineEvent(UserToRoomRelationDeletedEngineEvent(relation.userId(), roomId, members));
    }
}

void engine_impl::UserToRoomRelationEngineImpl::deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    // Keeps an absent pair from being announced as deleted.
    if (dao->findUserToRoomRelationByUserIdAndRoomId(userId, roomId).isNull()) {
        qCritical() << userToRoomRelationNotFoundText(userId, roomId);
        return;
    }
    // Before the deletion, so it still holds the room being left.
    const QVector<qint64> usersToNotify = m_engine->userToRoomRelationEngine()->userIdsByMutualRooms(userId).vector();
    dao->deleteUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    emit engineEvent(UserToRoomRelationDeletedEngineEvent(userId, roomId, usersToNotify));
}

FlatSet<qint64> engine_impl::UserToRoomRelationEngineImpl::roomIdsByUserId(qint64 userId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByUserId(userId).roomIds();
}

FlatSet<qint64> engine_impl::UserToRoomRelationEngineImpl::userIdsByRoomId(qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
}

// The answer shrinks as soon as a relation goes, which is why the deletions for a user ask before
// they touch a row.
FlatSet<qint64> engine_impl::UserToRoomRelationEngineImpl::userIdsByMutualRooms(qint64 userId)
{
    return m_storage->userToRoomRelationDao()->userIdsByMutualRooms(userId);
}

// An absent pair gives the null relation, the same answer from the storage that the checks above
// test.
UserToRoomRelation engine_impl::UserToRoomRelationEngineImpl::findUserToRoomRelationByUserIdAndRoomId(qint64 userId,
                                                                                                      qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
}

UserToRoomRelationList
engine_impl::UserToRoomRelationEngineImpl::selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomIds(roomIds);
}

UserToRoomRelationList engine_impl::UserToRoomRelationEngineImpl::selectUserToRoomRelationsByUserId(qint64 userId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByUserId(userId);
}

UserToRoomRelationList engine_impl::UserToRoomRelationEngineImpl::selectUserToRoomRelationsByRoomId(qint64 roomId)
{
    return m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId);
}

// Reads all relations of the room and keeps the users whose properties carry the moderator flag. A
// room without moderators, or without members, gives an empty set.
FlatSet<qint64> engine_impl::UserToRoomRelationEngineImpl::moderatorUserIdsByRoomId(qint64 roomId)
{
    FlatSet<qint64> moderators;
    for (const UserToRoomRelation &relation :
         m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId)) {
        if (relation.properties().isModerator())
            moderators.insert(relation.userId());
    }
    return moderators;
}

UserToRoomRelationMap engine_impl::UserToRoomRelationEngineImpl::selectAllUserToRoomRelations()
{
    return m_storage->userToRoomRelationDao()->selectAllUserToRoomRelations();
}
