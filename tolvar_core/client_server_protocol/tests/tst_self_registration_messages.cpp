/*
 * Checks the messages for self-registration, email verification and user import: their text, their
 * reading from good and bad argument lists, and what they write back. Rows from the _data slots
 * feed the slots of the same name, with textOf choosing the message class by type number for the
 * reading, secret and error-only checks. Beyond the plain form, the tests pin how unknown error
 * values are converted and that secret values appear neither in a message's text nor in the log.
 * Slots that look at log output create a LogCapture before the calls they observe, because the
 * expected lines are part of the result.
 */
#include "client_server_protocol/check_email_address_verification_code_request.h"
#include "client_server_protocol/check_email_address_verification_code_response.h"
#include "client_server_protocol/import_users_request.h"
#include "client_server_protocol/import_users_response.h"
#include "client_server_protocol/is_user_name_available_request.h"
#include "client_server_protocol/is_user_name_available_response.h"
#include "client_server_protocol/send_email_address_verification_code_request.h"
#include "client_server_protocol/send_email_address_verification_code_response.h"
#include "client_server_protocol/set_user_self_registration_options_request.h"
#include "client_server_protocol/set_user_self_registration_options_response.h"
#include "client_server_protocol/user_self_registration_options_changed_event.h"
#include "client_server_protocol/user_self_registration_options_request.h"
#include "client_server_protocol/user_self_registration_options_response.h"
#include "client_server_protocol/user_self_registration_request.h"
#include "client_server_protocol/user_self_registration_requirements_request.h"
#include "client_server_protocol/user_self_registration_requirements_response.h"
#include "client_server_protocol/user_self_registration_response.h"
#include "element_rows.h"
#include "message_rows.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace golden = protocol_golden;

namespace {

// The "error()=" label is part of this constant, so the rows below put only a comma and a space
// before it.
const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        IsUserNameAvailableRequest, IsUserNameAvailableResponse, UserSelfRegistrationRequirementsRequest,
        UserSelfRegistrationRequirementsResponse, SendEmailAddressVerificationCodeRequest,
        SendEmailAddressVerificationCodeResponse, CheckEmailAddressVerificationCodeRequest,
        CheckEmailAddressVerificationCodeResponse, UserSelfRegistrationRequest, UserSelfRegistrationResponse,
        UserSelfRegistrationOptionsRequest, UserSelfRegistrationOptionsResponse, SetUserSelfRegistrationOptionsRequest,
        SetUserSelfRegistrationOptionsResponse, UserSelfRegistrationOptionsChangedEvent, ImportUsersRequest,
        ImportUsersResponse>(type, args);
}

QString optionsText(bool enabled, bool verified)
{
    // The text comes from the options class itself, read from a two-flag form. The rows using it
    // therefore check how a message embeds its options, and follow along if the options' own
    // format changes.
    return UserSelfRegistrationOptions::fromByteArray(golden::flagsForm({enabled, verified})).toString();
}

} // namespace

class SelfRegistrationMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        // Qt Test needs the columns defined before the first row is added, so this call has to
        // stay ahead of every add().
        protocol_test::addGoldenColumns();
        const auto add = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(golden::selfRegistrationGoldenPayloads(), name, text);
        };
        add("is_user_name_available_request", "IsUserNameAvailableRequest[m_userName=new.user]");
        add("is_user_name_available_response",
            "IsUserNameAvailableResponse[requestId()=131, " + NoError + ", m_isUserNameAvailable=true]");
        add("user_self_registration_options_request", "UserSelfRegistrationOptionsRequest[requestId()=132]");
        add("user_self_registration_options_response",
            "UserSelfRegistrationOptionsResponse[requestId()=132, " + NoError
                + ", m_userSelfRegistrationOptions=" + optionsText(true, true) + "]");
        add("set_user_self_registration_options_request", "SetUserSelfRegistrationOptionsRequest[requestId()=133, "
                                                          "m_userSelfRegistrationOptions="
                                                              + optionsText(true, false) + "]");
        add("set_user_self_registration_options_response", "SetUserSelfRegistrationOptionsResponse[requestId()=133, "
                                                           "error()=ResponseError[m_errorCode.name()=CommonError, "
                                                           "m_errorText=Access denied]]");
        add("user_self_registration_options_changed_event",
            "UserSelfRegistrationOptionsChangedEvent[m_userSelfRegistrationOptions=" + optionsText(true, false) + "]");
        add("user_self_registration_requirements_request", "UserSelfRegistrationRequirementsRequest[requestId()=134]");
        add("user_self_registration_requirements_response",
            "UserSelfRegistrationRequirementsResponse[requestId()=134, m_isUserSelfRegistrationEnabled=true, "
            "m_isEmailVerificationRequired=false]");
        // The password appears as its length alone, here 11; secretsNeverShow checks the same rule
        // with a searchable value.
        add("user_self_registration_request", "UserSelfRegistrationRequest[requestId()=135, m_userName=new.user, "
                                              "m_password.size()=11, m_emailAddress=new@example.org]");
        add("user_self_registration_response",
            "UserSelfRegistrationResponse[requestId()=135, m_userSelfRegistrationError.name()=InvalidPassword]");
        add("send_email_address_verification_code_request", "SendEmailAddressVerificationCodeRequest[requestId()=136, "
                                                            "m_userName=new.user, m_emailAddress=new@example.org]");
        add("send_email_address_verification_code_response",
            "SendEmailAddressVerificationCodeResponse[requestId()=136, m_sendEmailAddressVerificationCodeError.name()="
            "EmailSendingError, m_errorString=SmtpClient::ErrorCode: 4]");
        // The text stops at the user name and email address. The request's last string is left out
        // of it, and row 354 of secretsNeverShow puts the searched value in that place.
        add("check_email_address_verification_code_request", "CheckEmailAddressVerificationCodeRequest[requestId()=137,"
                                                             " m_userName=new.user, m_emailAddress=new@example.org]");
        add("check_email_address_verification_code_response",
            "CheckEmailAddressVerificationCodeResponse[requestId()=137, m_isVerificationCodeValid=false]");
        // Imported users are shown as a count, which keeps the contents of their entries out of
        // the text.
        add("import_users_request", "ImportUsersRequest[m_usersToImport.size()=2]");
        add("import_users_response", "ImportUsersResponse[requestId()=138, " + NoError + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        QTest::newRow("212 third element ignored") << 212 << QByteArray(Elements().int32(1).string("ann").int32(5))
                                                   << "IsUserNameAvailableRequest[m_userName=ann]" << QStringList();
        // Shared by the next two rows: a byte outside the known errors still gives a valid
        // response, with UnspecifiedError in place of the byte.
        const QString unspecified6 =
            "UserSelfRegistrationResponse[requestId()=1, m_userSelfRegistrationError.name()=UnspecifiedError]";
        QTest::newRow("351 byte 7") << 351 << QByteArray(Elements().int32(1).int8(7)) << unspecified6
                                    << QStringList {"Unhandled case: 7"};
        // The byte is signed: the log must show -1, not 255.
        QTest::newRow("351 byte -1") << 351 << QByteArray(Elements().int32(1).int8(-1)) << unspecified6
                                     << QStringList {"Unhandled case: -1"};
        // Only the error value is replaced; the accompanying string "why" survives the conversion.
        QTest::newRow("353 byte 9")
            << 353 << QByteArray(Elements().int32(1).int8(9).string("why"))
            << "SendEmailAddressVerificationCodeResponse[requestId()=1, "
               "m_sendEmailAddressVerificationCodeError.name()=UnspecifiedError, m_errorString=why]"
            << QStringList {"Unhandled case: 9"};
        // Refused before the byte converts: no "Unhandled case:".
        const QByteArray brokenText = Elements().int32(1).int8(9).int32(0);
        QTest::newRow("353 broken String") << 353 << brokenText << "SendEmailAddressVerificationCodeResponse[Null]"
                                           << QStringList {protocol_test::wrongArgs(brokenText)};
        // An empty payload is an argument list with no elements, and it is refused like any other
        // list that is too short.
        QTest::newRow("347 no element") << 347 << QByteArray() << "UserSelfRegistrationOptionsChangedEvent[Null]"
                                        << QStringList {protocol_test::wrongArgs(QByteArray())};
        // The outer list has the right shape, but the nested bytes hold an Int64 where user
        // entries belong, and that refuses the whole request. The expected log line carries no
        // elements, unlike the wrongArgs() rows, because this message can hold secrets.
        QTest::newRow("362 no user list") << 362 << QByteArray(Elements().int32(1).bytes(Elements().int64(5)))
                                          << "ImportUsersRequest[Null]" << QStringList {"Wrong args:"};
        // A missing flag is not read as false here: the id alone makes the response null.
        const QByteArray onlyId = Elements().int32(1);
        QTest::newRow("213 no Bool") << 213 << onlyId << "IsUserNameAvailableResponse[Null]"
                                     << QStringList {protocol_test::wrongArgs(onlyId)};
        QTest::newRow("352 one String") << 352 << QByteArray(Elements().int32(1).string("a"))
                                        << "SendEmailAddressVerificationCodeRequest[Null]"
                                        << QStringList {protocol_test::wrongArgs(Elements().int32(1).string("a"))};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    void emptyOptionsBytesGiveNullOptions()
    {
        test_support::LogCapture capture;
        // Empty bytes are accepted as an element of the right type, so the request itself is valid
        // and just its options are null. Code that receives the request has to check both levels.
        const SetUserSelfRegistrationOptionsRequest request =
            SetUserSelfRegistrationOptionsRequest::fromArgs(Elements().int32(1).bytes(QByteArray()).list());
        QVERIFY(!request.isNull());
        QVERIFY(request.userSelfRegistrationOptions().isNull());
        QCOMPARE(request.toString(),
                 "SetUserSelfRegistrationOptionsRequest[requestId()=1, m_userSelfRegistrationOptions="
                     + UserSelfRegistrationOptions().toString() + "]");
        QVERIFY(!capture.messages().contains("Wrong args:"));
    }

    void enumerationNamesOutsideTheTable()
    {
        test_support::LogCapture capture;
        // Casting straight to Value skips the conversion that fromInt does, so 42 is kept, name()
        // falls back to the number as text, and a log line is left.
        QCOMPARE(UserSelfRegistrationError(UserSelfRegistrationError::Value(42)).name(), QStringLiteral("42"));
        QCOMPARE(SendEmailAddressVerificationCodeError(SendEmailAddressVerificationCodeError::Value(-3)).name(),
                 QStringLiteral("-3"));
        // The complete log is compared before the conversions below, since reading an unknown byte
        // adds lines of its own. The extra parentheses keep the macro from splitting the braced
        // list at its comma.
        QCOMPARE(capture.messages(), (QStringList {"Unexpected m_value: 42", "Unexpected m_value: -3"}));
        QCOMPARE(SendEmailAddressVerificationCodeError::fromInt(8).name(), QStringLiteral("UnspecifiedError"));
        // An unknown 7 is written back as 6, the value of UnspecifiedError, so the original byte
        // is lost once the response has been read.
        const UserSelfRegistrationResponse response =
            UserSelfRegistrationResponse::fromArgs(Elements().int32(1).int8(7).list());
        QCOMPARE(response.toArgs().toString(), Elements().int32(1).int8(6).list().toString());
    }

    void secretsNeverShow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("good");
        QTest::addColumn<QByteArray>("malformed");
        // Must stay the same text as the sentinel in secretsNeverShow; if the two differed, the
        // search would find nothing and the test would pass whatever was shown.
        const QString s = QStringLiteral("sentinel-5e1f");
        // The good form carries the secret in the third and fifth elements. The malformed one is
        // an element short but still contains it, so a refusal that logged its input would be
        // caught.
        QTest::newRow("350") << 350 << QByteArray(Elements().int32(1).string("u").string(s).string("e").string(s))
                             << QByteArray(Elements().int32(1).string("u").string(s).string(s));
        // Here the list length is right and the last element has the wrong type, which tests the
        // other way to be refused.
        QTest::newRow("354") << 354 << QByteArray(Elements().int32(1).string("u").string("e").string(s))
                             << QByteArray(Elements().int32(1).string("u").string(s).int32(3));
        // The secret sits two levels down, inside a user entry within the list of users. The
        // malformed form adds an Int8 after that entry, so the fault lies in the nested list and
        // not in the outer one.
        QTest::newRow("362")
            << 362 << QByteArray(Elements().int32(1).bytes(Elements().bytes(golden::userToImportGoldenForm("u", s))))
            << QByteArray(Elements().int32(1).bytes(Elements().bytes(golden::userToImportGoldenForm("u", s)).int8(1)));
    }
    void secretsNeverShow()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, good);
        QFETCH(QByteArray, malformed);
        const QByteArray sentinel = "sentinel-5e1f";
        test_support::LogCapture capture;
        // The good form takes the full route from a payload with its type number, and the
        // unique_ptr owns the message that comes back.
        const std::unique_ptr<NetworkMessage> message(
            NetworkMessage::createFromByteArray(protocol_test::payload(quint16(type), good)));
        QVERIFY(message);
        const QString leak = protocol_test::leakIn(message->toString(), sentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
        // Checked before the malformed form is read, because that reading must log. Up to here
        // neither reading nor toString() may have left a record.
        QCOMPARE(capture.records().size(), 0);
        QVERIFY(textOf(type, protocol_test::args(malformed)).endsWith("[Null]"));
        // The line must be exactly this, with no elements after it, whereas other messages log the
        // refused list as well.
        QCOMPARE(capture.messages().last(), QStringLiteral("Wrong args:"));
        const QString logged = protocol_test::leakIn(capture, sentinel);
        QVERIFY2(logged.isEmpty(), qPrintable(logged));
    }

    void errorOnlyResponses_data()
    {
        QTest::addColumn<int>("requestType");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("responseType");
        // Name of the source file expected to log the refusal. In both rows it is the request's
        // .cpp file, although the message being refused is the response.
        QTest::addColumn<QString>("source");
        QTest::newRow("346") << 345 << QByteArray(Elements().int32(3).bytes(golden::flagsForm({true, true}))) << 346
                             << "set_user_self_registration_options_request.cpp";
        QTest::newRow("363") << 362 << QByteArray(Elements().int32(3).bytes(QByteArray())) << 363
                             << "import_users_request.cpp";
    }
    void errorOnlyResponses()
    {
        QFETCH(int, requestType);
        QFETCH(QByteArray, request);
        QFETCH(int, responseType);
        QFETCH(QString, source);
        test_support::LogCapture capture;
        // The response is built from id 3 and an error, and must write back two elements: the id
        // and the error.
        const std::unique_ptr<NetworkMessage> back(NetworkMessage::createFromByteArray(protocol_test::payload(
            quint16(responseType), Elements().int32(3).bytes(golden::errorBytes(1, QStringLiteral("No"))))));
        QVERIFY(back);
        QCOMPARE(back->toArgs().count(), 2);
        // The id without an error is refused, so a missing error is not taken to mean success. The
        // log record this leaves is the one examined next.
        QVERIFY(textOf(responseType, Elements().int32(3).list()).endsWith("[Null]"));
        QVERIFY2(protocol_test::loggedFrom(capture.records().last(), source),
                 qPrintable(capture.records().last().file));
        Q_UNUSED(requestType)
        Q_UNUSED(request)
    }

    void twoElementResponses()
    {
        // The text of this response shows an error(), yet a successful one writes just its id and
        // flag. The two checks use true and false, so a flag fixed at either value would fail one
        // of them.
        QCOMPARE(IsUserNameAvailableResponse(4, true).toArgs().toString(),
                 Elements().int32(4).boolean(true).list().toString());
        QCOMPARE(CheckEmailAddressVerificationCodeResponse(4, false).toArgs().toString(),
                 Elements().int32(4).boolean(false).list().toString());
    }
};

// As with any Q_OBJECT class defined in a .cpp file, the .moc include has to follow the class
// definition.
TOLVAR_TEST_CLASS(SelfRegistrationMessagesTest)
#include "tst_self_registration_messages.moc"
