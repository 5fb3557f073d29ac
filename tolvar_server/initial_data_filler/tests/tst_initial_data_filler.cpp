/*
 * Checks what the first filling of a server leaves in the database, the log and the passwords
 * file, and the parts it is built from. The tests that fill open their own engine fixture on
 * SQLite storage, read settings from a temporary folder, start a log capture and then call fill.
 * The initial accounts can be checked as soon as fill returns, while the generated data set needs
 * the event loop to turn before its results are there. The remaining tests need no engine: they
 * look at the pictures, the message texts and the parsing of the amounts.
 */
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "initial_data_filler/impl/initial_accounts_creator.h"
#include "initial_data_filler/impl/initial_user_pictures.h"
#include "initial_data_filler/impl/test_data_filler_config.h"
#include "initial_data_filler/initial_data_filler.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tolvar_server_settings.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace initial_data_filler_impl;

namespace {

// Reads the settings of a storage folder, after putting fixed passwords for the three initial
// accounts into its ini file when asked. Without them the folder stays as it is, which is how the
// tests reach the generated passwords.
TolvarServerSettings settingsWithPasswords(const QString &dir, bool withPasswords)
{
    if (withPasswords) {
        // The inner scope matters: QSettings writes its values out at the latest when it is
        // destroyed, so the file is complete before the settings are read from it below.
        QSettings ini(dir + QStringLiteral("/tolvar_server.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("initialAccountPasswords/admin"), QStringLiteral("Admin-Pass-1"));
        ini.setValue(QStringLiteral("initialAccountPasswords/bob"), QStringLiteral("Bob-Pass-1"));
        ini.setValue(QStringLiteral("initialAccountPasswords/alice"), QStringLiteral("Alice-Pass-1"));
    }
    return TolvarServerSettings::read(dir);
}

} // namespace

class InitialDataFillerTest : public QObject {
    Q_OBJECT

private slots:
    void picturesDecodeAs400By400()
    {
        const QList<QByteArray> &pictures = initialUserPictures();
        QCOMPARE(pictures.size(), 3);
        for (const QByteArray &picture : pictures) {
            // The buffer is handed over unopened, as QImageReader opens a closed device for
            // reading itself.
            QBuffer buffer;
            buffer.setData(picture);
            QImageReader reader(&buffer, "png");
            // The picture is really decoded, not just measured by its header, and a failure
            // reports the reader's own reason.
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image.size(), QSize(400, 400));
        }
        QVERIFY(pictures[0] != pictures[1] && pictures[1] != pictures[2]);
    }

    // The cloud row differs from the first one in a single expectation, the creation time of the
    // administrator.
    void createsInitialAccounts_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("withPasswords");
        QTest::newRow("given passwords") << false << true;
        QTest::newRow("generated passwords") << false << false;
        QTest::newRow("cloud") << true << true;
    }
    // Fills an empty database and then follows each of the three accounts through its user record,
    // picture and rooms. The expected password comes from the ini values or from the generated
    // file, depending on the row.
    void createsInitialAccounts()
    {
        QFETCH(bool, cloud);
        QFETCH(bool, withPasswords);
        engine_test::EngineFixture fixture(engine_test::sqliteStorage);
        QVERIFY(fixture.open());
        QTemporaryDir storageDir;
        const TolvarServerSettings settings = settingsWithPasswords(storageDir.path(), withPasswords);
        // Capturing starts just before the call, so that the log can be searched for every
        // password below.
        test_support::LogCapture log;
        QVERIFY(InitialDataFiller::fill(QString(), cloud, fixture.engine(), settings));

        UserEngine *users = fixture.engine()->userEngine();
        QCOMPARE(users->selectAllUsers().size(), 3);
        QFile passwordsFile(settings.generatedPasswordsFilePath());
        // The file has to exist exactly when passwords were generated; given passwords must not be
        // written out again.
        QCOMPARE(passwordsFile.exists(), !withPasswords);
        QMap<QString, QString> generated;
        if (!withPasswords) {
            QVERIFY(passwordsFile.open(QIODevice::ReadOnly));
            // A line holds a user name, a space and the password. The split after a final line
            // break leaves an empty piece, which is skipped.
            for (const QByteArray &line : passwordsFile.readAll().split('\n'))
                if (!line.isEmpty())
                    generated.insert(QString::fromUtf8(line.split(' ')[0]), QString::fromUtf8(line.split(' ')[1]));
            // QMap keeps its keys sorted, so this order is alphabetical and says nothing about the
            // order in the file.
            QCOMPARE(generated.keys(), QStringList({"admin", "alice", "bob"}));
        }
        const QMap<QString, QString> given = {
            {"admin", "Admin-Pass-1"}, {"bob", "Bob-Pass-1"}, {"alice", "Alice-Pass-1"}};
        const QMap<QString, QString> nicknames = {
            {"admin", "Admin"}, {"bob", "Bob (Test User)"}, {"alice", "Alice (Test User)"}};
        const QList<QByteArray> &pictures = initialUserPictures();
        // The order carries meaning: index 0 is the administrator, and the same index picks the
        // expected picture.
        const QStringList names = {"admin", "bob", "alice"};
        for (int i = 0; i < names.size(); ++i) {
            const User user = users->findUserByUserName(names[i]);
            QVERIFY(!user.isNull());
            const QString password = withPasswords ? given.value(names[i]) : generated.value(names[i]);
            QVERIFY(PasswordHash::verify(password, user.passwordHash()));
            QVERIFY(!PasswordHash::needsUpgrade(user.passwordHash()));
            QVERIFY(!log.anyContains(password));
            QCOMPARE(user.isAdmin(), i == 0);
            QCOMPARE(user.properties().nickname(), nicknames.value(names[i]));
            // A generated password has to be changed by its user, a given one does not.
            QCOMPARE(user.properties().isUserForcedToChangeItsPassword(), !withPasswords);
            // Only the administrator of cloud mode has a creation time of 0. For bob in the cloud
            // row the right side is true && false, so his time must not be 0.
            QCOMPARE(user.createdUtcMillis() == 0, cloud && i == 0);
            QCOMPARE(fixture.engine()->userPictureEngine()->findUserPictureByUserId(user.userId()).imageData(),
                     pictures[i]);
            const RoomList rooms = fixture.engine()->roomEngine()->selectRoomsByUserId(user.userId());
            // The counts fit the welcome room plus one private room with each of the others for
            // the administrator, 1 + 2 = 3, and the welcome room plus the one shared with the
            // administrator for bob and alice, 1 + 1 = 2.
            QCOMPARE(rooms.size(), i == 0 ? 3 : 2);
        }

        const User admin = users->findUserByUserName("admin");
        Room welcome;
        // The room is found by its name among those of the administrator. If none matches, the
        // default Room stays null and the check after the loop fails before its id is used.
        for (const Room &room : fixture.engine()->roomEngine()->selectRoomsByUserId(admin.userId()))
            if (room.roomName() == QStringLiteral("Welcome!"))
                welcome = room;
        QVERIFY(!welcome.isNull());
        // This holds for the cloud row too: the zero creation time belongs to the account and not
        // to the room.
        QVERIFY(welcome.createdUtcMillis() > 0);
        const UserToRoomRelationList relations =
            fixture.engine()->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(welcome.roomId());
        QCOMPARE(relations.size(), 3);
        for (const UserToRoomRelation &relation : relations)
            QVERIFY(relation.properties().isPinned());
        const TextMessageList welcomeMessages =
            fixture.engine()->textMessageEngine()->selectLatestTextMessagesInRoom(welcome.roomId(), 0, 10);
        QCOMPARE(welcomeMessages.size(), 1);
        QCOMPARE(welcomeMessages[0].text(), InitialAccountsCreator::welcomeText());
        const Room adminBob = fixture.engine()->roomEngine()->findPrivateRoomByUserIds(
            admin.userId(), users->findUserByUserName("bob").userId());
        const TextMessageList bobMessages =
            fixture.engine()->textMessageEngine()->selectLatestTextMessagesInRoom(adminBob.roomId(), 0, 10);
        QCOMPARE(bobMessages.size(), 1);
        QCOMPARE(bobMessages[0].text(), InitialAccountsCreator::testUserText("bob"));
    }

    // The texts are compared down to tabs and line breaks, so a change to the layout of the markup
    // fails here even if it would look the same when shown.
    void textsKeepTheirLayout()
    {
        const QString bob = InitialAccountsCreator::testUserText("bob");
        QVERIFY(bob.startsWith("\n<p>Hello, I'm a test user.") && bob.endsWith("</ul>\n"));
        QVERIFY(bob.contains("\t<li>Login: <em>bob</em>.</li>\n"));
        // The replacement is case-sensitive and reaches every lower-case user name, which shows
        // that the two texts differ in nothing else.
        QCOMPARE(QString(bob).replace("bob", "alice"), InitialAccountsCreator::testUserText("alice"));
        const QString welcome = InitialAccountsCreator::welcomeText();
        // The waving hand lies outside the 16-bit range, so fromUcs4 turns the one code point into
        // the two QChar units that a QString needs for it.
        QVERIFY(welcome.startsWith(QStringLiteral("\n<h2>Welcome to Tolvar Messenger!")
                                   + QString::fromUcs4(U"\U0001F44B") + "</h2>\n"));
        QCOMPARE(welcome.count("\t<li>"), 5);
        QVERIFY(!welcome.contains("<br") && welcome.endsWith("</ul>\n"));
        QVERIFY(welcome.contains(">https://support.tolvar.example.org</a> if you have issues"));
    }

    // One ordinary user is enough to stop the filling. The call still returns true, since there is
    // nothing wrong, and it leaves no log line and no passwords file behind.
    void anyUserMeansNothingIsMade()
    {
        engine_test::EngineFixture fixture(engine_test::sqliteStorage);
        QVERIFY(fixture.open());
        UserEngine *users = fixture.engine()->userEngine();
        users->createUser(User(users->nextUserId(), "someone", PasswordHash::make("x", 1), UserStatus::Active, false,
                               UserProperties(), 1, 1));
        QTemporaryDir storageDir;
        const TolvarServerSettings settings = TolvarServerSettings::read(storageDir.path());
        test_support::LogCapture log;
        QVERIFY(InitialDataFiller::fill(QString(), false, fixture.engine(), settings));
        QCOMPARE(users->selectAllUsers().size(), 1);
        QVERIFY(log.records().isEmpty());
        QVERIFY(!QFile::exists(settings.generatedPasswordsFilePath()));
    }

    // With a test-data folder the steps run, here over a folder without
    // pictures, and nothing of the initial accounts is made.
    void testDataFolderRunsTheSteps()
    {
        engine_test::EngineFixture fixture(engine_test::sqliteStorage);
        QVERIFY(fixture.open());
        QTemporaryDir testData;
        QFile config(testData.filePath(TestDataFillerConfig::FileName));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("{\"total_number_of_users\": 5}");
        // Closing flushes the JSON to disk, so that fill finds the whole file.
        config.close();
        QTemporaryDir storageDir;
        // The count further down compares whole messages, so a longer line that merely begins with
        // "Done." does not add to it.
        test_support::LogCapture log;
        QVERIFY(InitialDataFiller::fill(testData.path(), false, fixture.engine(),
                                        TolvarServerSettings::read(storageDir.path())));
        // The public-room step, the message step and the whole filler.
        QTRY_COMPARE(log.messages(QtDebugMsg).count("Done."), 3);
        // Five users are asked for, but without pictures to draw from only the administrator comes
        // into being.
        const UserList users = fixture.engine()->userEngine()->selectAllUsers();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().userName(), QStringLiteral("admin"));
    }

    // Each row compares the text form of the config, which covers all six amounts with one string.
    void configReadsWholeNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        const QString all0 =
            QStringLiteral("TestDataFillerConfig[m_totalNumberOfUsers=0, m_minUsersInPublicRoom=0, "
                           "m_maxUsersInPublicRoom=0, m_numberOfPrivateRoomsPerUser=0, m_totalNumberOfPublicRooms=0, "
                           "m_totalNumberOfTextMessages=0]");
        QTest::newRow("empty object") << QByteArray("{}") << all0;
        // Valid JSON that is not an object is read like an empty object.
        QTest::newRow("array") << QByteArray("[1, 2]") << all0;
        // Nothing is rounded or converted: 2.5 does not become 2, and the text "3" does not become
        // 3. Both amounts stay 0.
        QTest::newRow("fraction and text")
            << QByteArray("{\"total_number_of_users\": 2.5, \"min_users_in_public_room\": \"3\"}") << all0;
        // The unknown key "other" is passed over without touching the amounts beside it.
        QTest::newRow("all") << QByteArray("{\"total_number_of_users\": 10, \"min_users_in_public_room\": 2, "
                                           "\"max_users_in_public_room\": 4, \"number_of_private_rooms_per_user\": 1, "
                                           "\"total_number_of_public_rooms\": 3, "
                                           "\"total_number_of_text_messages\": 100, \"other\": 7}")
                             << QStringLiteral("TestDataFillerConfig[m_totalNumberOfUsers=10, "
                                               "m_minUsersInPublicRoom=2, m_maxUsersInPublicRoom=4, "
                                               "m_numberOfPrivateRoomsPerUser=1, m_totalNumberOfPublicRooms=3, "
                                               "m_totalNumberOfTextMessages=100]");
    }
    void configReadsWholeNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QFile file(dir.filePath("config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        const TestDataFillerConfig config = TestDataFillerConfig::fromJsonConfigFile(file.fileName());
        QCOMPARE(config.toString(), expected);
        // A file that could be read gives a config that is not null, even when it held an array or
        // no known key.
        QVERIFY(!config.m_isNull);
    }
};

TOLVAR_TEST_CLASS(InitialDataFillerTest)
#include "tst_initial_data_filler.moc"
