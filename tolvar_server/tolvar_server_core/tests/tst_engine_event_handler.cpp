/*
 * Changes data through the engine and checks who hears of it: the events that loopback clients
 * receive, the push notifications queued, the sessions that end and the attachment files that go.
 * A test opens a FanOutFixture with a number of users, adds rooms, connects peers, makes its
 * change and compares what takeEvents returns with the text of events it builds itself. Rooms are
 * set up and flushDataSync is called before the peers connect, so that sync notices of the setup
 * do not mix with those under test. Data sync events leave after a delay, so tests that expect
 * one, or expect none, wait for a multiple of DefaultDelayMs first.
 */
#include "fan_out_fixture.h"

#include "client_server_protocol/attachment_created_event.h"
#include "client_server_protocol/attachment_deleted_event.h"
#include "client_server_protocol/attachment_updated_event.h"
#include "client_server_protocol/basic_global_permissions_changed_event.h"
#include "client_server_protocol/data_sync_required_event.h"
#include "client_server_protocol/directory_server_options_changed_event.h"
#include "client_server_protocol/push_notification_options_changed_event.h"
#include "client_server_protocol/server_ssl_options_changed_event.h"
#include "client_server_protocol/smtp_server_options_changed_event.h"
#include "client_server_protocol/text_message_created_event.h"
#include "client_server_protocol/text_message_deleted_event.h"
#include "client_server_protocol/text_message_updated_event.h"
#include "client_server_protocol/user_picture_changed_event.h"
#include "engine/attachment_engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/password_hash.h"
#include "push_notification_sender_testing/recording_push_notification_sender.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

using namespace client_server_protocol;
using push_notification_sender_testing::RecordingSenderFactory;
using tolvar_server_core_test::FanOutFixture;
using tolvar_server_core_test::Peer;

namespace {

// Events are compared by their text, so an event from the sender matches only if it reads like one
// built with false.
const QString DataSync = DataSyncRequiredEvent(false).toString();

// Rebuilds the user with one named change; the result still has to be passed to updateUser. A name
// that no branch knows gives a user that differs in its modification time alone, so a mistyped row
// would test just that.
User withChange(const User &user, const QString &change)
{
    QString userName = user.userName();
    QString passwordHash = user.passwordHash();
    UserStatus status = user.status();
    bool isAdmin = user.isAdmin();
    UserProperties properties = user.properties();
    // A change moves the time on by one millisecond, so it counts as newer even within the same
    // clock tick. Only the plain legacy rewrite takes this back.
    qint64 lastModified = user.lastModifiedUtcMillis() + 1;
    if (change == QLatin1String("rename"))
        userName += QStringLiteral("-renamed");
    else if (change == QLatin1String("password"))
        passwordHash = QStringLiteral("another-hash");
    else if (change == QLatin1String("suspension"))
        status = UserStatus::Suspended;
    else if (change == QLatin1String("admin"))
        isAdmin = !isAdmin;
    else if (change == QLatin1String("profile"))
        properties.setFirstName(QStringLiteral("Other"));
    else if (change.startsWith(QLatin1String("legacy rewrite"))) {
        // As the login stores it: the legacy value derived, time kept.
        passwordHash = PasswordHash::make(user.passwordHash(), 2);
        // Both legacy rows get here through the common prefix. With a stored time of 5, "legacy
        // rewrite" goes back to 5, while "legacy rewrite new time" keeps the 6 set above; the
        // password hash is derived the same way in both.
        if (!change.endsWith(QLatin1String("new time")))
            lastModified = user.lastModifiedUtcMillis();
    }
    // The user id and creation time are carried over, so the update hits the existing user and not
    // a new one.
    return User(user.userId(), userName, passwordHash, status, isAdmin, properties, user.createdUtcMillis(),
                lastModified);
}

// Takes the vector by value, so the caller's own order is left alone.
QVector<qint64> sorted(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

// The fan-out of engine events over an engine on a temporary database, to
// loopback clients bound to sessions, with a recording push sender.
class EngineEventHandlerTest : public QObject {
    Q_OBJECT

private slots:
    // Users 1, 2 and 3 share room 10 and user 4 does not. The four connections of the room get the
    // event, the author's own included, while pushes are expected for three sessions: the Android
    // and iOS peers and the detached one.
    void textMessageReachesTheRoomAndPushesGoToOtherTokens()
    {
        // Declared ahead of the fixture, so it is in place before the fixture is built and is
        // destroyed after it.
        RecordingSenderFactory pushes;
        FanOutFixture fixture;
        QVERIFY(fixture.open(4));
        fixture.addRoom(10, {1, 2, 3});
        fixture.flushDataSync();
        const Peer author = fixture.connectPeer(1, ClientOsType::Android, QStringLiteral("author-token"));
        const Peer android = fixture.connectPeer(2, ClientOsType::Android, QStringLiteral("android-token"));
        const Peer desktop = fixture.connectPeer(2);
        const Peer iphone = fixture.connectPeer(3, ClientOsType::iOS, QStringLiteral("ios-token"));
        // Set before the message is created, so that the push for this session can use it. The
        // expected text below reads the key from the session again.
        iphone.session->setPushNotificationEncryptionKey(QByteArray(32, 'k'));
        const Peer outsider = fixture.connectPeer(4, ClientOsType::Android, QStringLiteral("outsider-token"));
        QVERIFY(author.client && android.client && desktop.client && iphone.client && outsider.client);
        // A session kept for its token alone, without a connection.
        UserSession *detached =
            fixture.pool()->createUserSession(3, ClientOsType::Android, QStringLiteral("detached-token"), true);

        const qint64 id = fixture.engine()->textMessageEngine()->createTextMessage(
            1, 10, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("hello"), {});
        // Read back from the engine, so that the expected event and pushes carry the values as
        // stored, including those the engine filled in.
        const TextMessage message = fixture.engine()->textMessageEngine()->findTextMessageByTextMessageId(id);
        QVERIFY(!message.isNull());

        const QStringList created {TextMessageCreatedEvent(message).toString()};
        for (const Peer &peer : {author, android, desktop, iphone})
            QCOMPARE(FanOutFixture::takeEvents(peer), created);
        QCOMPARE(FanOutFixture::takeEvents(outsider), QStringList());
        QStringList expected;
        // Two sessions of the room are left out on purpose: the author's, although it has a token,
        // and the desktop's, which was connected without one. User 3 appears twice, once connected
        // and once through the detached session.
        for (UserSession *session : {android.session, iphone.session, detached})
            expected << PushNotificationSender::createTextMessagePushNotification(
                            session->clientOsType(), fixture.engine(), session->clientDeviceToken(), message,
                            session->userId(), session->isClientSignedByProductionCertificate(),
                            session->pushNotificationEncryptionKey())
                            .toStringForLog();
        // Both lists are sorted because the order in which sessions are served does not matter
        // here. A missing, extra or doubled push still makes them differ.
        QStringList queued = pushes.lastSender()->queuedTexts();
        queued.sort();
        expected.sort();
        // The texts tell the sessions apart by token and key length.
        QCOMPARE(queued, expected);
    }

    // Two calls 60 ms apart must end in one event per connection of users 1, 2 and 3, sent a full
    // delay after the second call: a new call restarts the countdown.
    void dataSyncCollapsesABurst()
    {
        FanOutFixture fixture;
        QVERIFY(fixture.open(4));
        QList<Peer> peers;
        for (qint64 userId = 1; userId <= 4; ++userId)
            peers << fixture.connectPeer(userId);
        // User 2 gets a second connection. Both must receive the event, and just once, although
        // the calls below name this user three times.
        peers << fixture.connectPeer(2);
        for (const Peer &peer : peers)
            QVERIFY(peer.client);
        QElapsedTimer clock;
        qint64 firstArrivalMs = -1;
        // Notes only the first arrival; -1 means that none has come yet, and later events leave
        // the value as it is.
        QObject::connect(peers.first().client, &LoopbackProtocolClient::messageDecoded, peers.first().client,
                         [&](const NetworkMessage &message) {
                             if (message.type() == NetworkMessageType::DataSyncRequiredEvent && firstArrivalMs < 0)
                                 firstArrivalMs = clock.elapsed();
                         });
        // Started before the first call, so the second call and the arrival are measured from the
        // same zero and can be subtracted.
        clock.start();
        fixture.dataSync()->addUserIds({1, 2});
        QTest::qWait(60);
        // Read just before the second call, so the wait worked out below is not shorter than the
        // real one. A countdown still running from the first call would end about 60 ms too early
        // by this measure.
        const qint64 secondCallMs = clock.elapsed();
        if (secondCallMs >= DataSyncRequiredEventSender::DefaultDelayMs)
            QSKIP("The machine is too busy: the first countdown may have run out.");
        // Repeats user 2 both within the call and from the first call, and adds user 3, who must
        // be served by the same single round.
        fixture.dataSync()->addUserIds({2, 3, 2});
        QTRY_VERIFY(firstArrivalMs >= 0);
        // A coarse timer may run out up to 5 % early.
        QVERIFY2(firstArrivalMs - secondCallMs >= DataSyncRequiredEventSender::DefaultDelayMs * 95 / 100,
                 qPrintable(QString::number(firstArrivalMs - secondCallMs)));
        // The first event has arrived by now; waiting two more delays gives a wrong second round
        // time to show up as a duplicate.
        QTest::qWait(2 * DataSyncRequiredEventSender::DefaultDelayMs);
        for (const Peer &peer : peers) {
            // User 4 was named in neither call and must have received nothing.
            const QStringList expected = peer.session->userId() == 4 ? QStringList() : QStringList {DataSync};
            QCOMPARE(FanOutFixture::takeEvents(peer), expected);
        }
    }

    // Creating user 3 is the only action; joining the rooms follows from it. The user ends up in
    // rooms 10 and 11, made by addRoom, but not in room 12.
    void newUserJoinsTheAutoAddRooms()
    {
        FanOutFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.addRoom(10, {1});
        fixture.addRoom(11, {2});
        // The counterexample: a public room created directly with default RoomProperties, which
        // must not take the new user in.
        fixture.engine()->roomEngine()->createRoom(
            Room(12, RoomType::Public, QStringLiteral("r12"), RoomProperties(), 1, 2), {engine_test::member(1, 12)});
        fixture.flushDataSync();
        const Peer first = fixture.connectPeer(1);
        const Peer second = fixture.connectPeer(2);
        QVERIFY(first.client && second.client);
        fixture.engine()->userEngine()->createUser(storage_test::makeUser(3, QStringLiteral("u3")));
        QCOMPARE(fixture.engine()->userToRoomRelationEngine()->roomIdsByUserId(3).vector(), (QVector<qint64> {10, 11}));
        // User 1 is in room 10 and user 2 in room 11, so both have a new fellow member. Waiting
        // three delays lets the notice go out and would also reveal a second one.
        QTest::qWait(3 * DataSyncRequiredEventSender::DefaultDelayMs);
        QCOMPARE(FanOutFixture::takeEvents(first), QStringList {DataSync});
        QCOMPARE(FanOutFixture::takeEvents(second), QStringList {DataSync});
    }

    // The rows set the rule: a new name, a new password or a suspension ends the user's sessions,
    // while a profile or admin change leaves them.
    void userChangesEndSessions_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("legacyPassword");
        QTest::addColumn<bool>("ends");
        QTest::newRow("rename") << "rename" << false << true;
        QTest::newRow("password change") << "password" << false << true;
        QTest::newRow("password change from a legacy value") << "password" << true << true;
        QTest::newRow("suspension") << "suspension" << false << true;
        QTest::newRow("profile change") << "profile" << false << false;
        QTest::newRow("admin change") << "admin" << false << false;
        // This row and the next store the same kind of derived hash over a legacy value. Only the
        // modification time differs: kept, it is the login upgrading its own storage and sessions
        // stay; moved on, it counts as a password change.
        QTest::newRow("legacy rewrite by the login") << "legacy rewrite" << true << false;
        QTest::newRow("legacy rewrite with a new time") << "legacy rewrite new time" << true << true;
    }
    // User 1 has a connected session and one without a connection, and both must share the same
    // fate. User 2 is the control whose session must outlive a change to somebody else.
    void userChangesEndSessions()
    {
        QFETCH(QString, change);
        QFETCH(bool, legacyPassword);
        QFETCH(bool, ends);
        // Short enough to wait out, yet long enough to see that the sessions are still there right
        // after the update.
        constexpr int DelayMs = 200;
        FanOutFixture fixture;
        QVERIFY(fixture.open(2));
        UserEngine *users = fixture.engine()->userEngine();
        // Puts the legacy hash in place before any session exists, so this preparing update has no
        // session to end. The modification time is passed on unchanged.
        if (legacyPassword) {
            const User user = users->findUserByUserId(1);
            users->updateUser(User(1, user.userName(), User::passwordHashFromPassword(QStringLiteral("pw")),
                                   user.status(), user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                   user.lastModifiedUtcMillis()));
        }
        // Has to be set before the change under test, which is what starts the deletion.
        fixture.handler()->setUserSessionDeletionDelayMs(DelayMs);
        const Peer peer = fixture.connectPeer(1);
        const Peer other = fixture.connectPeer(2);
        QVERIFY(peer.client && other.client);
        // A QPointer turns null when its object is deleted, so the test can watch a session go
        // without touching freed memory.
        QPointer<UserSession> session = peer.session;
        QPointer<UserSession> mobile = fixture.pool()->createUserSession(1, ClientOsType::iOS, "token", false);
        QPointer<UserSession> otherSession = other.session;

        users->updateUser(withChange(users->findUserByUserId(1), change));
        // Holds for the ending rows too: deletion comes after the delay, not inside updateUser.
        QVERIFY(session && mobile);
        if (ends) {
            QTRY_VERIFY(!session && !mobile);
            QVERIFY(peer.client->waitForDisconnected());
        } else {
            // Waits 400 ms against a delay of 200 ms, so a deletion wrongly scheduled would have
            // run by the time of the check.
            QTest::qWait(2 * DelayMs);
            QVERIFY(session && mobile);
        }
        QVERIFY(otherSession);
    }

    // Deleting a room must remove the files of its attachments and send a data sync to exactly the
    // users named in the engine event. User 3, in another room, is connected as well, so a notice
    // to too many would show.
    void roomDeletionRemovesFilesAndNotifiesItsUsers()
    {
        FanOutFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.addRoom(10, {1, 2});
        fixture.addRoom(11, {3});
        const qint64 textMessageId = fixture.engine()->textMessageEngine()->createTextMessage(
            1, 10, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("files"), {});
        AttachmentStorage *storage = fixture.attachmentStorage();
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            const Attachment attachment =
                fixture.engine()->attachmentEngine()->createAttachment(textMessageId, QStringLiteral("f%1").arg(i), 3);
            // Writes real content and a thumbnail, giving two files per attachment and four paths
            // in all. The three bytes match the size given to createAttachment.
            QVERIFY(storage->appendAttachmentChunk(attachment.attachmentId(), 0, "abc", 3));
            QVERIFY(storage->setAttachmentThumbnail(attachment.attachmentId(), "png"));
            paths << storage->attachmentFilePathName(attachment.attachmentId()).absoluteFilePath()
                  << storage->attachmentThumbnailFilePathName(attachment.attachmentId()).absoluteFilePath();
        }
        fixture.flushDataSync();
        QList<Peer> peers;
        for (qint64 userId = 1; userId <= 3; ++userId)
            peers << fixture.connectPeer(userId);
        // Drops the events recorded during setup, so the search below looks only at what the
        // deletion caused.
        fixture.engineEvents().clear();

        fixture.engine()->roomEngine()->deleteRoom(10);
        const RoomDeletedEngineEvent *deleted = nullptr;
        // Stops at the first room deletion; as() is expected to give null for events of another
        // type, which keeps the loop going.
        for (int i = 0; i < fixture.engineEvents().count() && deleted == nullptr; ++i)
            deleted = fixture.engineEvents().as<RoomDeletedEngineEvent>(i);
        QVERIFY(deleted != nullptr);
        QCOMPARE(deleted->deletedAttachmentIds().size(), 2);
        // Checked without a wait: the files must be gone once deleteRoom has returned, unlike the
        // data sync, which comes later.
        for (const QString &path : paths)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QTest::qWait(2 * DataSyncRequiredEventSender::DefaultDelayMs);
        QVector<qint64> notified;
        for (const Peer &peer : peers) {
            if (FanOutFixture::takeEvents(peer).contains(DataSync))
                notified << peer.session->userId();
        }
        // The peers were connected and visited in ascending user id, so notified is already in
        // order and only the ids from the event need sorting.
        QCOMPARE(notified, sorted(deleted->usersToNotify().vector()));
        // Without this, an event naming nobody and clients hearing nothing would compare as equal
        // and pass.
        QVERIFY(!notified.isEmpty());
    }

    // User 2 follows an attachment of user 1 through creation, a state change and deletion, while
    // user 3 is outside the room. The last part covers an attachment whose message cannot be
    // found.
    void attachmentEventsReachTheRoom()
    {
        test_support::LogCapture capture;
        FanOutFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.addRoom(10, {1, 2});
        fixture.flushDataSync();
        const Peer member = fixture.connectPeer(2);
        const Peer outsider = fixture.connectPeer(3);
        QVERIFY(member.client && outsider.client);
        TextMessageEngine *messages = fixture.engine()->textMessageEngine();
        AttachmentEngine *attachments = fixture.engine()->attachmentEngine();
        const qint64 textMessageId = messages->createTextMessage(1, 10, 0, TextMessageType::Regular,
                                                                 TextMarkupType::TextPlain, QStringLiteral("a"), {});
        const TextMessage message = messages->findTextMessageByTextMessageId(textMessageId);
        const Attachment attachment = attachments->createAttachment(textMessageId, QStringLiteral("f"), 3);
        attachments->setAttachmentState(attachment.attachmentId(), AttachmentState::UploadFromClientToServerFailed);
        // Read again after the state change, because the copy taken at creation still holds the
        // old state and would give the wrong expected text.
        const Attachment updated = attachments->findAttachmentByAttachmentId(attachment.attachmentId());
        // The order is part of the check: the message comes before its attachment, and the
        // creation before the update.
        QCOMPARE(FanOutFixture::takeEvents(member), (QStringList {TextMessageCreatedEvent(message).toString(),
                                                                  AttachmentCreatedEvent(attachment).toString(),
                                                                  AttachmentUpdatedEvent(updated).toString()}));

        // Deleted in the usual order: its message is still there.
        AttachmentStorage *storage = fixture.attachmentStorage();
        // Goes straight to the storage, past the engine, so the file exists but no event is
        // expected for it: the next check finds the deletion alone.
        QVERIFY(storage->appendAttachmentChunk(attachment.attachmentId(), 0, "abc", 3));
        attachments->deleteAttachmentByAttachmentId(attachment.attachmentId());
        QCOMPARE(FanOutFixture::takeEvents(member),
                 QStringList {AttachmentDeletedEvent(attachment.attachmentId()).toString()});
        QVERIFY(!storage->attachmentFilePathName(attachment.attachmentId()).exists());

        // Deleted after its message: no room to tell, but the files go.
        QVERIFY(storage->appendAttachmentChunk(77, 0, "abc", 3));
        QVERIFY(storage->setAttachmentThumbnail(77, "png"));
        // Emits the event by hand, since neither attachment 77 nor message 999 was created in the
        // engine. The handler has to log the failed lookup and still remove both files.
        emit fixture.engine()->engineEvent(AttachmentDeletedEngineEvent(77, 999));
        QVERIFY(capture.anyContains(QStringLiteral("TextMessage not found by textMessageId=999")));
        QVERIFY(!storage->attachmentFilePathName(77).exists());
        QVERIFY(!storage->attachmentThumbnailFilePathName(77).exists());
        QCOMPARE(FanOutFixture::takeEvents(member), QStringList());
        // The outsider's events are taken only here, so this one check covers the whole test.
        QCOMPARE(FanOutFixture::takeEvents(outsider), QStringList());
    }

    // Message events stay within the room, whereas a picture change of user 1 goes to those who
    // share a room with that user and to administrators.
    void textMessageChangesAndPicturesReachTheirAudience()
    {
        FanOutFixture fixture;
        QVERIFY(fixture.open(5));
        fixture.addRoom(10, {1, 3});
        fixture.flushDataSync();
        // 3 shares the room, 2 and 4 are administrators, 5 is neither.
        QList<Peer> peers;
        // Peers are stored from user 2 on, so the index is the user id minus 2: at(1) below is
        // user 3, the one sharing the room.
        for (qint64 userId = 2; userId <= 5; ++userId)
            peers << fixture.connectPeer(userId);
        TextMessageEngine *messages = fixture.engine()->textMessageEngine();
        const qint64 id = messages->createTextMessage(1, 10, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                      QStringLiteral("a"), {});
        // Must be read before the deletion on the next line, as the expected creation event is
        // built from it.
        const TextMessage message = messages->findTextMessageByTextMessageId(id);
        messages->deleteTextMessageByTextMessageId(id);
        fixture.engine()->userPictureEngine()->deleteUserPictureByUserId(1);
        // Deleting a picture is announced as a change to an empty one, and the test expects this
        // although it never stored a picture for user 1.
        const QString picture = UserPictureChangedEvent(UserPicture()).toString();
        QCOMPARE(FanOutFixture::takeEvents(peers.at(1)),
                 (QStringList {TextMessageCreatedEvent(message).toString(), TextMessageDeletedEvent(id).toString(),
                               picture}));
        QCOMPARE(FanOutFixture::takeEvents(peers.at(0)), QStringList {picture});
        QCOMPARE(FanOutFixture::takeEvents(peers.at(2)), QStringList {picture});
        QCOMPARE(FanOutFixture::takeEvents(peers.at(3)), QStringList());
    }

    // The flag tells whether user 1, who is no administrator, gets the event as well. That is so
    // only for the basic global permissions.
    void serverOptionsReachAdministratorsWithoutSecrets_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("allSessions");
        QTest::newRow("SSL") << "ssl" << false;
        QTest::newRow("SMTP") << "smtp" << false;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("push") << "push" << false;
        QTest::newRow("basic global permissions") << "permissions" << true;
    }
    // Stores options with secrets in them and expects the administrator, user 2, to receive the
    // same options with the secret fields empty.
    void serverOptionsReachAdministratorsWithoutSecrets()
    {
        QFETCH(QString, option);
        QFETCH(bool, allSessions);
        FanOutFixture fixture;
        QVERIFY(fixture.open(2));
        const Peer user = fixture.connectPeer(1);
        const Peer admin = fixture.connectPeer(2);
        QVERIFY(user.client && admin.client);
        ServerPropertyEngine *properties = fixture.engine()->serverPropertyEngine();
        std::unique_ptr<NetworkMessage> expected;
        const HostPort ldap(QStringLiteral("ldap.example.org"), 636);
        if (option == QLatin1String("ssl")) {
            properties->setServerSslOptions(ServerSslOptions(true, "PEM", "PRIVATE KEY", "pass phrase"));
            // The certificate stays, while the private key and the pass phrase are replaced by
            // null strings. The SMTP and directory cases do the same with their one password.
            expected.reset(new ServerSslOptionsChangedEvent(ServerSslOptions(true, "PEM", QString(), QString())));
        } else if (option == QLatin1String("smtp")) {
            properties->setSmtpServerOptions(
                SmtpServerOptions("smtp.example.org", 587, "mailer", "smtp secret", "a@b.c", "A", false, false));
            expected.reset(new SmtpServerOptionsChangedEvent(
                SmtpServerOptions("smtp.example.org", 587, "mailer", QString(), "a@b.c", "A", false, false)));
        } else if (option == QLatin1String("directory")) {
            properties->setDirectoryServerOptions(DirectoryServerOptions(
                true, ldap, true, "cn=admin", "ldap secret", "ou=people", "uid", true, 60000, DirectoryFieldMapping()));
            expected.reset(new DirectoryServerOptionsChangedEvent(DirectoryServerOptions(
                true, ldap, true, "cn=admin", QString(), "ou=people", "uid", true, 60000, DirectoryFieldMapping())));
        } else if (option == QLatin1String("push")) {
            properties->setPushNotificationOptions(PushNotificationOptions(true));
            // There is no secret to blank here, so the expected event is built from what the
            // engine returns after the change; the permissions case does likewise.
            expected.reset(new PushNotificationOptionsChangedEvent(properties->pushNotificationOptions()));
        } else {
            properties->setBasicGlobalPermissions(GlobalPermissions::allDenied());
            expected.reset(new BasicGlobalPermissionsChangedEvent(properties->basicGlobalPermissions()));
        }
        const QStringList sent {expected->toString()};
        QCOMPARE(FanOutFixture::takeEvents(user), allSessions ? sent : QStringList());
        // The text hides the secrets; the bytes show them.
        QList<QByteArray> bytes;
        // A null entry becomes a marker text, so it fails the comparison with a readable value
        // instead of being dereferenced.
        for (const auto &message : FanOutFixture::takeMessages(admin))
            bytes << (message ? message->toByteArray() : QByteArray("<marker missing>"));
        QCOMPARE(bytes, QList<QByteArray> {expected->toByteArray()});
    }

    void transferTaskAndLocalDataKindsSendNothing()
    {
        FanOutFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.addRoom(10, {1, 2});
        fixture.flushDataSync();
        const Peer peer = fixture.connectPeer(1);
        QVERIFY(peer.client);
        // Sends bare events that carry nothing but their type. The list leaves out 28, so the test
        // says nothing about that kind.
        for (qint32 kind : {19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30})
            emit fixture.engine()->engineEvent(EngineEvent(EngineEventType(kind)));
        // A data sync would leave only after its delay, so an immediate check could miss one that
        // was wrongly scheduled.
        QTest::qWait(2 * DataSyncRequiredEventSender::DefaultDelayMs);
        QCOMPARE(FanOutFixture::takeEvents(peer), QStringList());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, as the next line does.
TOLVAR_TEST_CLASS(EngineEventHandlerTest)
#include "tst_engine_event_handler.moc"
