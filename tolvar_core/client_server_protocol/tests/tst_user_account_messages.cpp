/*
 * Tests the wire form, the text form and the logging of the user account requests and responses.
 * Qt Test runs a slot ending in _data first and then calls the slot of the same name once per row,
 * so the columns added there and the QFETCH names must agree. Element lists written by hand with
 * Elements are read through fromArgs, or wrapped by payload() and read through
 * createFromByteArray. A LogCapture lives inside a single test, so its log counts do not carry
 * over to the next. The password tests search texts and logs for fixed sentinel strings.
 */
#include "client_server_protocol/create_user_request.h"
#include "client_server_protocol/create_user_response.h"
#include "client_server_protocol/force_user_to_change_its_password_request.h"
#include "client_server_protocol/force_user_to_change_its_password_response.h"
#include "client_server_protocol/impl/user_to_import_serializer.h"
#include "client_server_protocol/set_user_admin_role_request.h"
#include "client_server_protocol/set_user_name_request.h"
#include "client_server_protocol/set_user_name_response.h"
#include "client_server_protocol/set_user_password_request.h"
#include "client_server_protocol/set_user_password_response.h"
#include "client_server_protocol/set_user_picture_request.h"
#include "client_server_protocol/set_user_profile_fields_request.h"
#include "client_server_protocol/set_user_status_request.h"
#include "element_rows.h"
#include "entity_samples.h"
#include "message_rows.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace samples = protocol_samples;

namespace {

// Text of a ResponseError without an error, label included, ready to be joined into expected
// response texts.
const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// Both sentinels are 18 characters long, which is where length()=18 in the password rows comes
// from; a sentinel of another length needs those texts changed. Two different values let one
// request carry a current and a new password at once.
const QByteArray PasswordSentinel = QByteArrayLiteral("Pw-SENTINEL-41c9e2");
const QByteArray OtherPasswordSentinel = QByteArrayLiteral("Pw-SENTINEL-b07d55");

// Message fields take QString while leakIn searches for bytes, so the constants stay bytes and are
// converted here.
QString sentinel(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Picks the message class by type number from this list, reads args with its fromArgs and returns
// the text of the result. A refused list comes back as the class name with [Null], which lets the
// reading rows compare plain strings. A class tested by number needs an entry here.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        CreateUserRequest, CreateUserResponse, SetUserNameRequest, SetUserNameResponse, SetUserPasswordRequest,
        SetUserPasswordResponse, SetUserProfileFieldsRequest, SetUserProfileFieldsResponse, SetUserAdminRoleRequest,
        SetUserAdminRoleResponse, SetUserPictureRequest, SetUserPictureResponse, SetUserStatusRequest,
        SetUserStatusResponse, ForceUserToChangeItsPasswordRequest, ForceUserToChangeItsPasswordResponse>(type, args);
}

} // namespace

class UserAccountMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // Rows pair a named golden payload with the text its message must give. Passwords and picture
    // data are shown by length or size, so a toString that starts printing the value fails here.
    void goldenPayloads_data()
    {
        protocol_test::addGoldenColumns();
        const auto golden = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(protocol_golden::userAccountGoldenPayloads(), name, text);
        };
        // The sample's argument is the password hash. It is empty because a created user is sent
        // without one, as createdUserGoesWithoutItsHash checks.
        const QString user = samples::user(QString()).toString();
        golden("create_user_request", "CreateUserRequest[m_userName=ines.k, m_password.length()=6]");
        golden("create_user_response",
               "CreateUserResponse[requestId()=51, " + NoError + ", m_createdUser=" + user + "]");
        // A refusal carries a null user, yet the response itself is not null: its request id and
        // error still print.
        golden("create_user_response_error",
               "CreateUserResponse[requestId()=51, error()=ResponseError[m_errorCode.name()=CommonError, "
               "m_errorText=The user name is taken], m_createdUser=User[Null]]");
        golden("set_user_name_request", "SetUserNameRequest[m_userId=41, m_userName=ines.kowalska]");
        golden("set_user_name_response", "SetUserNameResponse[requestId()=52, " + NoError + ", m_userId=41]");
        // The lengths differ, 6 and 10, so swapping the two passwords while reading would show in
        // the text.
        golden("set_user_password_request",
               "SetUserPasswordRequest[m_userId=41, m_currentPassword.length()=6, m_newPassword.length()=10]");
        golden("set_user_password_response",
               "SetUserPasswordResponse[requestId()=53, error()=ResponseError[m_errorCode.name()=ClientError, "
               "m_errorText=Wrong current password], m_userId=41]");
        golden("set_user_profile_fields_request", "SetUserProfileFieldsRequest[m_userId=41, m_userProfileFields="
                                                      + samples::user(QString()).properties().toString() + "]");
        golden("set_user_profile_fields_response", "SetUserProfileFieldsResponse[requestId()=54, " + NoError + "]");
        golden("set_user_admin_role_request", "SetUserAdminRoleRequest[m_userId=41, m_isAdmin=true]");
        golden("set_user_admin_role_response",
               "SetUserAdminRoleResponse[requestId()=55, error()=ResponseError[m_errorCode.name()=CommonError, "
               "m_errorText=Access denied]]");
        golden("set_user_picture_request", "SetUserPictureRequest[m_userId=41, m_userPictureData.size()=8, "
                                           "m_userPictureProperties="
                                               + UserPictureProperties().toString() + "]");
        golden("set_user_picture_response", "SetUserPictureResponse[requestId()=56, " + NoError + "]");
        golden("set_user_status_request", "SetUserStatusRequest[m_userId=41, m_userStatus.name()=Suspended]");
        golden("set_user_status_response", "SetUserStatusResponse[requestId()=57, " + NoError + "]");
        golden("force_user_to_change_its_password_request", "ForceUserToChangeItsPasswordRequest[m_userId=41]");
        golden("force_user_to_change_its_password_response",
               "ForceUserToChangeItsPasswordResponse[requestId()=58, " + NoError
                   + ", m_userId=41, m_newTemporaryPassword.length()=32]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // A row holds a type number, the raw elements, the expected text and the log lines that
    // reading must leave, where an empty list means silence. Element types are matched strictly:
    // another integer width, or a String in place of bytes, gives the null message and a Wrong
    // args line instead of a conversion.
    void reading_data()
    {
        protocol_test::addReadingColumns();
        // Request id 12 and user id 41 open most request rows; these extend copies made with
        // Elements(head), so head itself stays unchanged.
        const Elements head = Elements().int32(12).int64(41);
        // An unknown status is kept blocked, and the request stands.
        QTest::newRow("178 status 5") << 178 << QByteArray(Elements(head).int8(5))
                                      << "SetUserStatusRequest[m_userId=41, m_userStatus.name()=Suspended]"
                                      << QStringList {"Unexpected intValue: 5"};
        // The status travels as Int8. What fails here is the Int32 type, not the value 1; in the
        // row above the type is right and the value is unknown.
        const QByteArray int32Status = Elements(head).int32(1);
        QTest::newRow("178 status as Int32") << 178 << int32Status << "SetUserStatusRequest[Null]"
                                             << QStringList {protocol_test::wrongArgs(int32Status)};
        // Bytes that cannot be decoded fall back to default properties without a log line, since
        // the element does have the bytes type. The String in the next row does not, and there the
        // whole request is refused.
        QTest::newRow("172 bytes that are no property blob")
            << 172 << QByteArray(Elements(head).bytes(QByteArray::fromHex("ffff")))
            << "SetUserProfileFieldsRequest[m_userId=41, m_userProfileFields=" + UserProperties().toString() + "]"
            << QStringList();
        const QByteArray stringProfile = Elements(head).string(QStringLiteral("Ines"));
        QTest::newRow("172 profile as String") << 172 << stringProfile << "SetUserProfileFieldsRequest[Null]"
                                               << QStringList {protocol_test::wrongArgs(stringProfile)};
        // The three elements are the request id, the user id and the picture data. The fourth, the
        // picture properties, is absent, and the request is refused rather than completed with
        // defaults.
        const QByteArray threePicture = Elements(head).bytes(QByteArray::fromHex("89504e47"));
        QTest::newRow("176 three elements") << 176 << threePicture << "SetUserPictureRequest[Null]"
                                            << QStringList {protocol_test::wrongArgs(threePicture)};
        // Empty byte arrays are valid in both picture fields: the elements are present, so the
        // request is not null and its data size is 0.
        QTest::newRow("176 empty picture data removes the picture")
            << 176 << QByteArray(Elements(head).bytes(QByteArray()).bytes(QByteArray()))
            << "SetUserPictureRequest[m_userId=41, m_userPictureData.size()=0, m_userPictureProperties="
                   + UserPictureProperties().toString() + "]"
            << QStringList();
        // An Int8 of 1 is not taken for true; the flag must be a boolean element.
        const QByteArray int8Admin = Elements(head).int8(1);
        QTest::newRow("174 admin flag as Int8")
            << 174 << int8Admin << "SetUserAdminRoleRequest[Null]" << QStringList {protocol_test::wrongArgs(int8Admin)};
        // The list ends after the user id, so there is no name at index 2.
        const QByteArray noName = Elements(head);
        QTest::newRow("105 without a name")
            << 105 << noName << "SetUserNameRequest[Null]" << QStringList {protocol_test::wrongArgs(noName)};
        // User ids are Int64 on the wire, so 41 sent as Int32 is refused although the value would
        // fit.
        const QByteArray int32User = Elements().int32(12).int32(41);
        QTest::newRow("304 user as Int32") << 304 << int32User << "ForceUserToChangeItsPasswordRequest[Null]"
                                           << QStringList {protocol_test::wrongArgs(int32User)};
        QTest::newRow("304 trailing elements are ignored")
            << 304 << QByteArray(Elements(head).string(QStringLiteral("more")))
            << "ForceUserToChangeItsPasswordRequest[m_userId=41]" << QStringList();
        // The bytes at index 2 hold a list of a single Int64, so the user reader finds no string
        // at index 1 and logs that first. The response then logs its own whole list, which fixes
        // the inner to outer order of the two lines.
        const QByteArray badUser = Elements().int32(12).bytes(QByteArray()).bytes(Elements().int64(41));
        QTest::newRow("91 user bytes that do not read")
            << 91 << badUser << "CreateUserResponse[Null]"
            << QStringList {"Cannot read QString by index 1", protocol_test::wrongArgs(badUser)};
        // Used by two rows: request id 12 and empty error bytes, with the user id at index 2
        // missing.
        const QByteArray noUserId = Elements().int32(12).bytes(QByteArray());
        QTest::newRow("106 without the user id")
            << 106 << noUserId << "SetUserNameResponse[Null]" << QStringList {protocol_test::wrongArgs(noUserId)};
        QTest::newRow("108 without the user id")
            << 108 << noUserId << "SetUserPasswordResponse[Null]" << QStringList {protocol_test::wrongArgs(noUserId)};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    // Builds a response from a user that does have a hash and checks that toArgs drops it, then
    // covers a refusal that has no user.
    void createdUserGoesWithoutItsHash()
    {
        const QByteArray hashSentinel = QByteArrayLiteral("hash-SENTINEL-5d1f");
        const CreateUserResponse response(5, ResponseError(), samples::user(sentinel(hashSentinel)));
        QByteArray userBytes;
        // Index 2 comes after the request id and the error.
        QVERIFY(response.toArgs().getByteArray(2, &userBytes));
        // Equal to the form of the same sample user with an empty hash, so dropping the hash
        // changes nothing else in the user.
        QCOMPARE(userBytes, samples::userForm(samples::user(QString())));
        QString hash;
        // Inside the user's own list the hash is at index 2 as well. Its element stays, as an
        // empty string, instead of being left out.
        QVERIFY(protocol_test::args(userBytes).getString(2, &hash));
        QCOMPARE(hash, QString());
        // leakIn gives an empty string when the secret is not found; otherwise its text becomes
        // the failure message.
        QString leak = protocol_test::leakIn(response.toString(), hashSentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));

        // With an error and a null user: empty user bytes, read back with the error.
        const ResponseError error(QStringLiteral("The user name is taken"));
        const CreateUserResponse refused(5, error, User());
        QVERIFY(refused.toArgs().getByteArray(2, &userBytes));
        QCOMPARE(userBytes, QByteArray());
        const CreateUserResponse read = CreateUserResponse::fromArgs(refused.toArgs());
        QVERIFY(!read.isNull());
        QCOMPARE(read.error(), error);
        QVERIFY(read.createdUser().isNull());
        QCOMPARE(read.toString(), refused.toString());
    }

    // Covers the requests whose error answer is just a request id and an error. The source column
    // names the request's .cpp, because the response's fromArgs logs from there.
    void errorOnlyResponses_data()
    {
        QTest::addColumn<int>("requestType");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("source");
        // The negative request id shows that the id is echoed as a signed 32-bit value.
        const Elements head = Elements().int32(-7).int64(41);
        QTest::newRow("173") << 172 << 173 << QByteArray(Elements(head).bytes(QByteArray()))
                             << "set_user_profile_fields_request.cpp";
        QTest::newRow("175") << 174 << 175 << QByteArray(Elements(head).boolean(false))
                             << "set_user_admin_role_request.cpp";
        QTest::newRow("177") << 176 << 177 << QByteArray(Elements(head).bytes(QByteArray()).bytes(QByteArray()))
                             << "set_user_picture_request.cpp";
        QTest::newRow("179") << 178 << 179 << QByteArray(Elements(head).int8(0)) << "set_user_status_request.cpp";
    }
    // Reads a request from bytes, lets createErrorResponse build the answer, compares its elements
    // and reads it back. After that, a list cut off behind the request id must give the null
    // response and one log line.
    void errorOnlyResponses()
    {
        QFETCH(int, requestType);
        QFETCH(int, responseType);
        QFETCH(QByteArray, request);
        QFETCH(QString, source);
        const ResponseError error(ResponseErrorCode::ServerError, QStringLiteral("Storage is read-only"));
        const std::unique_ptr<NetworkMessage> received(
            NetworkMessage::createFromByteArray(protocol_test::payload(quint16(requestType), request)));
        // isRequest() has to hold before the static_cast to Request below, which checks nothing at
        // run time.
        QVERIFY(received && received->isRequest());
        const QSharedPointer<NetworkMessage> response =
            NetworkMessage::createErrorResponse(static_cast<const Request &>(*received), error);
        QVERIFY(response);
        const QByteArray expected = Elements().int32(-7).bytes(error.toByteArray());
        QCOMPARE(response->toArgs().toByteArray(), expected);
        QCOMPARE(response->toArgs().count(), 2);

        // Starts after the response is built, so the zero count below covers the reading alone.
        test_support::LogCapture capture;
        const std::unique_ptr<NetworkMessage> read(
            NetworkMessage::createFromByteArray(protocol_test::payload(quint16(responseType), expected)));
        QVERIFY(read);
        QCOMPARE(read->toString(), response->toString());
        QCOMPARE(static_cast<const Response &>(*read).error(), error);
        QCOMPARE(capture.records().size(), 0);

        const QString name = NetworkMessageType::fromInt16Value(qint16(responseType)).name();
        // The error element is missing, so the response is refused. The capture was empty up to
        // here, so its single line comes from this reading.
        QCOMPARE(textOf(responseType, Elements().int32(-7).list()), name + QStringLiteral("[Null]"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:-7]\"")});
        // The file is the request's source while the function is the response's fromArgs, so both
        // are checked to pin down the origin of the line.
        QVERIFY2(protocol_test::loggedFrom(capture.records().first(), source),
                 qPrintable(capture.records().first().file));
        QVERIFY(capture.records().first().function.contains(name + QStringLiteral("::fromArgs")));
    }

    // The other four responses are built only by their handlers.
    void noErrorResponseForTheOtherRequests()
    {
        const ResponseError error(QStringLiteral("Access denied"));
        // createErrorResponse returns null for these types, so a caller must test the pointer
        // before using it.
        QVERIFY(!NetworkMessage::createErrorResponse(CreateUserRequest(), error));
        QVERIFY(!NetworkMessage::createErrorResponse(SetUserNameRequest(), error));
        QVERIFY(!NetworkMessage::createErrorResponse(SetUserPasswordRequest(), error));
        QVERIFY(!NetworkMessage::createErrorResponse(ForceUserToChangeItsPasswordRequest(), error));
        QCOMPARE(SetUserStatusRequest().userStatus(), UserStatus(UserStatus::Active));
    }

    // Each row has a whole list that reads and a broken one that is refused for a mistyped or
    // missing element. The broken list still contains a sentinel, so a log line that printed the
    // arguments would expose it.
    void passwordsNeverShow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("whole");
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        const QString password = sentinel(PasswordSentinel);
        const QString other = sentinel(OtherPasswordSentinel);
        // The broken list sends the name as bytes and leaves the password well formed, so the
        // failure comes from a field other than the secret.
        QTest::newRow("90") << 90 << QByteArray(Elements().int32(5).string("anna").string(password))
                            << QByteArray(Elements().int32(5).bytes("anna").string(password))
                            << "CreateUserRequest[m_userName=anna, m_password.length()=18]"
                            << "create_user_request.cpp";
        // Here the new password itself is mistyped, as bytes, while the current one is a proper
        // string; neither may reach the log.
        QTest::newRow("107") << 107 << QByteArray(Elements().int32(5).int64(41).string(password).string(other))
                             << QByteArray(Elements().int32(5).int64(41).string(password).bytes(other.toUtf8()))
                             << "SetUserPasswordRequest[m_userId=41, m_currentPassword.length()=18, "
                                "m_newPassword.length()=18]"
                             << "set_user_password_request.cpp";
        // An administrator sets a password without the current one.
        QTest::newRow("107 empty current")
            << 107 << QByteArray(Elements().int32(5).int64(41).string(QString()).string(other))
            << QByteArray(Elements().int32(5).int32(41).string(QString()).string(other))
            << "SetUserPasswordRequest[m_userId=41, m_currentPassword.length()=0, "
               "m_newPassword.length()=18]"
            << "set_user_password_request.cpp";
        // The empty bytes are the error element. The broken list leaves out the user id, which
        // moves the password to index 2, where an Int64 is expected.
        QTest::newRow("305") << 305 << QByteArray(Elements().int32(5).bytes(QByteArray()).int64(41).string(password))
                             << QByteArray(Elements().int32(5).bytes(QByteArray()).string(password))
                             << "ForceUserToChangeItsPasswordResponse[requestId()=5, " + NoError
                                    + ", m_userId=41, m_newTemporaryPassword.length()=18]"
                             << "force_user_to_change_its_password_response.cpp";
    }
    // The whole list must give the expected text, the same bytes again and a clone with the same
    // text. The broken list then goes through createFromByteArray and through fromArgs alone, and
    // the captured log is searched after both.
    void passwordsNeverShow()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, whole);
        QFETCH(QByteArray, broken);
        QFETCH(QString, text);
        QFETCH(QString, source);
        test_support::LogCapture capture;
        const QByteArray payload = protocol_test::payload(quint16(type), whole);
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        QVERIFY(message);
        QCOMPARE(message->toString(), text);
        // Passwords are kept out of the texts, not off the wire: serializing must give back
        // exactly the bytes that were read.
        QCOMPARE(message->toByteArray(), payload);
        const std::unique_ptr<NetworkMessage> copy(message->clone());
        QCOMPARE(copy->toString(), text);
        QCOMPARE(capture.records().size(), 0);
        for (const QByteArray &secret : {PasswordSentinel, OtherPasswordSentinel}) {
            const QString leak = protocol_test::leakIn(message->toString() + copy->toString(), secret);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
        }

        QCOMPARE(NetworkMessage::createFromByteArray(protocol_test::payload(quint16(type), broken)), nullptr);
        const QString name = NetworkMessageType::fromInt16Value(qint16(type)).name();
        // Unlike the wrongArgs lines of the reading rows, the first line has no argument list
        // after the colon, since that would print the passwords. Compare before the textOf call
        // below, which reads the broken list again and may add to the capture.
        QCOMPARE(capture.messages(), (QStringList {QStringLiteral("Wrong args:"),
                                                   QStringLiteral("Cannot create %1 from QByteArray").arg(name)}));
        QVERIFY2(protocol_test::loggedFrom(capture.records().first(), source),
                 qPrintable(capture.records().first().file));
        QCOMPARE(textOf(type, protocol_test::args(broken)), name + QStringLiteral("[Null]"));
        // Comes last so that the log of both failed readings is searched.
        for (const QByteArray &secret : {PasswordSentinel, OtherPasswordSentinel}) {
            QString leak = protocol_test::leakIn(capture, secret);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
        }
    }

    // Import lists have no text at all, and their readers never log.
    void importPasswordsNeverShow()
    {
        test_support::LogCapture capture;
        using client_server_protocol_impl::UserToImport;
        using client_server_protocol_impl::UserToImportSerializer;
        const client_server_protocol_impl::UserToImportList users {
            UserToImport(QStringLiteral("anna"), sentinel(PasswordSentinel), UserStatus::Active, false,
                         UserProperties(), {7}, {}),
            UserToImport(QStringLiteral("piet"), sentinel(OtherPasswordSentinel), UserStatus::Active, true,
                         UserProperties(), {}, {7})};
        const QByteArray bytes = UserToImportSerializer::toByteArray(users);
        client_server_protocol_impl::UserToImportList read;
        QVERIFY(UserToImportSerializer::fromByteArray(bytes, &read));
        QCOMPARE(read.at(1).password(), sentinel(OtherPasswordSentinel));
        // Cut inside the second record, and with the second password's element mistyped.
        QVERIFY(!UserToImportSerializer::fromByteArray(bytes.left(bytes.size() - 3), &read));
        // The first record is a good one, so reading gets as far as the second, whose password is
        // a bytes element where a string belongs.
        ArgList mistyped;
        mistyped.appendByteArray(users.at(0).toByteArray());
        mistyped.appendByteArray(
            Elements().string(QStringLiteral("piet")).bytes(OtherPasswordSentinel).int8(0).boolean(true));
        QVERIFY(!UserToImportSerializer::fromByteArray(mistyped.toByteArray(), &read));
        // The list still has the size of the good read: a failed read neither empties the output
        // nor cuts it down to the records read so far.
        QCOMPARE(read.size(), 2);
        QCOMPARE(capture.records().size(), 0);
    }
};

// The .moc include after this is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled into that same file.
TOLVAR_TEST_CLASS(UserAccountMessagesTest)
#include "tst_user_account_messages.moc"
