/*
 * Checks two objects that listen to an engine: one caches room names as a given viewer sees them
 * and signals when they change, the other signals changes of one type of server property. The
 * tests start from fixed users, rooms and memberships and then make changes through the engines,
 * whose events drive the watchers. Asking for a name is what makes a later change of it count, so
 * the tests ask first, then attach a spy, then change something. The suite is registered twice,
 * for plain SQLite storage and for the storage cache.
 */
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/rooms_display_names_watcher.h"
#include "engine/server_property_engine.h"
#include "engine/server_property_watcher.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "storage/room_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using engine_test::member;

namespace {

// All but the port is fixed, so equal ports give equal options and a different port changes
// exactly one field.
SmtpServerOptions smtp(quint16 port)
{
    return SmtpServerOptions(QStringLiteral("smtp.example.org"), port, QStringLiteral("mailer"), QStringLiteral("pw"),
                             QStringLiteral("noreply@example.org"), QStringLiteral("Tolvar"), true, false);
}

// A nickname replaces the whole of such a name: after the rename to "Ace", no part of A is shown
// for user 1.
const QString A = QStringLiteral("Åsa u1 Lind");
const QString B = QStringLiteral("Åsa u2 Lind");
const QString C = QStringLiteral("Åsa u3 Lind");

} // namespace

class EngineWatchersTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    // The factory is a parameter so that the same tests can run over another storage, as the alias
    // at the end of the file does.
    explicit EngineWatchersTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // Looked up on each call instead of being kept in a field: the watcher is a child of the
    // engine and goes with it, and the fixture is opened anew for each test.
    RoomsDisplayNamesWatcher *watcher() { return RoomsDisplayNamesWatcher::instance(m_fixture.engine()); }
    // updateUser takes a complete user, so the other values are carried over from the stored one.
    // The last-modified time moves on by one millisecond, which makes the new state later than the
    // old.
    void renameUser(qint64 userId, const QString &nickname)
    {
        UserEngine *users = m_fixture.engine()->userEngine();
        const User user = users->findUserByUserId(userId);
        UserProperties properties = user.properties();
        properties.setNickname(nickname);
        users->updateUser(User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(),
                               properties, user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1));
    }

private slots:
    // Users 1 to 3. Public rooms: 1 "r1" of all three, 2 named in blanks of
    // users 1 and 3, 3 "  lead" of user 1, 4 without members. Private rooms:
    // 5 of users 1 and 2, 6 of user 1 alone.
    void init()
    {
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        // Users and rooms go in before the relations, since a relation refers to one of each.
        storage_test::addUsersAndRooms(storage, 1);
        storage->userDao()->insertUser(storage_test::makeUser(2, QStringLiteral("u2")));
        storage->userDao()->insertUser(storage_test::makeUser(3, QStringLiteral("u3")));
        for (const Room &room :
             {storage_test::makeRoom(2, QStringLiteral("   ")), storage_test::makeRoom(3, QStringLiteral("  lead")),
              storage_test::makeRoom(4, QStringLiteral("")), storage_test::makeRoom(5, QString(), RoomType::Private),
              storage_test::makeRoom(6, QString(), RoomType::Private)})
            storage->roomDao()->insertRoom(room);
        for (const UserToRoomRelation &relation : {member(1, 1), member(2, 1), member(3, 1), member(1, 2), member(3, 2),
                                                   member(1, 3), member(1, 5), member(2, 5), member(1, 6)})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(relation);
    }
    void cleanup() { m_fixture.close(); }

    void displayName_data()
    {
        QTest::addColumn<qint64>("roomId");
        QTest::addColumn<qint64>("viewer");
        QTest::addColumn<QString>("name");
        // A private room is named after its members without the viewer: user 1 sees B and user 2
        // sees A. User 3 is not a member, so nobody is left out and both names appear.
        QTest::newRow("private, to the first") << qint64(5) << qint64(1) << B;
        QTest::newRow("private, to the second") << qint64(5) << qint64(2) << A;
        QTest::newRow("private, to an outsider") << qint64(5) << qint64(3) << A + ", " + B;
        // Leaving out the viewer leaves no name at all, and the room id as text takes its place.
        QTest::newRow("private, alone") << qint64(6) << qint64(1) << QStringLiteral("6");
        QTest::newRow("public, named") << qint64(1) << qint64(2) << QStringLiteral("r1");
        // A name of blanks counts as none. Unlike in a private room, the list then includes the
        // viewer, so user 1 sees A as well.
        QTest::newRow("public, blank name") << qint64(2) << qint64(1) << A + ", " + C;
        // Blanks are not trimmed from a name that has other characters: both leading spaces stay.
        QTest::newRow("public, leading blanks") << qint64(3) << qint64(1) << QStringLiteral("  lead");
        QTest::newRow("public, empty, no members") << qint64(4) << qint64(1) << QStringLiteral("4");
        QTest::newRow("missing room") << qint64(99) << qint64(1) << QStringLiteral("99");
    }
    void displayName()
    {
        QFETCH(qint64, roomId);
        QFETCH(qint64, viewer);
        QFETCH(QString, name);
        test_support::LogCapture log;
        QCOMPARE(RoomsDisplayNamesWatcher::createRoomDisplayName(roomId, viewer, m_fixture.engine()), name);
        QCOMPARE(watcher()->roomDisplayName(roomId, viewer), name);
        // Both calls above look the room up and log the failure for room 99, which makes 2 lines.
        // The other rows must log none.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, roomNotFoundText(roomId)), roomId == 99 ? 2 : 0);
    }

    void oneWatcherPerEngine()
    {
        RoomsDisplayNamesWatcher *first = watcher();
        QCOMPARE(watcher(), first);
        QCOMPARE(first->parent(), m_fixture.engine());
        QCOMPARE(first->objectName(), QStringLiteral("RoomsDisplayNamesWatcher"));
        // The second engine lives beside the first, so the two watchers cannot share an address
        // merely because memory was reused.
        engine_test::EngineFixture other(engine_test::sqliteStorage);
        QVERIFY(other.open());
        QVERIFY(RoomsDisplayNamesWatcher::instance(other.engine()) != first);
    }

    // Only viewers who asked and are still members hear of a change, the
    // pairs last to first.
    void userUpdateRefreshesAskedNames()
    {
        QCOMPARE(watcher()->roomDisplayName(2, 1), A + ", " + C);
        QCOMPARE(watcher()->roomDisplayName(2, 3), A + ", " + C);
        QCOMPARE(watcher()->roomDisplayName(5, 2), A);
        QCOMPARE(watcher()->roomDisplayName(5, 3), A + ", " + B);
        // User 1 is a member here too, but the room has a name of its own, which a rename of a
        // user cannot change.
        QCOMPARE(watcher()->roomDisplayName(1, 1), QStringLiteral("r1"));
        QSignalSpy spy(watcher(), &RoomsDisplayNamesWatcher::roomDisplayNameChanged);
        renameUser(1, QStringLiteral("Ace"));
        // Five pairs were asked for and three are announced: (5, 3) is left out because user 3 is
        // not a member of room 5, and (1, 1) because "r1" stays the same. The event loop is not
        // run before this check, so the signals must have arrived by the time updateUser returns.
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(0), (QVariantList {qint64(2), qint64(3)}));
        QCOMPARE(spy.at(1), (QVariantList {qint64(2), qint64(1)}));
        QCOMPARE(spy.at(2), (QVariantList {qint64(5), qint64(2)}));
        QCOMPARE(watcher()->roomDisplayName(2, 3), QStringLiteral("Ace, ") + C);
        QCOMPARE(watcher()->roomDisplayName(5, 2), QStringLiteral("Ace"));
        // An outsider's name stays as it was cached.
        QCOMPARE(watcher()->roomDisplayName(5, 3), A + ", " + B);
    }

    void membershipChangesRefresh()
    {
        QCOMPARE(watcher()->roomDisplayName(2, 1), A + ", " + C);
        QSignalSpy spy(watcher(), &RoomsDisplayNamesWatcher::roomDisplayNameChanged);
        UserToRoomRelationEngine *relations = m_fixture.engine()->userToRoomRelationEngine();
        // User 2 joins room 2. Viewer 1 is the only one who asked for that room, hence a single
        // signal, and B is listed between A and C although it joined last.
        relations->createUserToRoomRelation(member(2, 2));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0), (QVariantList {qint64(2), qint64(1)}));
        QCOMPARE(watcher()->roomDisplayName(2, 1), A + ", " + B + ", " + C);
        // The user comes first here, then the room, the reverse of the pair in the signal: user 3
        // leaves room 2, and C drops out of the name.
        relations->deleteUserToRoomRelationByUserIdAndRoomId(3, 2);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(watcher()->roomDisplayName(2, 1), A + ", " + B);
    }

    void roomUpdateAndDeletion()
    {
        QCOMPARE(watcher()->roomDisplayName(2, 1), A + ", " + C);
        QSignalSpy spy(watcher(), &RoomsDisplayNamesWatcher::roomDisplayNameChanged);
        RoomEngine *rooms = m_fixture.engine()->roomEngine();
        // A real name takes the place of the member list for a pair already cached.
        rooms->updateRoom(storage_test::makeRoom(2, QStringLiteral("Named")));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(watcher()->roomDisplayName(2, 1), QStringLiteral("Named"));
        // The cascade's membership events refresh the room before it goes:
        // the only room-not-found line is the next request's.
        test_support::LogCapture log;
        rooms->deleteRoom(2);
        // The answer must be the id and not the cached "Named", so the deletion has to reach the
        // cache too.
        QCOMPARE(watcher()->roomDisplayName(2, 1), QStringLiteral("2"));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, roomNotFoundText(2)), 1);
    }

    void serverPropertyWatcher()
    {
        // Within this test the local object hides the watcher() helper. It is destroyed at the end
        // of the function, before cleanup closes the engine it listens to.
        ServerPropertyWatcher watcher(ServerPropertyType::SmtpServerOptions, m_fixture.engine());
        QSignalSpy spy(&watcher, &ServerPropertyWatcher::serverPropertyChanged);
        ServerPropertyEngine *properties = m_fixture.engine()->serverPropertyEngine();
        properties->setSmtpServerOptions(smtp(465));
        QCOMPARE(spy.size(), 1);
        // Storing equal options again announces nothing, so the count stays at 1.
        properties->setSmtpServerOptions(smtp(465));
        QCOMPARE(spy.size(), 1);
        properties->setSmtpServerOptions(smtp(587));
        QCOMPARE(spy.size(), 2);
        // Properties of two other types must not reach a watcher made for the SMTP options.
        properties->setTolvarServerId(QByteArray("0123456789abcdef"));
        properties->setBasicGlobalPermissions(GlobalPermissions());
        QCOMPARE(spy.size(), 2);
    }
};

TOLVAR_TEST_CLASS(EngineWatchersTest)
using EngineWatchersOverCacheTest = engine_test::OverStorageCache<EngineWatchersTest>;
// The alias gives the template instance a plain name under which the macro can register it.
TOLVAR_TEST_CLASS(EngineWatchersOverCacheTest)
#include "tst_engine_watchers.moc"
