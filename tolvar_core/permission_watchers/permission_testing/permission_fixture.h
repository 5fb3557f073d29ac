#pragma once

#include "engine/engine.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "permission_watchers/permission.h"
#include "permission_watchers/permission_watcher.h"
#include "permission_watchers/room_permission_flag.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_permissions.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "vudov_core/arg_map.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTest>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <utility>

// The cast of the permission tests and the layers a row stores. The rules on
// text messages and attachments add the messages below (MessageSuite).
namespace permission_test {

// Users. Both administrators, the moderator and the member belong to the
// public room; the member, the other member and both administrators to the
// private room. The outsider belongs to no room.
constexpr qint64 ActiveAdmin = 1;
constexpr qint64 SuspendedAdmin = 2;
constexpr qint64 Moderator = 3;
constexpr qint64 Member = 4;
constexpr qint64 Outsider = 5;
constexpr qint64 OtherMember = 6;
constexpr qint64 MissingUser = 99;

constexpr qint64 PublicRoom = 10;
constexpr qint64 PrivateRoom = 20;
constexpr qint64 MissingRoom = 999;

// Text messages, all in the public room, which the other member joins for
// them. The author (the member) wrote one in the main thread, one in its
// discussion and an issue assigned to the other member; the other member
// wrote one in the main thread. Attachments lie on the author's two
// messages and on the other member's.
constexpr qint64 Author = Member;
constexpr qint64 MainMessage = 100;
constexpr qint64 DiscussionMessage = 101;
constexpr qint64 IssueMessage = 102;
constexpr qint64 OtherMessage = 103;
constexpr qint64 MissingMessage = 9999;
constexpr qint64 MainAttachment = 200;
constexpr qint64 DiscussionAttachment = 201;
constexpr qint64 OtherAttachment = 202;
constexpr qint64 MissingAttachment = 8888;
// When every message was created; the newest of the author's is the issue.
constexpr qint64 MessagesCreatedUtcMillis = 1000000000000;

using namespace permission_watchers_impl;
using RoomFlag = RoomPermissionFlag;

enum GlobalFlag {
    CreatePrivateRoom,
    CreatePublicRoom,
    SeeOtherUsersPersonalDetails,
    ChangePassword,
    SeeTaskBoard,
    SeeMeetingBoard,
    RenewWebApiAccessToken,
};

// A layer holding `fill` in every flag but the listed ones (by their place),
// built through the stored form, so the tests do not lean on the order of a
// constructor.
template <class Set>
Set layer(const QVector<std::pair<int, PermissionState>> &flags, PermissionState fill)
{
    ArgMap map;
    for (int i = 0; i < Set::FieldCount; ++i)
        map.setInt8(qint16(i + 1), fill.value());
    for (const auto &flag : flags)
        map.setInt8(qint16(flag.first + 1), flag.second.value());
    return Set::fromByteArray(map.toByteArray());
}

inline RoomPermissions roomLayer(std::initializer_list<std::pair<RoomFlag, PermissionState>> flags,
                                 PermissionState fill = PermissionState::Inherited)
{
    QVector<std::pair<int, PermissionState>> places;
    for (const auto &flag : flags)
        places.append({flag.first, flag.second});
    return layer<RoomPermissions>(places, fill);
}

inline GlobalPermissions globalLayer(std::initializer_list<std::pair<GlobalFlag, PermissionState>> flags,
                                     PermissionState fill = PermissionState::Inherited)
{
    QVector<std::pair<int, PermissionState>> places;
    for (const auto &flag : flags)
        places.append({flag.first, flag.second});
    return layer<GlobalPermissions>(places, fill);
}

// Every room flag Granted but the listed ones, which are Denied.
inline RoomPermissions grantedBut(std::initializer_list<RoomFlag> denied)
{
    QVector<std::pair<int, PermissionState>> places;
    for (RoomFlag flag : denied)
        places.append({flag, PermissionState::Denied});
    return layer<RoomPermissions>(places, PermissionState::Granted);
}

class PermissionFixture;
// One change a row makes before the watcher decides.
using Setup = std::function<void(PermissionFixture &)>;
using Setups = QVector<Setup>;

} // namespace permission_test

Q_DECLARE_METATYPE(permission_test::Setups)

namespace permission_test {

// The engine over a fresh database with the cast above, stored unannounced.
class PermissionFixture {
public:
    PermissionFixture()
        : m_engineFixture(engine_test::sqliteStorage)
    {
    }

    bool open()
    {
        if (!m_engineFixture.open())
            return false;
        Storage *storage = m_engineFixture.storage();
        const auto addUser = [storage](qint64 id, UserStatus status, bool isAdmin) {
            storage->userDao()->insertUser(User(id, QStringLiteral("u") + QString::number(id), QStringLiteral("hash"),
                                                status, isAdmin, UserProperties(), 1, 1));
        };
        addUser(ActiveAdmin, UserStatus::Active, true);
        addUser(SuspendedAdmin, UserStatus::Suspended, true);
        addUser(Moderator, UserStatus::Active, false);
        addUser(Member, UserStatus::Active, false);
        addUser(Outsider, UserStatus::Active, false);
        addUser(OtherMember, UserStatus::Active, false);
        storage->roomDao()->insertRoom(
            Room(PublicRoom, RoomType::Public, QStringLiteral("public"), RoomProperties(), 1, 1));
        storage->roomDao()->insertRoom(
            Room(PrivateRoom, RoomType::Private, QStringLiteral(""), RoomProperties(), 1, 1));
        UserToRoomRelationProperties moderator;
        moderator.setIsModerator(true);
        for (qint64 userId : {ActiveAdmin, SuspendedAdmin, Member})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(engine_test::member(userId, PublicRoom));
        storage->userToRoomRelationDao()->insertUserToRoomRelation(
            UserToRoomRelation(Moderator, PublicRoom, moderator));
        for (qint64 userId : {ActiveAdmin, SuspendedAdmin, Member, OtherMember})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(engine_test::member(userId, PrivateRoom));
        return true;
    }
    // The text messages and attachments above, stored unannounced.
    bool addMessages()
    {
        Storage *storage = m_engineFixture.storage();
        storage->userToRoomRelationDao()->insertUserToRoomRelation(engine_test::member(OtherMember, PublicRoom));
        const auto addMessage = [storage](qint64 id, qint64 userId, qint64 parentId, TextMessageType type,
                                          const TextMessageProperties &properties) {
            storage->textMessageDao()->insertTextMessage(
                TextMessage(id, userId, PublicRoom, parentId, type, TextMarkupType::TextPlain, QStringLiteral("text"),
                            properties, MessagesCreatedUtcMillis, MessagesCreatedUtcMillis));
        };
        TextMessageProperties assigned;
        assigned.setIssueAssignees({OtherMember});
        addMessage(MainMessage, Author, 0, TextMessageType::Regular, TextMessageProperties());
        addMessage(DiscussionMessage, Author, MainMessage, TextMessageType::Regular, TextMessageProperties());
        addMessage(IssueMessage, Author, 0, TextMessageType::Issue, assigned);
        addMessage(OtherMessage, OtherMember, 0, TextMessageType::Regular, TextMessageProperties());
        const auto addAttachment = [storage](qint64 id, qint64 textMessageId) {
            storage->attachmentDao()->insertAttachment(
                Attachment(id, textMessageId, PublicRoom, AttachmentState(), QStringLiteral("file"), 1, QByteArray(),
                           AttachmentProperties(), MessagesCreatedUtcMillis, MessagesCreatedUtcMillis));
        };
        addAttachment(MainAttachment, MainMessage);
        addAttachment(DiscussionAttachment, DiscussionMessage);
        addAttachment(OtherAttachment, OtherMessage);
        return true;
    }
    void close() { m_engineFixture.close(); }

    Engine *engine() const { return m_engineFixture.engine(); }
    engine_test::EngineFixture &engineFixture() { return m_engineFixture; }

    void apply(const Setups &setups)
    {
        for (const Setup &setup : setups)
            setup(*this);
    }

    // Each through the engine, as the permission handlers change them.
    void setBasicGlobal(const GlobalPermissions &permissions)
    {
        engine()->serverPropertyEngine()->setBasicGlobalPermissions(permissions);
    }
    void setBasicPublic(const RoomPermissions &permissions)
    {
        engine()->serverPropertyEngine()->setBasicPublicRoomPermissions(permissions);
    }
    void setBasicPrivate(const RoomPermissions &permissions)
    {
        engine()->serverPropertyEngine()->setBasicPrivateRoomPermissions(permissions);
    }
    void setPersonalGlobal(qint64 userId, const GlobalPermissions &permissions)
    {
        changeUser(userId, [&](UserProperties &properties) { properties.setPersonalGlobalPermissions(permissions); });
    }
    void changeUser(qint64 userId, const std::function<void(UserProperties &)> &change,
                    UserStatus status = UserStatus::Active)
    {
        const User user = engine()->userEngine()->findUserByUserId(userId);
        UserProperties properties = user.properties();
        change(properties);
        engine()->userEngine()->updateUser(User(user.userId(), user.userName(), user.passwordHash(), status,
                                                user.isAdmin(), properties, user.createdUtcMillis(),
                                                user.lastModifiedUtcMillis() + 1));
    }
    void changeRoom(qint64 roomId, const std::function<void(RoomProperties &)> &change)
    {
        const Room room = engine()->roomEngine()->findRoomByRoomId(roomId);
        RoomProperties properties = room.properties();
        change(properties);
        engine()->roomEngine()->updateRoom(Room(room.roomId(), room.roomType(), room.roomName(), properties,
                                                room.createdUtcMillis(), room.lastModifiedUtcMillis() + 1));
    }
    // Makes the membership when the user has none.
    void changeRelation(qint64 userId, qint64 roomId, const std::function<void(UserToRoomRelationProperties &)> &change)
    {
        UserToRoomRelationEngine *relations = engine()->userToRoomRelationEngine();
        const UserToRoomRelation relation = relations->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
        UserToRoomRelationProperties properties = relation.properties();
        change(properties);
        if (relation.isNull())
            relations->createUserToRoomRelation(UserToRoomRelation(userId, roomId, properties));
        else
            relations->updateUserToRoomRelation(UserToRoomRelation(userId, roomId, properties));
    }

private:
    engine_test::EngineFixture m_engineFixture;
};

// The setups a row lists.
inline Setup basicGlobal(const GlobalPermissions &permissions)
{
    return [=](PermissionFixture &f) { f.setBasicGlobal(permissions); };
}
inline Setup personalGlobal(qint64 userId, const GlobalPermissions &permissions)
{
    return [=](PermissionFixture &f) { f.setPersonalGlobal(userId, permissions); };
}
inline Setup basicPublic(const RoomPermissions &permissions)
{
    return [=](PermissionFixture &f) { f.setBasicPublic(permissions); };
}
inline Setup basicPrivate(const RoomPermissions &permissions)
{
    return [=](PermissionFixture &f) { f.setBasicPrivate(permissions); };
}
inline Setup specific(qint64 roomId, const RoomPermissions &permissions)
{
    return [=](PermissionFixture &f) {
        f.changeRoom(roomId, [&](RoomProperties &p) { p.setSpecificRoomPermissions(permissions); });
    };
}
inline Setup personal(qint64 userId, qint64 roomId, const RoomPermissions &permissions)
{
    return [=](PermissionFixture &f) {
        f.changeRelation(userId, roomId,
                         [&](UserToRoomRelationProperties &p) { p.setPersonalRoomPermissions(permissions); });
    };
}
// Makes the user a member (or moderator) of the room, or changes his role.
inline Setup joins(qint64 userId, qint64 roomId, bool isModerator = false)
{
    return [=](PermissionFixture &f) {
        f.changeRelation(userId, roomId, [&](UserToRoomRelationProperties &p) { p.setIsModerator(isModerator); });
    };
}
inline Setup leaves(qint64 userId, qint64 roomId)
{
    return [=](PermissionFixture &f) {
        f.engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    };
}
inline Setup roomLetsJoin(qint64 roomId, bool canSelfAdd)
{
    return [=](PermissionFixture &f) {
        f.changeRoom(roomId, [&](RoomProperties &p) { p.setCanUserSelfAddToThisRoom(canSelfAdd); });
    };
}
inline Setup roomLetsLeave(qint64 roomId, bool canSelfRemove)
{
    return [=](PermissionFixture &f) {
        f.changeRoom(roomId, [&](RoomProperties &p) { p.setCanUserSelfRemoveFromThisRoom(canSelfRemove); });
    };
}
inline Setup inStatus(qint64 userId, UserStatus status)
{
    return [=](PermissionFixture &f) {
        f.changeUser(
            userId, [](UserProperties &) {}, status);
    };
}
inline Setup suspended(qint64 userId)
{
    return inStatus(userId, UserStatus::Suspended);
}

// The decision of a watcher, and that its clone is of its class and decides
// alike.
struct Decision {
    Permission permission;
    bool cloneMatches = false;
};

inline Decision decide(const PermissionWatcher &watcher)
{
    std::unique_ptr<PermissionWatcher> clone(watcher.clone(nullptr));
    Decision decision;
    decision.permission = watcher.permission();
    decision.cloneMatches = clone && typeid(*clone) == typeid(watcher) && clone->permission() == watcher.permission();
    return decision;
}

// The base of the permission suites: a fresh fixture for every test function.
class PermissionSuite : public QObject {
    Q_OBJECT

protected:
    virtual bool openFixture() { return m_fixture.open(); }

    PermissionFixture m_fixture;

private slots:
    void init() { QVERIFY(openFixture()); }
    void cleanup() { m_fixture.close(); }
};

// The suites of the rules on text messages and attachments: the cast with
// the messages.
class MessageSuite : public PermissionSuite {
protected:
    bool openFixture() override { return m_fixture.open() && m_fixture.addMessages(); }
};

// The columns every rule table ends with: the stored layers and the expected
// decision.
inline void addDecisionColumns()
{
    QTest::addColumn<Setups>("setups");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("reason");
}

inline void checkDecision(const Decision &decision)
{
    QFETCH(bool, granted);
    QFETCH(QString, reason);
    QCOMPARE(decision.permission.isGranted(), granted);
    QCOMPARE(decision.permission.denialReason(), reason);
    QVERIFY(decision.cloneMatches);
}

} // namespace permission_test
