/*
 * Checks how the login, logout, session-settings, key and token messages of the protocol are read
 * from element lists, written back to bytes and printed. Most tests are table-driven: a row
 * carries raw elements with the expected text and log lines, and readRow or NetworkMessage's
 * factory turns them into a message to compare. Log lines count as results, so a LogCapture is
 * opened before the calls whose lines are compared. Secrets form a second theme: the sentinels
 * below go into messages as password, session id, key and token, and the texts and logs are then
 * searched for them. The last table covers the response that answers a request with an error.
 */
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/login_response_status.h"
#include "client_server_protocol/logout_request.h"
#include "client_server_protocol/logout_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/renew_web_api_access_token_request.h"
#include "client_server_protocol/renew_web_api_access_token_response.h"
#include "client_server_protocol/set_user_session_settings_request.h"
#include "client_server_protocol/set_user_session_settings_response.h"
#include "client_server_protocol/udp_crypt_key_changed_event.h"
#include "element_rows.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

// How a response prints when it carries no error. It has no separator at either end, so a text
// built from it adds its own ", " or "]".
const QString NoErrorText = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// Sentinels: distinctive enough that any of their forms in a text is a leak.
const QByteArray PasswordSentinel = QByteArrayLiteral("Pw-SENTINEL-7f3a9c");
const QByteArray SessionIdSentinel =
    QByteArray::fromHex("5e1d0a11c0ffee5e1d0a11c0ffee5e1d0a11c0ffee5e1d0a11c0ffee5e1d0a11");
const QByteArray UdpKeySentinel =
    QByteArray::fromHex("ae5c0de1ae5c0de1ae5c0de1ae5c0de1ae5c0de1ae5c0de1ae5c0de1ae5c0de1");
const QByteArray TokenSentinel = QByteArray::fromHex("70c0e170c0e170c0e170c0e170c0e170");

// Gives message classes one common signature, so that a table row can pick its class at run time.
// A list that M refuses still yields a text, such as "LoginRequest[Null]", so callers compare
// strings in both cases.
template <typename M>
QString readAndPrint(const ArgList &args)
{
    return M::fromArgs(args).toString();
}

using Reader = QString (*)(const ArgList &args);

// Returns nullptr for a type without a case, and the callers call the result unchecked. A new row
// in secretsNeverShow_data therefore needs its case here first.
Reader readerOf(int type)
{
    switch (type) {
    case NetworkMessageType::LoginRequest:
        return &readAndPrint<LoginRequest>;
    case NetworkMessageType::LoginResponse:
        return &readAndPrint<LoginResponse>;
    case NetworkMessageType::UdpCryptKeyChangedEvent:
        return &readAndPrint<UdpCryptKeyChangedEvent>;
    case NetworkMessageType::RenewWebApiAccessTokenResponse:
        return &readAndPrint<RenewWebApiAccessTokenResponse>;
    case NetworkMessageType::SetUserSessionSettingsRequest:
        return &readAndPrint<SetUserSessionSettingsRequest>;
    }
    return nullptr;
}

// Reads the row's "elements" as M into *message and compares its text and log
// lines with the row's "text" and "lines".
template <typename M>
void readRow(M *message)
{
    QFETCH(QByteArray, elements);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // Opened before the read, so that lines logged by fromArgs are caught. It is compared after
    // toString(), so a line logged while printing would count too.
    test_support::LogCapture capture;
    *message = M::fromArgs(protocol_test::args(elements));
    // A failing QCOMPARE returns from this helper only, not from the test function that called it.
    // A caller that should stop then has to ask QTest::currentTestFailed().
    QCOMPARE(message->toString(), text);
    QCOMPARE(capture.messages(), lines);
}

// The three elements a login request cannot do without: request id, user name, password. It
// returns a fresh list on each call, so a row can append its own tail without touching other rows.
Elements loginRequestHead()
{
    return Elements().int32(5).string(QStringLiteral("anna")).string(QString::fromUtf8(PasswordSentinel));
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot with a twin named *_data runs
// once for each row of that table, and QFETCH finds columns by name and type, so both sides have
// to agree on them.
class LoginMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // The tail grows from nothing to three elements: client system, device token, certificate
    // flag. System and token count only as a pair, and a missing flag reads as true.
    void loginRequestOptionalTail_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString head = QStringLiteral("LoginRequest[requestId()=5, m_userName=anna, ");
        QTest::newRow("three elements") << QByteArray(loginRequestHead())
                                        << head
                                               + "m_clientOsType.name()=Unknown, m_clientDeviceToken=, "
                                                 "m_isClientSignedByProductionCertificate=true]"
                                        << QStringList();
        // System 4 is Android, as the next row shows, but without the token after it the number is
        // ignored: the text says Unknown and nothing is logged.
        QTest::newRow("four elements, the fourth unread")
            << QByteArray(loginRequestHead().int8(4))
            << head
                   + "m_clientOsType.name()=Unknown, m_clientDeviceToken=, "
                     "m_isClientSignedByProductionCertificate=true]"
            << QStringList();
        QTest::newRow("five elements") << QByteArray(loginRequestHead().int8(4).string(QStringLiteral("tok")))
                                       << head
                                              + "m_clientOsType.name()=Android, m_clientDeviceToken=tok, "
                                                "m_isClientSignedByProductionCertificate=true]"
                                       << QStringList();
        // An unknown system number does not refuse the message. It becomes Unknown with one log
        // line, and the token after it is still read.
        QTest::newRow("five elements, system 9") << QByteArray(loginRequestHead().int8(9).string(QStringLiteral("tok")))
                                                 << head
                                                        + "m_clientOsType.name()=Unknown, m_clientDeviceToken=tok, "
                                                          "m_isClientSignedByProductionCertificate=true]"
                                                 << QStringList {QStringLiteral("Unexpected intValue: 9")};
        // The flag is sent as false here because true is also the default: only false proves that
        // the sixth element was read.
        QTest::newRow("six elements")
            << QByteArray(loginRequestHead().int8(5).string(QString()).boolean(false))
            << head + "m_clientOsType.name()=iOS, m_clientDeviceToken=, m_isClientSignedByProductionCertificate=false]"
            << QStringList();
        // An optional element may be absent but not of another type: one wrong type makes the
        // whole message null instead of falling back to the default. The expected line stops at
        // "Wrong args:" because the list holds the password.
        QTest::newRow("six elements, element 5 an Int8")
            << QByteArray(loginRequestHead().int8(5).string(QString()).int8(0)) << QStringLiteral("LoginRequest[Null]")
            << QStringList {QStringLiteral("Wrong args:")};
        // Row names of this kind count elements from zero, so element 4 is the fifth one, the
        // device token.
        QTest::newRow("five elements, element 4 an Int8")
            << QByteArray(loginRequestHead().int8(1).int8(1)) << QStringLiteral("LoginRequest[Null]")
            << QStringList {QStringLiteral("Wrong args:")};
        QTest::newRow("password an Int32")
            << QByteArray(Elements().int32(5).string(QStringLiteral("anna")).int32(1))
            << QStringLiteral("LoginRequest[Null]") << QStringList {QStringLiteral("Wrong args:")};
    }
    void loginRequestOptionalTail()
    {
        LoginRequest request;
        readRow(&request);
        // Stops after a failure inside readRow, and for the refused rows, which have no fields to
        // write back.
        if (QTest::currentTestFailed() || request.isNull())
            return;
        // The printed text leaves the password out, so the comparison in readRow says nothing
        // about it; only the accessor shows that it was read.
        QCOMPARE(request.password().toUtf8(), PasswordSentinel);
        // Written back, all six elements, the system as its number.
        const ArgList written = request.toArgs();
        // The count is six even for the three-element row: defaults are written out explicitly, so
        // the list grows from 3 to 6.
        QCOMPARE(written.count(), 6);
        qint8 system = -1;
        // Index 3 is the fourth element, counted from zero. In the row with system 9 it holds the
        // number of Unknown, not 9, because the unexpected number was replaced on reading.
        QVERIFY(written.getInt8(3, &system));
        QCOMPARE(int(system), int(request.clientOsType().value()));
        // Reading the written list again has to give the same text, so the defaults that toArgs
        // spells out must match those that fromArgs assumes for a short list.
        QCOMPARE(LoginRequest::fromArgs(written).toString(), request.toString());
    }

    void nullLoginRequest()
    {
        const LoginRequest request;
        QVERIFY(request.isNull());
        QCOMPARE(request.clientOsType(), ClientOsType(ClientOsType::Unknown));
        // False here, although a message read without the flag has true: the default for a missing
        // element belongs to fromArgs, not to the null object.
        QVERIFY(!request.isClientSignedByProductionCertificate());
        QCOMPARE(request.toString(), QStringLiteral("LoginRequest[Null]"));
    }

    // Request id, status and session id are required; user id and cloud mode may be missing and
    // then read as -1 and false. The session id does not appear in the expected texts.
    void loginResponseReading_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QByteArray id(32, '\x01');
        const QString head = QStringLiteral("LoginResponse[requestId()=2, ") + NoErrorText;
        QTest::newRow("three elements") << QByteArray(Elements().int32(2).int8(0).bytes(id))
                                        << head + ", m_status.name()=Success, m_userId=-1, m_isCloudModeEnabled=false]"
                                        << QStringList();
        QTest::newRow("four elements") << QByteArray(Elements().int32(2).int8(0).bytes(id).int64(42))
                                       << head + ", m_status.name()=Success, m_userId=42, m_isCloudModeEnabled=false]"
                                       << QStringList();
        // Status 11 is the highest known number. The empty session id is accepted, so reading does
        // not insist on the 32 bytes used in the other rows.
        QTest::newRow("five elements")
            << QByteArray(Elements().int32(2).int8(11).bytes(QByteArray()).int64(-1).boolean(true))
            << head
                   + ", m_status.name()=DirectoryServerUnsupportedUserNameError, m_userId=-1, "
                     "m_isCloudModeEnabled=true]"
            << QStringList();
        // One above the highest known status. The response is kept, not refused: its status
        // becomes UnknownError and the number received survives only in the log line.
        QTest::newRow("status 12") << QByteArray(Elements().int32(2).int8(12).bytes(id))
                                   << head + ", m_status.name()=UnknownError, m_userId=-1, m_isCloudModeEnabled=false]"
                                   << QStringList {QStringLiteral("Unexpected value: 12")};
        QTest::newRow("status -1") << QByteArray(Elements().int32(2).int8(-1).bytes(id))
                                   << head + ", m_status.name()=UnknownError, m_userId=-1, m_isCloudModeEnabled=false]"
                                   << QStringList {QStringLiteral("Unexpected value: -1")};
        // 7 is a hole between the known numbers 0 to 11, so comparing with the lowest and highest
        // value would not be enough to recognise it.
        QTest::newRow("status 7, no value") << QByteArray(Elements().int32(2).int8(7).bytes(id))
                                            << head
                                                   + ", m_status.name()=UnknownError, m_userId=-1, "
                                                     "m_isCloudModeEnabled=false]"
                                            << QStringList {QStringLiteral("Unexpected value: 7")};
        // An Int32 is not widened to the Int64 expected here, even though 42 would fit; the type
        // has to match exactly.
        QTest::newRow("user id an Int32")
            << QByteArray(Elements().int32(2).int8(0).bytes(id).int32(42)) << QStringLiteral("LoginResponse[Null]")
            << QStringList {QStringLiteral("Wrong args:")};
        QTest::newRow("no session id") << QByteArray(Elements().int32(2).int8(0))
                                       << QStringLiteral("LoginResponse[Null]")
                                       << QStringList {QStringLiteral("Wrong args:")};
    }
    void loginResponseReading()
    {
        LoginResponse response;
        readRow(&response);
        // The error is not among the elements, so a response that was read has the default one.
        // This holds for the null form and also for a failed status: the row with status 11 still
        // prints NoError.
        QCOMPARE(response.error(), ResponseError());
        if (response.isNull()) {
            // The null form: status UnknownError, user id 0.
            QCOMPARE(response.status(), LoginResponseStatus(LoginResponseStatus::UnknownError));
            QCOMPARE(response.userId(), qint64(0));
            QCOMPARE(response.userSessionId(), QByteArray());
        }
    }

    // The error given to the constructor stays in the object and shows in its text, but is not
    // sent. The bytes hold only the id 9, status 3 (UnknownError), an empty session id, user id 0
    // and false, so "Database is busy" does not reach the receiver.
    void loginErrorResponseSendsOnlyDefaults()
    {
        const LoginResponse response(9, ResponseError(QStringLiteral("Database is busy")));
        QCOMPARE(response.toArgs().toByteArray(),
                 QByteArray(Elements().int32(9).int8(3).bytes(QByteArray()).int64(0).boolean(false)));
        QCOMPARE(response.toString(),
                 QStringLiteral("LoginResponse[requestId()=9, error()=ResponseError[m_errorCode.name()=CommonError, "
                                "m_errorText=Database is busy], m_status.name()=UnknownError, m_userId=0, "
                                "m_isCloudModeEnabled=false]"));
        // A failed login: the handler's constructor with an empty id and -1.
        const LoginResponse failed(9, LoginResponseStatus::InvalidPasswordError, QByteArray(), -1, false);
        QCOMPARE(failed.error(), ResponseError());
        // On the wire the two failures differ in status and user id: 2 and -1 here, 3 and 0 for
        // the error response above.
        QCOMPARE(failed.toArgs().toByteArray(),
                 QByteArray(Elements().int32(9).int8(2).bytes(QByteArray()).int64(-1).boolean(false)));
        QCOMPARE(LoginResponse().toString(), QStringLiteral("LoginResponse[Null]"));
    }

    void loginResponseStatusNames_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Success";
        QTest::newRow("1") << 1 << "NoSuchUserError";
        QTest::newRow("2") << 2 << "InvalidPasswordError";
        QTest::newRow("3") << 3 << "UnknownError";
        QTest::newRow("4") << 4 << "AccountIsNotActiveError";
        QTest::newRow("5") << 5 << "DirectoryServerInvalidCredentialsError";
        QTest::newRow("6") << 6 << "DirectoryServerUnavailableError";
        // The table goes from 6 to 8 because 7 has no name; it is tested in
        // loginResponseStatusOutsideTheTable.
        QTest::newRow("8") << 8 << "DirectoryServerMisconfigurationError";
        QTest::newRow("9") << 9 << "DirectoryServerDuplicateUsersError";
        QTest::newRow("10") << 10 << "DirectoryServerUserSearchError";
        QTest::newRow("11") << 11 << "DirectoryServerUnsupportedUserNameError";
    }
    void loginResponseStatusNames()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        test_support::LogCapture capture;
        const LoginResponseStatus status = LoginResponseStatus::fromInt(value);
        QCOMPARE(int(status.value()), value);
        QCOMPARE(status.name(), name);
        // Covers both fromInt and name(): for a known value neither may log.
        QCOMPARE(capture.records().size(), 0);
    }

    void loginResponseStatusOutsideTheTable_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("7") << 7;
        QTest::newRow("12") << 12;
        QTest::newRow("-1") << -1;
        // 259 is 256 + 3, so narrowed to eight bits it would turn into 3, a valid status. The
        // range therefore has to be checked on the full int. As 3 is UnknownError itself, the
        // result would look right either way, and only the log line with 259 tells the two apart.
        QTest::newRow("259 (3 in its low byte)") << 259;
    }
    void loginResponseStatusOutsideTheTable()
    {
        QFETCH(int, value);
        test_support::LogCapture capture;
        QCOMPARE(LoginResponseStatus::fromInt(value), LoginResponseStatus(LoginResponseStatus::UnknownError));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected value: %1").arg(value)});
        // Drops the line logged by fromInt, so that the comparison below sees only what name()
        // logs.
        capture.clear();
        // The cast below puts a raw number into the status and so goes around the replacement done
        // by fromInt. For 259 the stored number is 3, which has a name and logs nothing, so that
        // row ends here.
        const qint8 stored = qint8(value);
        if (stored == LoginResponseStatus::UnknownError)
            return;
        // A number without a name is printed as itself: 7 gives "7" and -1 gives "-1", along with
        // a critical log line.
        QCOMPARE(LoginResponseStatus(static_cast<LoginResponseStatus::Value>(stored)).name(), QString::number(stored));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected m_value: %1").arg(stored)});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    // The settings are a list of their own, serialized into one Bytes element of the request. A
    // fault in the inner list gives a valid request with null settings; a fault in the outer list
    // makes the request itself null.
    void sessionSettings_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("three flags")
            << QByteArray(Elements().int32(4).bytes(Elements().boolean(true).boolean(false).boolean(true)))
            << QStringLiteral("SetUserSessionSettingsRequest[requestId()=4, m_userSessionSettings=UserSessionSettings["
                              "m_isVoiceEchoEnabled=true, m_isScreenSharingEchoEnabled=false, "
                              "m_isVideoEchoEnabled=true]]")
            << QStringList();
        // The bytes fail before there is any list to check, hence a different log line from the
        // next row. Request id 4 is kept.
        QTest::newRow("bytes that are no list")
            << QByteArray(Elements().int32(4).bytes(QByteArray::fromHex("ff00")))
            << QStringLiteral("SetUserSessionSettingsRequest[requestId()=4, "
                              "m_userSessionSettings=UserSessionSettings[Null]]")
            << QStringList {QStringLiteral("Cannot create ArgList from QByteArray")};
        // These bytes do parse as a list, but not as flags. The log line shows the inner list,
        // without the request id.
        QTest::newRow("a list of other elements") << QByteArray(Elements().int32(4).bytes(Elements().int32(1)))
                                                  << QStringLiteral("SetUserSessionSettingsRequest[requestId()=4, "
                                                                    "m_userSessionSettings=UserSessionSettings[Null]]")
                                                  << QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:1]\"")};
        // Now the outer element has the wrong type, so the log line shows the outer list and the
        // request id is lost with the message.
        QTest::newRow("a String element")
            << QByteArray(Elements().int32(4).string(QStringLiteral("on")))
            << QStringLiteral("SetUserSessionSettingsRequest[Null]")
            << QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:4, String[on]]\"")};
    }
    void sessionSettings()
    {
        SetUserSessionSettingsRequest request;
        readRow(&request);
        if (request.isNull())
            QVERIFY(request.userSessionSettings().isNull());
    }

    void udpCryptKeyShowsOnlyItsLength()
    {
        // The event belongs to no request, so it carries no request id: its only element is the
        // key. The text gives the key's size in place of its bytes.
        const UdpCryptKeyChangedEvent event(UdpKeySentinel);
        QVERIFY(!event.isNull() && !event.isRequest() && !event.isResponse());
        QCOMPARE(event.type().value(), qint16(153));
        QCOMPARE(event.toString(), QStringLiteral("UdpCryptKeyChangedEvent[m_udpCryptKey.size()=32]"));
        QCOMPARE(event.toArgs().toByteArray(), QByteArray(Elements().bytes(UdpKeySentinel)));
        // The length is not tested here.
        const UdpCryptKeyChangedEvent shortKey = UdpCryptKeyChangedEvent::fromArgs(Elements().bytes("k").list());
        QCOMPARE(shortKey.toString(), QStringLiteral("UdpCryptKeyChangedEvent[m_udpCryptKey.size()=1]"));
        QCOMPARE(UdpCryptKeyChangedEvent().toString(), QStringLiteral("UdpCryptKeyChangedEvent[Null]"));
    }

    void webApiAccessToken()
    {
        const RenewWebApiAccessTokenRequest request =
            RenewWebApiAccessTokenRequest::fromArgs(Elements().int32(6).int64(42).int64(1798761600000).list());
        QCOMPARE(request.toString(), QStringLiteral("RenewWebApiAccessTokenRequest[requestId()=6, m_targetUserId=42, "
                                                    "m_expireUtcInMillis=1798761600000]"));
        test_support::LogCapture capture;
        const RenewWebApiAccessTokenRequest refused =
            RenewWebApiAccessTokenRequest::fromArgs(Elements().int32(6).int64(42).list());
        // Without the expiry time the request is refused and its fields read as zero, not as the
        // 42 that was sent. It holds no secret, so the log line shows the whole list.
        QVERIFY(refused.isNull());
        QCOMPARE(refused.targetUserId(), qint64(0));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:6, Int64:42]\"")});

        const RenewWebApiAccessTokenResponse response(6, TokenSentinel);
        QCOMPARE(response.error(), ResponseError());
        // Unlike the key event, this text does not even mention that there is a token; its length
        // is not printed either.
        QCOMPARE(response.toString(),
                 QStringLiteral("RenewWebApiAccessTokenResponse[requestId()=6, ") + NoErrorText + "]");
        QCOMPARE(response.toArgs().toByteArray(), QByteArray(Elements().int32(6).bytes(TokenSentinel)));
    }

    // The two responses of request id and error alone log from their request's file.
    void shortResponsesLogFromTheirRequestsFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("className");
        QTest::newRow("10") << 10 << "set_user_session_settings_request.cpp"
                            << "SetUserSessionSettingsResponse";
        QTest::newRow("160") << 160 << "logout_request.cpp"
                             << "LogoutResponse";
    }
    void shortResponsesLogFromTheirRequestsFile()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        QFETCH(QString, className);
        test_support::LogCapture capture;
        // The error element is required, so an id alone is refused. The factory then returns
        // nullptr and two lines are logged: first by fromArgs, then by the factory, which names
        // the class.
        const QByteArray idAlone = protocol_test::payload(quint16(type), Elements().int32(1));
        QCOMPARE(NetworkMessage::createFromByteArray(idAlone), nullptr);
        QCOMPARE(capture.messages(), (QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:1]\""),
                                                   QStringLiteral("Cannot create %1 from QByteArray").arg(className)}));
        // The first record is the one from fromArgs, so its file is where the response class reads
        // its elements. Only the end of the path is compared, because what comes before it depends
        // on where the sources were built.
        const test_support::CapturedLog record = capture.records().first();
        QVERIFY2(record.file.endsWith(QStringLiteral("client_server_protocol/") + file), qPrintable(record.file));
        const QString function = QStringLiteral("client_server_protocol::%1::fromArgs(const ArgList&)").arg(className);
        QVERIFY2(record.function.contains(function), qPrintable(record.function));

        // Whole, they carry the error and print it.
        capture.clear();
        // An empty Bytes element means no error: it reads as NoError and is written back as empty,
        // which the byte comparison below confirms.
        const QByteArray whole = protocol_test::payload(quint16(type), Elements().int32(1).bytes(QByteArray()));
        // The factory hands over a raw pointer that the caller has to delete, hence the
        // unique_ptr.
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(whole));
        QVERIFY(message && message->isResponse());
        QCOMPARE(message->toString(), className + QStringLiteral("[requestId()=1, ") + NoErrorText + "]");
        QCOMPARE(message->toByteArray(), whole);
        QCOMPARE(capture.records().size(), 0);
    }

    // Each row has a list that reads well and one that is refused, both with the secret inside,
    // because the refusal is where a list could end up in the log. Row 153 has no other element to
    // break, so its key is sent in hex as a String: the type is wrong but the secret is still
    // there to be found.
    void secretsNeverShow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("sentinel");
        QTest::addColumn<QByteArray>("whole");
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<QString>("file");
        const QByteArray id(32, '\x07');
        // The broken list has an Int32 where the Int8 of the client system belongs. The password
        // before it is intact, so it would show if the list were logged.
        QTest::newRow("7 password") << 7 << PasswordSentinel
                                    << QByteArray(
                                           loginRequestHead().int8(1).string(QStringLiteral("tok")).boolean(true))
                                    << QByteArray(loginRequestHead().int32(1).string(QStringLiteral("tok")))
                                    << "login_request.cpp";
        QTest::newRow("8 session id")
            << 8 << SessionIdSentinel
            << QByteArray(Elements().int32(5).int8(0).bytes(SessionIdSentinel).int64(42).boolean(false))
            << QByteArray(Elements().int32(5).int8(0).bytes(SessionIdSentinel).string(QStringLiteral("42")))
            << "login_response.cpp";
        // The secret is the last element of these two: the element before it breaks.
        QTest::newRow("153 key") << 153 << UdpKeySentinel << QByteArray(Elements().bytes(UdpKeySentinel))
                                 << QByteArray(Elements().string(QString::fromLatin1(UdpKeySentinel.toHex())))
                                 << "udp_crypt_key_changed_event.cpp";
        // Here the request id breaks, as an Int64 in place of an Int32, while the token keeps its
        // proper type.
        QTest::newRow("244 token") << 244 << TokenSentinel << QByteArray(Elements().int32(5).bytes(TokenSentinel))
                                   << QByteArray(Elements().int64(5).bytes(TokenSentinel))
                                   << "renew_web_api_access_token_response.cpp";
    }
    void secretsNeverShow()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, sentinel);
        QFETCH(QByteArray, whole);
        QFETCH(QByteArray, broken);
        QFETCH(QString, file);
        const Reader read = readerOf(type);
        const QString className = NetworkMessageType::fromInt16Value(qint16(type)).name();
        test_support::LogCapture capture;

        const QString wholeText = read(protocol_test::args(whole));
        // A null text would pass the leak search without proving anything, so the message has to
        // have been read.
        QVERIFY(!wholeText.endsWith(QLatin1String("[Null]")));
        const QByteArray wholePayload = protocol_test::payload(quint16(type), whole);
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(wholePayload));
        QVERIFY(message);
        // The direct path through fromArgs and the one through the factory must give the same
        // text; the leak search below then holds for both.
        QCOMPARE(message->toString(), wholeText);
        QCOMPARE(message->toByteArray(), wholePayload);
        QCOMPARE(capture.records().size(), 0);
        QString leak = protocol_test::leakIn(wholeText, sentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
        // A clone prints through its own object, so it is searched as well. Like the factory's
        // result, it is owned by the caller.
        std::unique_ptr<NetworkMessage> copy(message->clone());
        leak = protocol_test::leakIn(copy->toString(), sentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));

        QCOMPARE(read(protocol_test::args(broken)), className + QStringLiteral("[Null]"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args:")});
        const test_support::CapturedLog record = capture.records().first();
        QCOMPARE(record.type, QtCriticalMsg);
        QVERIFY2(record.file.endsWith(QStringLiteral("client_server_protocol/") + file), qPrintable(record.file));
        // The full signature ties the line to the message's own fromArgs; a line logged from a
        // shared helper or another class would not match.
        const QString signature =
            QStringLiteral("static client_server_protocol::%1 client_server_protocol::%1::fromArgs(const ArgList&)")
                .arg(className);
        QCOMPARE(record.function, signature);

        QCOMPARE(NetworkMessage::createFromByteArray(protocol_test::payload(quint16(type), broken)), nullptr);
        // The capture was not cleared, so the line of the direct read comes first, followed by the
        // two of the factory: fromArgs again, then the factory's own. Index 1 below is thus the
        // second fromArgs line.
        QCOMPARE(capture.messages(), (QStringList {QStringLiteral("Wrong args:"), QStringLiteral("Wrong args:"),
                                                   QStringLiteral("Cannot create %1 from QByteArray").arg(className)}));
        QCOMPARE(capture.records().at(1).function, signature);
        // Searches the whole capture, so one call covers the refusals on both paths.
        leak = protocol_test::leakIn(capture, sentinel);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    // By contrast, a message without a secret logs its list.
    void sessionSettingsFailureShowsTheList()
    {
        test_support::LogCapture capture;
        // Type 9 is refused because its second element is an Int64 and not the Bytes that hold the
        // settings.
        QCOMPARE(readerOf(9)(Elements().int32(4).int64(1).list()),
                 QStringLiteral("SetUserSessionSettingsRequest[Null]"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:4, Int64:1]\"")});
    }

    // In these rows the response type is the request type plus one. Responses 4 and 8 send only
    // default values, whereas 10 and 160 send the serialized error, which is why their expected
    // bytes are built from it.
    void errorResponses_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QByteArray>("responseElements");
        const ResponseError error(QStringLiteral("Access denied"));
        QTest::newRow("3") << protocol_test::payload(3, Elements().int32(21).int64(1000).int16(30)) << 4
                           << QByteArray(Elements().int32(21).int64(0).int64(0));
        QTest::newRow("7") << protocol_test::payload(7, loginRequestHead()) << 8
                           << QByteArray(Elements().int32(5).int8(3).bytes(QByteArray()).int64(0).boolean(false));
        const QByteArray settings = Elements().boolean(true).boolean(true);
        // The id -2 here and the 0 in the next row show that a request id is echoed as it came,
        // with no value treated as missing.
        QTest::newRow("9") << protocol_test::payload(9, Elements().int32(-2).bytes(settings)) << 10
                           << QByteArray(Elements().int32(-2).bytes(error.toByteArray()));
        QTest::newRow("159") << protocol_test::payload(159, Elements().int32(0)) << 160
                             << QByteArray(Elements().int32(0).bytes(error.toByteArray()));
    }
    void errorResponses()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, responseType);
        QFETCH(QByteArray, responseElements);
        // Has to equal the error in the data function, as the expected bytes of rows 9 and 159
        // were made from that one.
        const ResponseError error(QStringLiteral("Access denied"));
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(request));
        QVERIFY(message && message->isRequest());
        // The static_cast relies on the isRequest() check above: QVERIFY leaves the function on
        // failure, so another kind of message does not get this far.
        const auto &asRequest = static_cast<const Request &>(*message);
        const QSharedPointer<NetworkMessage> response = NetworkMessage::createErrorResponse(asRequest, error);
        QVERIFY(response && response->isResponse() && !response->isNull());
        QCOMPARE(int(response->type().value()), responseType);
        const auto &asResponse = static_cast<const Response &>(*response);
        QCOMPARE(asResponse.requestId(), asRequest.requestId());
        // Holds for responses 4 and 8 too: the object keeps the error although its bytes, compared
        // below, do not contain it.
        QCOMPARE(asResponse.error(), error);
        QCOMPARE(response->toByteArray(), protocol_test::payload(quint16(responseType), responseElements));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the .moc include has to follow it;
// without that its meta-object would be missing at link time.
TOLVAR_TEST_CLASS(LoginMessagesTest)
#include "tst_login_messages.moc"
