/*
 * Runs the steps of the generated data set one at a time, each against its own engine and a small
 * folder of real files. Setup builds the folder, the engine and the context, and users or rooms
 * that an earlier step would have made are put straight into the engine. A step is then started
 * and the test waits for its done signal, because the step's timer only ticks while the event loop
 * turns. Results are read back from the engine and the captured log, and since the steps draw at
 * random, many checks give bounds instead of exact values.
 */
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "initial_data_filler/impl/test_data_filler_config.h"
#include "initial_data_filler/impl/test_data_filler_context.h"
#include "initial_data_filler/impl/test_data_populators.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tolvar_server_settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace initial_data_filler_impl;

namespace {

// The two passwords differ so that an account given the wrong one fails its check: the first is
// for the account named "admin", the second for the generated users.
const char AdminPassword[] = "Admin-Pass-1";
const char UsersPassword[] = "Users-Pass-1";

// Makes the missing parent folders first, so a caller can name a nested path directly. A file that
// cannot be opened or is written only in part gives false.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Encodes a tiny real JPEG in memory, so the tests need no picture file of their own.
QByteArray jpeg()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    image.save(&buffer, "JPG");
    return data;
}

// A test-data folder with three pictures, a names file of two names and a
// texts folder, with the amounts given.
struct TestDataFolder {
    // The chain stops at the first file that cannot be written and leaves ok false. The files hold
    // the edge cases of the readers: a subfolder, an upper-case suffix, a file that is no picture,
    // and blank lines between the names and around the texts. Both Jane pictures lead to the same
    // user name, which forces the numbering.
    explicit TestDataFolder(const QByteArray &config)
    {
        const QByteArray picture = jpeg();
        ok = writeFile(dir.filePath(TestDataFillerConfig::FileName), config)
             && writeFile(dir.filePath("Characters/Jane_Doe.jpg"), picture)
             && writeFile(dir.filePath("Characters/more/Jane_Smith.JPG"), picture)
             && writeFile(dir.filePath("Characters/admin.jpg"), picture)
             && writeFile(dir.filePath("Characters/notes.txt"), "not a picture")
             && writeFile(dir.filePath(PublicRoomPopulator::RoomNamesFile), "Garden\n\nKitchen\n\n")
             && writeFile(dir.filePath("Texts/a.txt"), "\n  Hello there  \n\nSecond line\n");
    }

    // The folder is removed together with this object, so it has to outlive the steps that read
    // from it.
    QTemporaryDir dir;
    bool ok = false;
};

// Runs one step to its done, on a context over the folder.
template <class Step>
bool runStep(TestDataFillerContext *context, int timeoutMs = 20000)
{
    // The step deletes itself after done, so it is not deleted here. The spy must exist before the
    // start, because a step with nothing to do can emit done within the start call.
    auto *step = new Step(context);
    QSignalSpy done(step, &TestDataPopulator::done);
    step->startAndDeleteLaterWhenDone();
    // The count is looked at first: a signal already emitted would not come again, and wait would
    // run into its timeout.
    return done.count() == 1 || done.wait(timeoutMs);
}

} // namespace

class TestDataPopulatorsTest : public QObject {
    Q_OBJECT

    struct Setup {
        // Each test has to check ok before it goes on, since the context stays null when the
        // folder or the engine could not be set up.
        explicit Setup(const QByteArray &config, bool withPasswords = true)
            : folder(config)
            , fixture(engine_test::sqliteStorage)
        {
            if (withPasswords) {
                // The object is destroyed at the end of this block, which writes the values to
                // disk before the settings are read below.
                QSettings ini(storageDir.filePath(TolvarServerSettings::FileName), QSettings::IniFormat);
                ini.setValue("initialAccountPasswords/admin", AdminPassword);
                ini.setValue("initialAccountPasswords/generatedUsers", UsersPassword);
            }
            ok = folder.ok && fixture.open();
            if (ok) {
                // The context is built only once the fixture is open, as it takes the engine, and
                // its passwords are resolved before a step gets it.
                context.reset(new TestDataFillerContext(folder.dir.path(), fixture.engine()));
                ok = context->resolvePasswords(TolvarServerSettings::read(storageDir.path()));
            }
        }
        Engine *engine() { return fixture.engine(); }
        // Adds the ordinary users user0, user1 and so on, none of them an administrator, so that
        // the later steps can run without the user step.
        void addUsers(int count)
        {
            UserEngine *users = engine()->userEngine();
            for (int i = 0; i < count; ++i)
                users->createUser(User(users->nextUserId(), QStringLiteral("user%1").arg(i), PasswordHash::make("x", 1),
                                       UserStatus::Active, false, UserProperties(), 1, 1));
        }

        // A public room of every user (there must be one); without members
        // when its relations are taken away afterwards.
        void addRoom(bool withMembers)
        {
            RoomEngine *rooms = engine()->roomEngine();
            const Room room(rooms->nextRoomId(), RoomType::Public, QStringLiteral("room%1").arg(rooms->nextRoomId()),
                            RoomProperties(), 1, 1);
            UserToRoomRelationList relations;
            for (const User &user : engine()->userEngine()->selectAllUsers())
                relations << UserToRoomRelation(user.userId(), room.roomId(), UserToRoomRelationProperties());
            rooms->createRoom(room, relations);
            if (!withMembers)
                engine()->userToRoomRelationEngine()->deleteAllUserToRoomRelationsByRoomId(room.roomId());
        }

        // The order of these members matters: they are destroyed from the last to the first, so
        // the context goes before the engine it was given, and the test data folder goes last.
        TestDataFolder folder;
        QTemporaryDir storageDir;
        engine_test::EngineFixture fixture;
        QScopedPointer<TestDataFillerContext> context;
        bool ok = false;
    };

private slots:
    // A total of 0 has the same outcome as 1, because the administrator is made in either case.
    void usersOfSmallTotals_data()
    {
        QTest::addColumn<int>("total");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
    }
    void usersOfSmallTotals()
    {
        QFETCH(int, total);
        Setup setup(QStringLiteral("{\"total_number_of_users\": %1}").arg(total).toUtf8());
        QVERIFY(setup.ok);
        test_support::LogCapture log;
        QVERIFY(runStep<UserPopulator>(setup.context.data()));
        const UserList users = setup.engine()->userEngine()->selectAllUsers();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().userName(), QStringLiteral("admin"));
        QVERIFY(users.first().isAdmin());
        const QStringList lines = log.messages(QtDebugMsg);
        // The whole log is compared, so the order of the two lines counts and a further line would
        // fail the test.
        QCOMPARE(lines, QStringList({"Done.", "1 users created."}));
    }

    // Names follow the pictures, a taken name gets the next free number, and
    // every account whose picture is admin.jpg administers.
    void usersFromPictures_data()
    {
        QTest::addColumn<bool>("withPasswords");
        QTest::newRow("configured passwords") << true;
        QTest::newRow("generated passwords") << false;
    }
    // Draws 39 accounts at random beside the administrator and checks rules that hold for every
    // draw, since the number of accounts per picture differs from run to run.
    void usersFromPictures()
    {
        QFETCH(bool, withPasswords);
        Setup setup("{\"total_number_of_users\": 40}", withPasswords);
        QVERIFY(setup.ok);
        QVERIFY(runStep<UserPopulator>(setup.context.data()));
        const UserList users = setup.engine()->userEngine()->selectAllUsers();
        QCOMPARE(users.size(), 40);
        QHash<QString, int> highest;
        QSet<QString> nicknames;
        for (const User &user : users) {
            // The pictures allow just two bases, so a name that does not start with "jane" must be
            // an "admin" one. What follows the base is its number.
            const QString base = user.userName().startsWith("jane") ? "jane" : "admin";
            const QString suffix = user.userName().mid(base.size());
            // A name without a suffix counts as number 1, so "jane" gives 1 and "jane12" gives 12.
            highest[base] = std::max(highest.value(base), suffix.isEmpty() ? 1 : suffix.toInt());
            QCOMPARE(user.isAdmin(), base == "admin");
            // Generated passwords must be changed by their users and configured ones need not be,
            // for the administrator and the drawn accounts alike.
            QVERIFY(user.properties().isUserForcedToChangeItsPassword() != withPasswords);
            if (withPasswords) {
                // Only the account named exactly "admin" has the administrator's password.
                // "admin2" administers as well but shares the password of the generated users.
                QVERIFY(PasswordHash::verify(
                    User::passwordHashFromPassword(user.userName() == "admin" ? AdminPassword : UsersPassword),
                    user.passwordHash()));
            }
            nicknames << user.properties().nickname();
        }
        // Each number once: the highest of each base equals its count.
        int total = 0;
        // With 22 for "jane" and 18 for "admin" the sum is 40. A skipped number would raise the
        // highest one above the count of its base, and the sum above 40.
        for (int count : highest)
            total += count;
        QCOMPARE(total, 40);
        QVERIFY(nicknames.contains("Admin"));
        // Either Jane picture may be drawn first, so both full names are accepted without a
        // number, and both with "(2)" for the account after it.
        QVERIFY(nicknames.contains("Jane Doe") || nicknames.contains("Jane Smith"));
        QVERIFY(nicknames.contains("Jane Smith (2)") || nicknames.contains("Jane Doe (2)"));
        // With 39 drawn accounts each picture shows up in practice.
        QVERIFY(setup.engine()->userEngine()->findUserByUserName("admin2").isAdmin());
        // Reading the settings again from the same folder gives the path of the file. All the
        // generated users share one entry in it.
        if (!withPasswords) {
            QFile passwords(TolvarServerSettings::read(setup.storageDir.path()).generatedPasswordsFilePath());
            QVERIFY(passwords.open(QIODevice::ReadOnly));
            const QByteArray text = passwords.readAll();
            QVERIFY(text.contains("admin ") && text.contains("generatedUsers "));
        }
    }

    // An absent picture folder must not keep the step from ending: the administrator is still
    // made, and a single warning names the folder.
    void noPictureEndsTheUserStep()
    {
        Setup setup("{\"total_number_of_users\": 5}");
        QVERIFY(setup.ok);
        // The folder is removed after the set-up but before the step is constructed, so the step
        // never sees a picture.
        QVERIFY(QDir(setup.folder.dir.filePath("Characters")).removeRecursively());
        test_support::LogCapture log;
        QVERIFY(runStep<UserPopulator>(setup.context.data()));
        QCOMPARE(setup.engine()->userEngine()->selectAllUsers().size(), 1);
        QCOMPARE(log.messages(QtWarningMsg).size(), 1);
        QVERIFY(log.messages(QtWarningMsg).first().contains("Characters"));
    }

    void privateRooms_data()
    {
        QTest::addColumn<int>("perUser");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
    }
    // Lets 150 users be connected, more than one batch, so that the split over ticks is covered as
    // well.
    void privateRooms()
    {
        QFETCH(int, perUser);
        Setup setup(QStringLiteral("{\"number_of_private_rooms_per_user\": %1}").arg(perUser).toUtf8());
        QVERIFY(setup.ok);
        setup.addUsers(150);
        test_support::LogCapture log;
        QVERIFY(runStep<PrivateRoomPopulator>(setup.context.data()));
        // The rooms are counted in the engine by their type, and the step's own total in its last
        // log line has to agree.
        int count = 0;
        for (const Room &room : setup.engine()->roomEngine()->selectAllRooms())
            count += room.roomType() == RoomType::Private ? 1 : 0;
        // Two ticks: 100 users, then the last 50.
        QCOMPARE(log.messages(QtDebugMsg).size(), 2);
        QVERIFY(log.messages(QtDebugMsg).first().endsWith("private rooms created, 50 users left."));
        QCOMPARE(log.messages(QtDebugMsg).last(), QStringLiteral("Done. %1 private rooms created.").arg(count));
        // The lower bound 149 is one room for every user but one, and the upper bound 300 is two
        // rooms for each of the 150. Random partners make anything between them possible.
        if (perUser == 0)
            QCOMPARE(count, 0);
        else
            QVERIFY(count >= 149 && count <= 150 * 2);
        // The step must not try to make a second room for the same two users.
        QVERIFY(log.matching("already exists").isEmpty());
    }

    void publicRooms_data()
    {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::newRow("3 to 3") << 3 << 3;
        // A maximum below the minimum is expected to give the same member counts as 3 to 3.
        QTest::newRow("max below min") << 3 << 1;
        // Nobody is drawn; the administrator still joins.
        QTest::newRow("negative") << -2 << -2;
    }
    // Ten users stand ready, nine ordinary ones and the administrator, so that three members can
    // be drawn for every room.
    void publicRooms()
    {
        QFETCH(int, min);
        QFETCH(int, max);
        Setup setup(QStringLiteral("{\"total_number_of_public_rooms\": 5, \"min_users_in_public_room\": %1, "
                                   "\"max_users_in_public_room\": %2}")
                        .arg(min)
                        .arg(max)
                        .toUtf8());
        QVERIFY(setup.ok);
        setup.addUsers(9);
        UserEngine *users = setup.engine()->userEngine();
        // The account has to be named "admin", since this step runs without the user step that
        // would otherwise have made it.
        users->createUser(User(users->nextUserId(), "admin", PasswordHash::make("x", 1), UserStatus::Active, true,
                               UserProperties(), 1, 1));
        const qint64 adminId = users->findUserByUserName("admin").userId();
        test_support::LogCapture log;
        QVERIFY(runStep<PublicRoomPopulator>(setup.context.data()));
        QCOMPARE(log.messages(QtDebugMsg).first(), QStringLiteral("Creating 5 public rooms..."));
        QStringList names;
        for (const Room &room : setup.engine()->roomEngine()->selectAllRooms()) {
            names << room.roomName();
            const FlatSet<qint64> members = setup.engine()->userToRoomRelationEngine()->userIdsByRoomId(room.roomId());
            // Three users are drawn, and the administrator is in every room. If the draw includes
            // the administrator the room has 3 members, otherwise 3 + 1 = 4. With a negative
            // amount the administrator is alone.
            if (min < 0)
                QCOMPARE(members.size(), 1);
            else
                QVERIFY2(members.size() == 3 || members.size() == 4, qPrintable(QString::number(members.size())));
            QVERIFY(members.contains(adminId));
            // Every member of a generated public room is also a moderator of it, so both sets of
            // ids have to be equal.
            QCOMPARE(setup.engine()->userToRoomRelationEngine()->moderatorUserIdsByRoomId(room.roomId()).vector(),
                     members.vector());
        }
        names.sort();
        // Three names are used in turn for five rooms: the fixed first name, Garden and Kitchen,
        // then the first two again. The blank lines of the names file give no room, and sorting
        // makes the check independent of the order in which rooms are selected.
        QCOMPARE(names, QStringList({"Garden", "Garden", "Kitchen", "Welcome to Tolvar", "Welcome to Tolvar"}));
    }

    // Averages about 333 messages to each of the three rooms and checks that the lists of
    // remembered ids stay within their limits.
    void textMessages()
    {
        Setup setup("{\"total_number_of_text_messages\": 1000}");
        QVERIFY(setup.ok);
        setup.addUsers(3);
        for (int r = 0; r < 3; ++r)
            setup.addRoom(true);
        // The step is made here instead of in runStep because its lists have to be read before it
        // is gone.
        auto *step = new TextMessagePopulator(setup.context.data());
        int longestRecent = 0;
        int longestActive = 0;
        // The lists are measured inside the signal, while the step still exists. Once the wait
        // below has returned, the step may already have deleted itself.
        connect(step, &TextMessagePopulator::done, this, [&] {
            for (const QVector<qint64> &ids : step->recentTopLevelTextMessageIds())
                longestRecent = std::max(longestRecent, ids.size());
            for (const QVector<qint64> &ids : step->activeDiscussionIds())
                longestActive = std::max(longestActive, ids.size());
        });
        QSignalSpy done(step, &TestDataPopulator::done);
        test_support::LogCapture log;
        step->startAndDeleteLaterWhenDone();
        QVERIFY(done.wait(20000));
        QCOMPARE(setup.engine()->textMessageEngine()->textMessageCount(), qint64(1001));
        // The total equals the batch size of 1000, so a single progress line appears and it
        // already stands at 100 percent.
        QCOMPARE(log.messages(QtDebugMsg), QStringList({"1000 text messages created; 100.00%", "Done."}));
        // The lower bounds keep the test honest: without them, empty lists would pass the limits
        // of 100 and 50 as well.
        QVERIFY(longestRecent > 0 && longestRecent <= TextMessagePopulator::MaxRecentTopLevelIds);
        QVERIFY(longestActive > 0 && longestActive <= TextMessagePopulator::MaxActiveDiscussionIds);
    }

    // Where the amounts leave nothing sound to do, the step ends at once.
    void textMessageGuards_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("withRoom");
        QTest::newRow("no room") << QByteArray("{\"total_number_of_text_messages\": 10}") << false;
        QTest::newRow("total 0") << QByteArray("{\"total_number_of_text_messages\": 0}") << true;
        QTest::newRow("total -1") << QByteArray("{\"total_number_of_text_messages\": -1}") << true;
    }
    // The step is started without a wait. Its done has to arrive within the start call, before the
    // event loop turns.
    void textMessageGuards()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, withRoom);
        Setup setup(config);
        QVERIFY(setup.ok);
        // A room takes its members from the existing users, so at least one has to be there before
        // addRoom.
        setup.addUsers(1);
        if (withRoom)
            setup.addRoom(true);
        test_support::LogCapture log;
        auto *step = new TextMessagePopulator(setup.context.data());
        QSignalSpy done(step, &TestDataPopulator::done);
        step->startAndDeleteLaterWhenDone();
        QCOMPARE(done.count(), 1);
        QCOMPARE(log.messages(QtDebugMsg), QStringList({"Done."}));
        QCOMPARE(setup.engine()->textMessageEngine()->textMessageCount(), qint64(0));
    }

    // A room without members gives no message, yet the count runs to the end.
    void roomWithoutMembersGivesNoMessage()
    {
        Setup setup("{\"total_number_of_text_messages\": 20}");
        QVERIFY(setup.ok);
        setup.addUsers(1);
        setup.addRoom(false);
        test_support::LogCapture log;
        auto *step = new TextMessagePopulator(setup.context.data());
        QSignalSpy done(step, &TestDataPopulator::done);
        // The room exists, so the step does not end early as it does without rooms. It learns only
        // at each message that there is nobody to write it.
        step->startAndDeleteLaterWhenDone();
        // Not ended at once: the messages are counted through.
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait(5000));
        QCOMPARE(setup.engine()->textMessageEngine()->textMessageCount(), qint64(0));
        QCOMPARE(log.messages(QtDebugMsg), QStringList({"Done."}));
    }

    // A second start must leave the first run alone: it logs one critical line, and the run still
    // reaches its done and makes its one user.
    void secondStartIsRefused()
    {
        Setup setup("{\"total_number_of_users\": 1}");
        QVERIFY(setup.ok);
        auto *step = new UserPopulator(setup.context.data());
        QSignalSpy done(step, &TestDataPopulator::done);
        // Even a total of 1 leaves work for a timer tick, so the step is still running when it is
        // started again.
        step->startAndDeleteLaterWhenDone();
        // Capturing begins after the first start, so the critical line can only come from the
        // second.
        test_support::LogCapture log;
        step->startAndDeleteLaterWhenDone();
        QCOMPARE(log.messages(QtCriticalMsg), QStringList({"Already started"}));
        QVERIFY(done.wait(5000));
        QCOMPARE(setup.engine()->userEngine()->selectAllUsers().size(), 1);
    }

    void textsSkipEmptyLinesAndRing()
    {
        QTemporaryDir dir;
        // The 15 empty lines exceed the 10 tries of one call. The first call uses up 10 of them
        // and gives an empty text; the second passes the other 5 and reaches the line, trimmed.
        QVERIFY(writeFile(dir.filePath("a.txt"), QByteArray(15, '\n') + "  after the gap \n"));
        // Only the suffix decides what is read, so this text must not turn up in any result.
        QVERIFY(writeFile(dir.filePath("c.md"), "not read\n"));
        EndlessTextIterator texts(dir.path());
        QCOMPARE(texts.nextLine(), QString());
        QCOMPARE(texts.nextLine(), QStringLiteral("after the gap"));
        // Around again in the same file.
        QCOMPARE(texts.nextLine(), QString());
        // The second round repeats the first: 10 empty lines for one call, then 5 more and the
        // text for the next.
        QCOMPARE(texts.nextLine(), QStringLiteral("after the gap"));

        // Two files, one in a subfolder, in turn.
        QVERIFY(writeFile(dir.filePath("sub/b.TXT"), "Bee\n"));
        // The file with the gap is replaced by one of a single line, so that each file gives
        // exactly one text and the change of file shows in every call.
        QVERIFY(QFile::remove(dir.filePath("a.txt")));
        QVERIFY(writeFile(dir.filePath("a.txt"), "Ay\n"));
        EndlessTextIterator two(dir.path());
        const QStringList lines = {two.nextLine(), two.nextLine(), two.nextLine()};
        // The order of the two files is left open, so the first two texts are compared as a set.
        // The third must equal the first, which shows the walk starting again after the last file.
        QCOMPARE(QSet<QString>(lines.begin(), lines.begin() + 2), QSet<QString>({"Ay", "Bee"}));
        QCOMPARE(lines[2], lines[0]);

        QTemporaryDir empty;
        // A folder without any text must give an empty string at once and not search for ever. The
        // ring below it behaves the same way with its paths.
        EndlessTextIterator none(empty.path());
        QCOMPARE(none.nextLine(), QString());
        TextFileRing ring(empty.path());
        QCOMPARE(ring.nextFilePath(), QString());
    }
};

TOLVAR_TEST_CLASS(TestDataPopulatorsTest)

#include "tst_test_data_populators.moc"
