/*
 * Tests the server's user account requests from end to end: a loopback client, or in one case a
 * handler started by hand, sends a request, and the reply is compared with one built from the same
 * protocol classes. The tests then read the engine to see what was stored, because a correct reply
 * alone does not prove the change. Each test opens its own ProcessorFixture, so nothing carries
 * over between tests or between rows. Set-up goes straight to the engine and must come before the
 * request; where passwords are involved, a LogCapture also has to exist before it, so that the
 * lines the request logs can be searched for secrets.
 */
#include "client_server_protocol/create_user_request.h"
#include "client_server_protocol/create_user_response.h"
#include "client_server_protocol/data_sync_required_event.h"
#include "client_server_protocol/force_user_to_change_its_password_request.h"
#include "client_server_protocol/force_user_to_change_its_password_response.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/import_users_request.h"
#include "client_server_protocol/import_users_response.h"
#include "client_server_protocol/is_user_name_available_request.h"
#include "client_server_protocol/is_user_name_available_response.h"
#include "client_server_protocol/search_user_request.h"
#include "client_server_protocol/search_user_response.h"
#include "client_server_protocol/set_user_name_request.h"
#include "client_server_protocol/set_user_name_response.h"
#include "client_server_protocol/set_user_password_request.h"
#include "client_server_protocol/set_user_password_response.h"
#include "client_server_protocol/set_user_picture_request.h"
#include "client_server_protocol/set_user_profile_fields_request.h"
#include "client_server_protocol/set_user_status_request.h"
#include "client_server_protocol/user_picture_request.h"
#include "client_server_protocol/user_picture_response.h"
#include "client_server_protocol/user_thumbnails_request.h"
#include "client_server_protocol/user_thumbnails_response.h"
#include "client_server_protocol/users_by_user_ids_request.h"
#include "client_server_protocol/users_by_user_ids_response.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/server_property_engine.h"
#include "engine/tolvar_user_name_input_validator.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "handler_test_util.h"
#include "network_message_processor/impl/session_handlers.h"
#include "network_message_processor/impl/user_account_handlers.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user_list.h"
#include "processor_fixture.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/data_sync_required_event_sender.h"
#include "vudov_core/password_input_validator.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using namespace client_server_protocol;
using namespace processor_test;
using client_server_protocol_impl::UserToImport;
using client_server_protocol_impl::UserToImportList;
using network_message_processor_impl::MaxProtocolVersion;

namespace {

// Cheap stored forms for the users a test starts from.
constexpr int FixtureIterations = 1000;

// The fixture stores its users under fixed ids, past the id counter: new
// users take ids from 50 on.
void skipFixtureUserIds(Engine *engine)
{
    // Every call uses up an id, and the loop ends with the first one that is not below 49: after
    // 47 and 48 it goes on, 49 ends it, and the next user gets 50. Without this a newly created
    // user could be given an id that a fixture user already holds, such as 1 or 2.
    while (engine->userEngine()->nextUserId() < 49) {}
}

User storedUser(Engine *engine, qint64 userId)
{
    // Reads the engine anew on each call, so a test can keep the user from before a request and
    // compare it with a second read afterwards.
    return engine->userEngine()->findUserByUserId(userId);
}

// Gives the user the stored form of the password (or the legacy bare normal
// form), forced to change it.
void setPassword(Engine *engine, qint64 userId, const QString &password, bool legacy = false)
{
    // The properties are passed on untouched below, so the forced flag is whatever the stored user
    // already has. A test that needs it in a certain state has to check it, as setUserPassword
    // does, or set it, as forceUserToChangeItsPassword does.
    const User user = storedUser(engine, userId);
    const QString normalForm = User::passwordHashFromPassword(password);
    // The modification time is the stored one plus 1, which makes this version later than the
    // stored one even when both fall within the same millisecond.
    engine->userEngine()->updateUser(User(
        userId, user.userName(), legacy ? normalForm : PasswordHash::make(normalForm, FixtureIterations), user.status(),
        user.isAdmin(), user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1));
}

// The error text the server is expected to give for a taken name. It comes from the validator
// working on the engine's present state, so the call belongs at a moment when the name is in fact
// taken: createUser asks after the request, setUserName before it.
QString takenText(Engine *engine, const QString &userName)
{
    return TolvarUserNameInputValidator(engine).validate(userName).message();
}

// Keeps the order of the list, so that comparing the result also checks how a search ranks its
// hits.
QStringList userNames(const UserList &users)
{
    QStringList names;
    for (const User &user : users)
        names << user.userName();
    return names;
}

// No hash and no secret of the list in any log line.
void verifyNoSecretLogged(const test_support::LogCapture &log, const QStringList &secrets)
{
    // An empty secret fails the check by itself: it would be contained in any text, and it would
    // mean that the caller passed a value it never obtained. QVERIFY2 returns only from this
    // helper, so the calling test runs on but is still marked as failed.
    for (const QString &secret : secrets)
        QVERIFY2(!secret.isEmpty() && !log.anyContains(secret), qPrintable(secret));
}

} // namespace

// Qt Test runs a slot once for each row that its partner ending in _data adds, and once if there
// is no such partner. QFETCH looks a column up by name and needs the exact type given to
// addColumn, so a change to a column has to be made in both slots.
class UserAccountHandlersTest : public QObject {
    Q_OBJECT

private slots:
    // askStoredTime replaces askedTime with the time the engine holds, which is not known when the
    // rows are built. The status travels as an int and is cast back to the enum in the test.
    void userPicture_data()
    {
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<bool>("askStoredTime");
        QTest::addColumn<qint64>("askedTime");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << false << false << qint64(5) << int(UserPictureResponse::StatusNotFound);
        // For a user without a picture the engine itself reports the time -1, as singleUserChanges
        // shows. Asking with -1 therefore matches the engine's value, yet the answer has to be
        // "not found" and not "not modified".
        QTest::newRow("none, time -1") << false << false << qint64(-1) << int(UserPictureResponse::StatusNotFound);
        QTest::newRow("same time") << true << true << qint64(0) << int(UserPictureResponse::StatusNotModified);
        QTest::newRow("other time") << true << false << qint64(5) << int(UserPictureResponse::CreatedOrUpdated);
        QTest::newRow("time -1") << true << false << qint64(-1) << int(UserPictureResponse::CreatedOrUpdated);
    }
    void userPicture()
    {
        QFETCH(bool, hasPicture);
        QFETCH(bool, askStoredTime);
        QFETCH(qint64, askedTime);
        QFETCH(int, status);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        UserPictureEngine *pictures = fixture.engine()->userPictureEngine();
        if (hasPicture)
            pictures->setUserPictureData(2, QByteArray("picture"), UserPictureProperties());
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // Can only be read once the picture is set, since the engine assigns the time when it
        // stores the data.
        if (askStoredTime)
            askedTime = pictures->userPictureLastModifiedUtcMillisByUserId(2);
        const auto response =
            theReply<UserPictureResponse>(ProcessorFixture::exchange(client, UserPictureRequest(4, 2, askedTime)));
        QVERIFY(response);
        // The picture is expected only with CreatedOrUpdated. Under the other two statuses the
        // reply has to carry an empty one, even when the server does have a picture, as in the
        // "same time" row.
        const UserPicture expected =
            status == UserPictureResponse::CreatedOrUpdated ? pictures->findUserPictureByUserId(2) : UserPicture();
        QCOMPARE(response->toString(),
                 UserPictureResponse(4, UserPictureResponse::Status(status), 2, expected).toString());
    }

    // errorKind names the validator that supplies the expected text, and an empty one means
    // success. With takenMeanwhile the name is free when the request starts and is taken before it
    // ends.
    void createUser_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("takenMeanwhile");
        QTest::addColumn<QString>("errorKind");
        QTest::newRow("created") << "carol"
                                 << "Pa55word!" << false << "";
        QTest::newRow("name taken") << "u1"
                                    << "Pa55word!" << false << "taken";
        QTest::newRow("name with space") << "ca rol"
                                         << "Pa55word!" << false << "name";
        QTest::newRow("password with space") << "carol"
                                             << "Pa55 word" << false << "password";
        QTest::newRow("taken during derivation") << "carol"
                                                 << "Pa55word!" << true << "taken";
    }
    void createUser()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(bool, takenMeanwhile);
        QFETCH(QString, errorKind);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        // The room has to be there before the user is created, because the end of the test looks
        // for room 10 among the new user's rooms.
        fixture.sessions().addRoom(10, {2});
        Engine *engine = fixture.engine();
        skipFixtureUserIds(engine);
        test_support::LogCapture log;
        QSharedPointer<CreateUserResponse> response;
        if (takenMeanwhile) {
            // The name goes while the password is derived on the pool.
            auto *handler = new network_message_processor_impl::CreateUserRequestHandler(
                CreateUserRequest(3, userName, password), 2, fixture.server());
            // The handler is deleted without the test doing it, and the QPointer turns null at
            // that moment. waitUntilDeleted() relies on this, so the raw pointer must not be used
            // once the wait has begun.
            QPointer<QObject> guard(handler);
            // Connected before start(), so the signal cannot be missed. The response is cloned
            // because the handler does not outlive the wait, while the checks below still need the
            // reply.
            QObject::connect(handler, &AsyncRequestHandler::finished, [&response](AsyncRequestHandler *finished) {
                response.reset(static_cast<CreateUserResponse *>(finished->response()->clone()));
            });
            handler->start();
            // Has to come right after start(): the first name check has then passed, and the
            // handler must notice the clash when it comes back to store the user. Id 500 keeps
            // clear of the ids from 50 on that the handler may draw.
            engine->userEngine()->createUser(storage_test::makeUser(500, userName));
            QVERIFY(ProcessorFixture::waitUntilDeleted(guard));
        } else {
            LoopbackProtocolClient *client = fixture.logIn(2);
            QVERIFY(client);
            response = theReply<CreateUserResponse>(
                awaitReply<CreateUserResponse>(client, CreateUserRequest(3, userName, password)));
        }
        QVERIFY(response);
        // Worked out after the reply, since in the takenMeanwhile row the name is taken only by
        // then. For a success it stays empty, and the comparison below then requires a reply
        // without an error text.
        QString expectedError;
        if (errorKind == QLatin1String("taken"))
            expectedError = takenText(engine, userName);
        else if (errorKind == QLatin1String("name"))
            expectedError = UserNameInputValidator().validate(userName).message();
        else if (errorKind == QLatin1String("password"))
            expectedError = PasswordInputValidator(1).validate(password).message();
        QCOMPARE(response->error().errorText(), expectedError);
        if (!expectedError.isEmpty()) {
            QVERIFY(response->createdUser().isNull());
            // A refused request must not leave a user behind: the fixture's two remain, or three
            // with user 500, who took the name in the meantime.
            QCOMPARE(engine->userEngine()->selectAllUsers().size(), takenMeanwhile ? 3 : 2);
            return;
        }
        const User stored = engine->userEngine()->findUserByUserName(userName);
        QVERIFY(!stored.isNull());
        // Both times are the stored creation time, so this also checks that a fresh user counts as
        // last modified when it was created. It must be active, no administrator, and have default
        // properties.
        const User expected(stored.userId(), userName, QString(), UserStatus::Active, false, UserProperties(),
                            stored.createdUtcMillis(), stored.createdUtcMillis());
        QCOMPARE(response->createdUser().toString(), expected.toString());
        // Needs its own check, because the text comparison above does not reveal a hash:
        // importUsers compares a stored user, who has one, with an expected user who has none, and
        // their texts must be equal.
        QVERIFY(response->createdUser().passwordHash().isEmpty());
        // The clear text and its normal form both open the account.
        QVERIFY(PasswordHash::verify(password, stored.passwordHash()));
        QVERIFY(PasswordHash::verify(User::passwordHashFromPassword(password), stored.passwordHash()));
        // Differs from the real password in its last character only, which rules out a check that
        // accepts anything.
        QVERIFY(!PasswordHash::verify(QStringLiteral("Pa55word?"), stored.passwordHash()));
        // A password stored just now must already have the current form; otherwise the account
        // would be due for an upgrade from the start.
        QVERIFY(!PasswordHash::needsUpgrade(stored.passwordHash()));
        // A created user joins the rooms that take new users.
        QVERIFY(engine->userToRoomRelationEngine()->roomIdsByUserId(stored.userId()).contains(10));
        verifyNoSecretLogged(log, {password, stored.passwordHash(), User::passwordHashFromPassword(password)});
    }

    // The client is user 2 and the renamed user is always 1, who is called "u1". The first row
    // thus asks for the name the target already has, and that counts as taken too.
    void setUserName_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("own name") << "u1" << false;
        QTest::newRow("other's name") << "u2" << false;
        QTest::newRow("new name") << "dora" << true;
    }
    void setUserName()
    {
        QFETCH(QString, userName);
        QFETCH(bool, accepted);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        const User before = storedUser(fixture.engine(), 1);
        // Taken before the request, while "u1" and "u2" are both in use. An accepted name has no
        // error, so the text stays empty.
        const QString error = accepted ? QString() : takenText(fixture.engine(), userName);
        const auto response =
            theReply<SetUserNameResponse>(ProcessorFixture::exchange(client, SetUserNameRequest(5, 1, userName)));
        QVERIFY(response);
        QCOMPARE(response->toString(), SetUserNameResponse(5, errorFrom(error), 1).toString());
        // Looks at the engine as well as the reply: a refused rename has to leave the old name in
        // place.
        QCOMPARE(storedUser(fixture.engine(), 1).userName(), accepted ? userName : before.userName());
    }

    // An administrator changing someone else's password sends no current one, whereas users
    // changing their own have to prove it. The current password may arrive as clear text or in its
    // normal form, and the stored side may be a full hash or the bare legacy form.
    void setUserPassword_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<bool>("legacyStored");
        QTest::addColumn<QString>("currentPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("errorKind");
        // User 2 is an administrator, user 1 not.
        QTest::newRow("admin, no current") << qint64(2) << qint64(1) << false << ""
                                           << "N3w-secret"
                                           << "";
        QTest::newRow("own, current right") << qint64(1) << qint64(1) << false << "0ld-secret"
                                            << "N3w-secret"
                                            << "";
        QTest::newRow("own, current as normal form")
            << qint64(1) << qint64(1) << false << User::passwordHashFromPassword(QStringLiteral("0ld-secret"))
            << "N3w-secret"
            << "";
        QTest::newRow("own, legacy stored") << qint64(1) << qint64(1) << true << "0ld-secret"
                                            << "N3w-secret"
                                            << "";
        // Differs from the real password only in the case of one letter, so the comparison has to
        // be case-sensitive.
        QTest::newRow("own, current wrong") << qint64(1) << qint64(1) << false << "0ld-Secret"
                                            << "N3w-secret"
                                            << "mismatch";
        // Both passwords are bad here, and the mismatch is the one reported. The current password
        // is thus judged before the new one, and a caller who does not know it learns nothing
        // about the new one.
        QTest::newRow("own, wrong and invalid") << qint64(1) << qint64(1) << false << ""
                                                << "N3w secret"
                                                << "mismatch";
        QTest::newRow("own, new invalid") << qint64(1) << qint64(1) << false << "0ld-secret"
                                          << "N3w secret"
                                          << "invalid";
        QTest::newRow("admin, new invalid") << qint64(2) << qint64(1) << false << ""
                                            << ""
                                            << "invalid";
        // The fixture stores only users 1 and 2, so id 9 belongs to nobody.
        QTest::newRow("admin, missing user") << qint64(2) << qint64(9) << false << ""
                                             << "N3w-secret"
                                             << "missing";
    }
    void setUserPassword()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, target);
        QFETCH(bool, legacyStored);
        QFETCH(QString, currentPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, errorKind);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Engine *engine = fixture.engine();
        setPassword(engine, 1, QStringLiteral("0ld-secret"), legacyStored);
        const User before = storedUser(engine, 1);
        // Guards the premise of the test: if the flag were not set beforehand, finding it cleared
        // at the end would prove nothing.
        QVERIFY(before.properties().isUserForcedToChangeItsPassword());
        LoopbackProtocolClient *client = fixture.logIn(requester);
        QVERIFY(client);
        QString error;
        if (errorKind == QLatin1String("mismatch"))
            error = QStringLiteral("Provided current password and real current password do not match.");
        else if (errorKind == QLatin1String("invalid"))
            error = PasswordInputValidator(1).validate(newPassword).message();
        else if (errorKind == QLatin1String("missing"))
            error = userNotFoundText(target);
        // Created after the set-up and the login, so the search for secrets covers the lines
        // logged from the request on.
        test_support::LogCapture log;
        const auto response = theReply<SetUserPasswordResponse>(awaitReply<SetUserPasswordResponse>(
            client, SetUserPasswordRequest(6, target, currentPassword, newPassword)));
        QVERIFY(response);
        QCOMPARE(response->toString(), SetUserPasswordResponse(6, errorFrom(error), target).toString());
        // Reads user 1 even in the row that targets the missing user 9, which shows that a failed
        // request does not touch somebody else's password either.
        const User after = storedUser(engine, 1);
        if (!error.isEmpty()) {
            QCOMPARE(after.passwordHash(), before.passwordHash());
            return;
        }
        QVERIFY(PasswordHash::verify(newPassword, after.passwordHash()));
        QVERIFY(!PasswordHash::verify(QStringLiteral("0ld-secret"), after.passwordHash()));
        QVERIFY(!after.properties().isUserForcedToChangeItsPassword());
        // Starts from the old properties and clears the one flag, so the comparison fails if
        // changing the password alters any other property that the text shows.
        UserProperties expectedProperties = before.properties();
        expectedProperties.setIsUserForcedToChangeItsPassword(false);
        QCOMPARE(after.properties().toString(), expectedProperties.toString());
        verifyNoSecretLogged(log, {newPassword, after.passwordHash(), User::passwordHashFromPassword(newPassword)});
    }

    // Of several addresses only the first is kept: a, b and c leave a. An empty list is stored as
    // a list with one empty string, not as an empty list, and code that reads the addresses has to
    // expect that.
    void setUserProfileFields_data()
    {
        QTest::addColumn<QStringList>("emailAddresses");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("three") << QStringList {"a@x.org", "b@x.org", "c@x.org"} << QStringList {"a@x.org"};
        QTest::newRow("none") << QStringList() << QStringList {QString()};
    }
    void setUserProfileFields()
    {
        QFETCH(QStringList, emailAddresses);
        QFETCH(QStringList, stored);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        const User before = storedUser(fixture.engine(), 1);
        UserProperties fields;
        fields.setNickname(QStringLiteral("Nick"));
        fields.setJobTitle(QStringLiteral("Engineer"));
        fields.setEmailAddresses(emailAddresses);
        // The account flags are not the client's to set.
        fields.setIsUserForcedToChangeItsPassword(false);
        // Neither flag may get through. User 1 starts out forced to change the password, so the
        // false sent above would show up in the stored user if the server took it over.
        fields.setIsUserFromDirectoryServer(true);
        QCOMPARE(ProcessorFixture::exchangeTexts(client, SetUserProfileFieldsRequest(7, 1, fields)),
                 QStringList {SetUserProfileFieldsResponse(7, ResponseError()).toString()});
        // Begins with what the client sent and then puts back what the server must decide for
        // itself: the shortened address list, and the two flags and the personal permissions as
        // they were before.
        UserProperties expected = fields;
        expected.setEmailAddresses(stored);
        expected.setIsUserForcedToChangeItsPassword(before.properties().isUserForcedToChangeItsPassword());
        expected.setIsUserFromDirectoryServer(before.properties().isUserFromDirectoryServer());
        expected.setPersonalGlobalPermissions(before.properties().personalGlobalPermissions());
        const User after = storedUser(fixture.engine(), 1);
        QCOMPARE(after.properties().toString(), expected.toString());
        QCOMPARE(after.passwordHash(), before.passwordHash());
        // The comparison is strict: a profile change has to move the modification time forward,
        // not merely keep it.
        QVERIFY(after.lastModifiedUtcMillis() > before.lastModifiedUtcMillis());
    }

    // An empty error stands for success. The error texts are compared word for word, so a change
    // to the server's wording has to be repeated here.
    void forceUserToChangeItsPassword_data()
    {
        QTest::addColumn<bool>("directoryEnabled");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<QString>("error");
        QTest::newRow("reset") << false << qint64(1) << QString();
        QTest::newRow("directory enabled")
            << true << qint64(1) << QStringLiteral("User password reset is not available when using Directory Server");
        QTest::newRow("missing user") << false << qint64(9) << userNotFoundText(9);
    }
    void forceUserToChangeItsPassword()
    {
        QFETCH(bool, directoryEnabled);
        QFETCH(qint64, target);
        QFETCH(QString, error);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Engine *engine = fixture.engine();
        setPassword(engine, 1, QStringLiteral("0ld-secret"));
        // Not forced before, so that the flag shows the reset.
        const User old = storedUser(engine, 1);
        UserProperties unforced = old.properties();
        unforced.setIsUserForcedToChangeItsPassword(false);
        // Only the flag changes: the hash is written back as it was, so old.passwordHash() remains
        // a valid reference for the comparison in the refused rows.
        engine->userEngine()->updateUser(User(1, old.userName(), old.passwordHash(), old.status(), old.isAdmin(),
                                              unforced, old.createdUtcMillis(), old.lastModifiedUtcMillis() + 1));
        // Stored before the request, so that the handler already finds the directory server in
        // use. Passwords are then not the server's to reset, and the request has to be refused
        // even though the user exists.
        if (directoryEnabled)
            engine->serverPropertyEngine()->setDirectoryServerOptions(DirectoryServerOptions(
                true, HostPort(QStringLiteral("127.0.0.1"), 1), false, QString(), QString(), QString(), QString(),
                false, DirectoryServerOptions::DefaultUserSyncIntervalInMillis, DirectoryFieldMapping()));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        test_support::LogCapture log;
        const auto response = theReply<ForceUserToChangeItsPasswordResponse>(
            awaitReply<ForceUserToChangeItsPasswordResponse>(client, ForceUserToChangeItsPasswordRequest(8, target)));
        QVERIFY(response);
        const User after = storedUser(engine, 1);
        if (!error.isEmpty()) {
            QCOMPARE(response->toString(),
                     ForceUserToChangeItsPasswordResponse(8, ResponseError(error), target, QString()).toString());
            // A refusal must not hand out a temporary password, since none was stored that it
            // could match.
            QVERIFY(response->newTemporaryPassword().isEmpty());
            QCOMPARE(after.passwordHash(), old.passwordHash());
            return;
        }
        // The password is new each time and cannot be predicted, so it is taken from the reply and
        // put into the expected text. The checks that follow are what really test it: its form of
        // 32 upper-case hex digits, and that it opens the account.
        const QString temporary = response->newTemporaryPassword();
        QCOMPARE(response->toString(),
                 ForceUserToChangeItsPasswordResponse(8, ResponseError(), 1, temporary).toString());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(temporary).hasMatch(),
                 qPrintable(temporary));
        QVERIFY(PasswordHash::verify(temporary, after.passwordHash()));
        QVERIFY(!PasswordHash::verify(QStringLiteral("0ld-secret"), after.passwordHash()));
        QVERIFY(after.properties().isUserForcedToChangeItsPassword());
        verifyNoSecretLogged(log, {temporary, after.passwordHash()});
    }

    // The phrase is trimmed and compared without regard to case, so " AB " finds "ab". A phrase
    // with nothing left after trimming finds nobody, rather than everybody.
    void searchUser_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("white space") << " \t " << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        // Earliest match first, and at most five.
        QTest::newRow("cut by position") << " AB " << QStringList {"ab", "abx", "xab", "xxab", "xxxab"};
        // This name also contains "ab", but only at position 6, and "xxxxab" has it at position 4.
        // Both fall behind the five hits at positions 0, 0, 1, 2 and 3 in the row above. Here the
        // longer phrase has a single hit, so the name does appear.
        QTest::newRow("one") << "yab" << QStringList {"xxxxxyab"};
    }
    void searchUser()
    {
        QFETCH(QString, phrase);
        QFETCH(QStringList, found);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Engine *engine = fixture.engine();
        qint64 id = 3;
        // The order of creation differs from the expected order, so the ranking cannot come from
        // the ids. That includes the tie at position 0: "abx" is created before "ab" but has to be
        // listed after it. Ids start at 3 because the fixture holds 1 and 2.
        for (const char *name : {"xxxxxyab", "xxxxab", "xxxab", "xab", "xxab", "abx", "ab"})
            engine->userEngine()->createUser(storage_test::makeUser(id++, QString::fromLatin1(name)));
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        const auto response =
            theReply<SearchUserResponse>(ProcessorFixture::exchange(client, SearchUserRequest(9, phrase)));
        QVERIFY(response);
        QCOMPARE(userNames(response->foundUsers()), found);
        for (const User &user : response->foundUsers())
            QVERIFY(user.passwordHash().isEmpty());
    }

    // Without the right, the others' personal details are hidden; one's own
    // stay. An administrator sees all.
    void personalDetails_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<bool>("othersHidden");
        QTest::newRow("user") << qint64(1) << true;
        QTest::newRow("administrator") << qint64(2) << false;
    }
    void personalDetails()
    {
        QFETCH(qint64, requester);
        QFETCH(bool, othersHidden);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(3));
        Engine *engine = fixture.engine();
        const PermissionState inherited(PermissionState::Inherited);
        // Denies a single right for everybody and leaves the others inherited. The administrator
        // row shows that this basic setting does not bind an administrator.
        engine->serverPropertyEngine()->setBasicGlobalPermissions(
            GlobalPermissions(inherited, inherited, PermissionState(PermissionState::Denied), inherited, inherited,
                              inherited, inherited));
        LoopbackProtocolClient *client = fixture.logIn(requester);
        QVERIFY(client);
        // The expected list goes through the same two steps as a reply: hashes are removed for
        // everyone, then the details of all but the requester are hidden where the row asks for
        // it.
        UserList expected = engine->userEngine()->selectUsersByUserIds({1, 2, 3});
        expected.removePasswordHashes();
        if (othersHidden)
            expected.hidePersonalDetails({requester});
        // Checks the expectation itself before it is used. User 1 is visible in both rows, once as
        // the requester and once to the administrator, while user 3 is hidden from user 1 only.
        // Without first names in the fixture the comparisons below would pass without testing
        // anything.
        QCOMPARE(expected.at(0).properties().firstName().isEmpty(), false);
        QCOMPARE(expected.at(2).properties().firstName().isEmpty(), othersHidden);
        const auto byIds =
            theReply<UsersByUserIdsResponse>(ProcessorFixture::exchange(client, UsersByUserIdsRequest(10, {1, 2, 3})));
        QVERIFY(byIds);
        QCOMPARE(byIds->toString(), UsersByUserIdsResponse(10, expected).toString());
        // The same rule has to hold on the second way to user data. The phrase "u" matches all
        // three fixture names, which is below the limit of five hits, so nobody is cut off.
        const auto search =
            theReply<SearchUserResponse>(ProcessorFixture::exchange(client, SearchUserRequest(11, "u")));
        QVERIFY(search);
        QCOMPARE(search->foundUsers().size(), 3);
        for (const User &user : search->foundUsers()) {
            QVERIFY(user.passwordHash().isEmpty());
            const bool hidden = othersHidden && user.userId() != requester;
            QCOMPARE(user.properties().firstName().isEmpty(), hidden);
            // Hidden addresses arrive as a list with one empty string, the same shape that
            // setUserProfileFields expects when no address was given.
            QCOMPARE(user.properties().emailAddresses(),
                     hidden ? QStringList {QString()}
                            : storedUser(engine, user.userId()).properties().emailAddresses());
        }
    }

    // The answer is a plain yes or no, so a name that breaks the naming rules gets the same false
    // as one that is taken. Names are compared with regard to case: "U1" is free although "u1"
    // exists.
    void isUserNameAvailable_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("available");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << "new user" << false;
        QTest::newRow("non-ASCII") << QStringLiteral("n\u00e9w") << false;
        QTest::newRow("taken") << "u1" << false;
        QTest::newRow("other case") << "U1" << true;
        QTest::newRow("free") << "newuser" << true;
    }
    void isUserNameAvailable()
    {
        QFETCH(QString, userName);
        QFETCH(bool, available);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        // No session needed.
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        QCOMPARE(ProcessorFixture::exchangeTexts(client, IsUserNameAvailableRequest(12, userName)),
                 QStringList {IsUserNameAvailableResponse(12, available).toString()});
    }

    // Admin role, status, picture and thumbnails: each changes what it names.
    void singleUserChanges()
    {
        // All steps share one fixture and act on user 1, so their order counts: the thumbnail
        // request needs the picture set before it, and the deletion has to come last.
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Engine *engine = fixture.engine();
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        QCOMPARE(ProcessorFixture::exchangeTexts(client, SetUserAdminRoleRequest(13, 1, true)),
                 QStringList {SetUserAdminRoleResponse(13, ResponseError()).toString()});
        QVERIFY(storedUser(engine, 1).isAdmin());
        QCOMPARE(ProcessorFixture::exchangeTexts(client, SetUserStatusRequest(14, 1, UserStatus::Suspended)),
                 QStringList {SetUserStatusResponse(14, ResponseError()).toString()});
        QCOMPARE(storedUser(engine, 1).status(), UserStatus(UserStatus::Suspended));
        QCOMPARE(ProcessorFixture::exchangeTexts(
                     client, SetUserPictureRequest(15, 1, QByteArray("picture"), UserPictureProperties())),
                 QStringList {SetUserPictureResponse(15, ResponseError()).toString()});
        QCOMPARE(engine->userPictureEngine()->findUserPictureByUserId(1).imageData(), QByteArray("picture"));

        client_server_protocol_impl::UserThumbnailMap thumbnails;
        thumbnails.insert(1, engine->userPictureEngine()->userThumbnailByUserId(1));
        // Id 9 has no user but still gets an entry, with empty data. The request names it twice,
        // and the map holds it once.
        thumbnails.insert(9, QByteArray());
        const auto response =
            theReply<UserThumbnailsResponse>(ProcessorFixture::exchange(client, UserThumbnailsRequest(16, {9, 1, 9})));
        QVERIFY(response);
        QCOMPARE(response->userThumbnails(), thumbnails);

        engine_test::EventRecorder &events = fixture.sessions().engineEvents();
        // Drops the events of the earlier steps, so that index 0 below is the first event caused
        // by the deletion.
        events.clear();
        // Empty image data means deletion: afterwards the engine reports the time -1 for the user,
        // and the event is the one for a deleted picture, not for a changed one.
        QCOMPARE(ProcessorFixture::exchangeTexts(client,
                                                 SetUserPictureRequest(17, 1, QByteArray(), UserPictureProperties())),
                 QStringList {SetUserPictureResponse(17, ResponseError()).toString()});
        QCOMPARE(engine->userPictureEngine()->userPictureLastModifiedUtcMillisByUserId(1), qint64(-1));
        QVERIFY(events.as<UserPictureDeletedEngineEvent>(0));
    }

    void importUsers()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Engine *engine = fixture.engine();
        skipFixtureUserIds(engine);
        fixture.sessions().addRoom(100, {1});
        fixture.sessions().addRoom(101, {1});
        fixture.sessions().addRoom(102, {1});
        {
            const Room room = engine->roomEngine()->findRoomByRoomId(102);
            // Makes room 102 private while keeping its other data. The import treats private rooms
            // differently when it hands out moderator rights, and this room is there to show it.
            engine->roomEngine()->updateRoom(Room(102, RoomType::Private, room.roomName(), room.properties(),
                                                  room.createdUtcMillis(), room.lastModifiedUtcMillis() + 1));
        }
        // The capital letter matters: the import turns names into lower case, so its entry "Bob"
        // becomes "bob" and does not clash with this user.
        engine->userEngine()->createUser(storage_test::makeUser(3, QStringLiteral("Bob")));
        // Two sessions of a user that exists before, and the asking administrator's.
        LoopbackProtocolClient *first = fixture.logIn(1);
        LoopbackProtocolClient *second = fixture.logIn(1);
        LoopbackProtocolClient *admin = fixture.logIn(2);
        QVERIFY(first && second && admin);
        // Events go only to clients that told their protocol version.
        for (LoopbackProtocolClient *client : {first, second, admin})
            QVERIFY(theReply<HandshakeResponse>(
                ProcessorFixture::exchange(client, HandshakeRequest(1, MaxProtocolVersion, HostPort()))));
        // The set-up's own announcements go out first.
        for (DataSyncRequiredEventSender *sender : fixture.server()->findChildren<DataSyncRequiredEventSender *>())
            sender->onService();
        // Reads away what the senders have just put out. Sender first, reading second: otherwise a
        // sync event from the set-up could be counted as one caused by the import.
        for (LoopbackProtocolClient *client : {first, second, admin})
            ProcessorFixture::untilMarker(client);

        UserProperties properties;
        properties.setJobTitle(QStringLiteral("Imported"));
        // The first room list is for plain membership, the second for moderators. Names are
        // trimmed and lowered: "  ALICE " becomes "alice", so the second entry is a duplicate, and
        // "U1" meets the fixture's "u1"; both are ignored. The blank name is refused, while the
        // blank password still creates carol. Unknown rooms 998 and 999 and the repeated ids 100
        // and 101 must not stop the rest of the import.
        const UserToImportList entries {
            UserToImport(QStringLiteral("  ALICE "), QStringLiteral("  Se cret1  "), UserStatus::Active, true,
                         properties, {100, 101, 102, 999, 100}, {101, 102, 101, 998}),
            UserToImport(QStringLiteral("alice"), QStringLiteral("other"), UserStatus::Active, false, UserProperties(),
                         {}, {}),
            UserToImport(QStringLiteral("Bob"), QStringLiteral("bobs-pass"), UserStatus::Suspended, false,
                         UserProperties(), {102}, {}),
            UserToImport(QStringLiteral("U1"), QStringLiteral("u1-pass"), UserStatus::Active, false, UserProperties(),
                         {}, {}),
            UserToImport(QStringLiteral("carol"), QStringLiteral("   "), UserStatus::Active, false, UserProperties(),
                         {}, {}),
            UserToImport(QStringLiteral("  "), QStringLiteral("x"), UserStatus::Active, false, UserProperties(), {},
                         {}),
        };
        engine_test::EventRecorder &events = fixture.sessions().engineEvents();
        events.clear();
        test_support::LogCapture log;
        const QList<Message> replies = awaitReply<ImportUsersResponse>(admin, ImportUsersRequest(18, entries));
        QCOMPARE(repliesOf<ImportUsersResponse>(replies).size(), 1);
        QCOMPARE(repliesOf<ImportUsersResponse>(replies).first()->toString(),
                 ImportUsersResponse(18, ResponseError()).toString());
        // One per session of a user that existed before, none for the new users.
        QCOMPARE(repliesOf<DataSyncRequiredEvent>(replies).size(), 1);
        // User 1 is logged in twice, and each session has to get its own single event.
        for (LoopbackProtocolClient *client : {first, second})
            QCOMPARE(repliesOf<DataSyncRequiredEvent>(ProcessorFixture::untilMarker(client)).size(), 1);
        // The import raises no engine event for the users it creates; the sync event is what tells
        // the clients to fetch the new state.
        QCOMPARE(events.texts(), QStringList());

        UserEngine *users = engine->userEngine();
        const User alice = users->findUserByUserName(QStringLiteral("alice"));
        const User bob = users->findUserByUserName(QStringLiteral("bob"));
        const User carol = users->findUserByUserName(QStringLiteral("carol"));
        QVERIFY(!alice.isNull() && !bob.isNull() && !carol.isNull());
        // The fixture's two, "Bob", and the imported alice, bob and carol make six. The duplicate,
        // the existing "u1" and the blank name add nobody.
        QCOMPARE(users->selectAllUsers().size(), 6);
        // The administrator role and the job title show that the first alice entry won, because
        // the ignored second one has neither.
        QCOMPARE(alice.toString(), User(alice.userId(), QStringLiteral("alice"), QString(), UserStatus::Active, true,
                                        properties, alice.createdUtcMillis(), alice.createdUtcMillis())
                                       .toString());
        QCOMPARE(bob.status(), UserStatus(UserStatus::Suspended));
        QVERIFY(!users->findUserByUserName(QStringLiteral("Bob")).isNull());
        // Trimmed, case kept.
        QVERIFY(PasswordHash::verify(QStringLiteral("Se cret1"), alice.passwordHash()));
        // Trimming removes only the outer spaces. The inner one stays, although createUser refuses
        // a password with a space, so the import does not hold passwords to that rule.
        QVERIFY(!PasswordHash::verify(QStringLiteral("se cret1"), alice.passwordHash()));
        QVERIFY(PasswordHash::verify(QStringLiteral("bobs-pass"), bob.passwordHash()));
        // An empty password opens nothing.
        QVERIFY(!carol.passwordHash().isEmpty());
        // Tries the ways an empty password could be entered: as nothing, as the blanks from the
        // import entry, and as the normal form of an empty text.
        for (const QString &candidate : {QString(), QStringLiteral("   "), User::passwordHashFromPassword(QString())})
            QVERIFY(!PasswordHash::verify(candidate, carol.passwordHash()));
        QVERIFY(users->findUserByUserName(QStringLiteral("u1")).passwordHash() != QString());
        // An ignored entry must not change the existing user: the password given for "U1" does not
        // open u1.
        QVERIFY(!PasswordHash::verify(QStringLiteral("u1-pass"),
                                      users->findUserByUserName(QStringLiteral("u1")).passwordHash()));

        // One moderator relation for the public room in both lists; the
        // private room only as a plain member; no auto-added rooms.
        UserToRoomRelationEngine *relations = engine->userToRoomRelationEngine();
        // Room 102 is missing although alice has it in both lists: the moderator entry is refused
        // for a private room, and the plain entry does not make up for it. Room 101 is in both
        // lists too, and there the moderator relation wins.
        QCOMPARE(relations->roomIdsByUserId(alice.userId()).vector(), (QVector<qint64> {100, 101}));
        QVERIFY(relations->findUserToRoomRelationByUserIdAndRoomId(alice.userId(), 101).properties().isModerator());
        QVERIFY(!relations->findUserToRoomRelationByUserIdAndRoomId(alice.userId(), 100).properties().isModerator());
        // Bob lists the private room for plain membership only, and that is accepted.
        QCOMPARE(relations->roomIdsByUserId(bob.userId()).vector(), (QVector<qint64> {102}));
        // Carol names no room and gets none. In createUser a new user joins a room made by the
        // same addRoom(), so an import differs here on purpose of the request.
        QVERIFY(relations->roomIdsByUserId(carol.userId()).isEmpty());

        // Counts only critical records of the default category that come from a function with
        // doImport in its name, so the same words logged elsewhere do not count. Each comparison
        // adds 0 or 1.
        const auto critical = [&log](const QString &text) {
            int count = 0;
            for (const test_support::CapturedLog &record : log.matching(text))
                count += record.type == QtCriticalMsg && record.category == QLatin1String("default")
                         && record.function.contains(QLatin1String("doImport"));
            return count;
        };
        // Each problem is to be logged exactly once. Alice is reported for her second entry only,
        // and room 102 once, although it stands in both of her lists.
        QCOMPARE(critical(QStringLiteral("The user alice already exists. Ignored.")), 1);
        QCOMPARE(critical(QStringLiteral("The user u1 already exists. Ignored.")), 1);
        QCOMPARE(critical(QStringLiteral("The userName required")), 1);
        QCOMPARE(critical(QStringLiteral("Public room expected")), 1);
        QCOMPARE(critical(QStringLiteral("No such Room: 998")), 1);
        QCOMPARE(critical(QStringLiteral("No such Room: 999")), 1);
        // The password "other" belongs to the ignored second alice, so the rule covers entries
        // that are refused as well as those that are stored.
        verifyNoSecretLogged(log, {QStringLiteral("Se cret1"), QStringLiteral("bobs-pass"), QStringLiteral("other"),
                                   alice.passwordHash(), bob.passwordHash(), carol.passwordHash()});
    }
};

// The generated moc file is included after the class because Q_OBJECT is used in a source file:
// the code moc writes needs the full class definition in the same translation unit.
TOLVAR_TEST_CLASS(UserAccountHandlersTest)
#include "tst_user_account_handlers.moc"
