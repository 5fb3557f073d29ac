/*
 * Checks the messages for push notification options, the encryption key, the VoIP device token and
 * the test notification. Golden rows tie named payloads to their expected texts, while reading
 * rows feed hand-made payloads through textOf and also compare the log. The remaining tests cover
 * what a text can't show: values that survive being written back, the key staying out of texts and
 * logs, and the source file a failed read is logged from. Where a test inspects the log, its
 * LogCapture has to exist before the first message is read.
 */
#include "client_server_protocol/push_notification_options_changed_event.h"
#include "client_server_protocol/push_notification_options_request.h"
#include "client_server_protocol/push_notification_options_response.h"
#include "client_server_protocol/set_push_notification_encryption_key_request.h"
#include "client_server_protocol/set_push_notification_encryption_key_response.h"
#include "client_server_protocol/set_push_notification_options_request.h"
#include "client_server_protocol/set_push_notification_options_response.h"
#include "client_server_protocol/set_voip_device_token_request.h"
#include "client_server_protocol/set_voip_device_token_response.h"
#include "client_server_protocol/test_push_notification_request.h"
#include "client_server_protocol/test_push_notification_response.h"
#include "element_rows.h"
#include "message_rows.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// Used by the reading rows and called directly by responsesLogFromTheirRequestsFile, so the list
// needs the response classes as well as the requests.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        SetVoIPDeviceTokenRequest, SetVoIPDeviceTokenResponse, SetPushNotificationEncryptionKeyRequest,
        SetPushNotificationEncryptionKeyResponse, PushNotificationOptionsRequest, PushNotificationOptionsResponse,
        SetPushNotificationOptionsRequest, SetPushNotificationOptionsResponse, PushNotificationOptionsChangedEvent,
        TestPushNotificationRequest, TestPushNotificationResponse>(type, args);
}

// Gives the text of options that are set. Null options print as PushNotificationOptions[Null] and
// are spelled out where they are expected.
QString options(bool enabled)
{
    return QStringLiteral("PushNotificationOptions[m_isPushNotificationsEnabled=%1]")
        .arg(enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

class PushMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        protocol_test::addGoldenColumns();
        // The lambda fixes the payload set, so a row needs only a name and a text. The name has to
        // match an entry of pushGoldenPayloads().
        const auto golden = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(protocol_golden::pushGoldenPayloads(), name, text);
        };
        golden("set_voip_device_token_request",
               "SetVoIPDeviceTokenRequest[requestId()=101, m_voIPDeviceToken=apns-token]");
        golden("set_voip_device_token_response", "SetVoIPDeviceTokenResponse[requestId()=101, " + NoError + "]");
        // Only the size of the key is printed, never its bytes; keyNeverShows checks the same rule
        // with a key that can be searched for.
        golden("set_push_notification_encryption_key_request",
               "SetPushNotificationEncryptionKeyRequest[requestId()=102, m_encryptionKey.size()=32]");
        // This golden response carries a real error, so its text shows the ServerError code and
        // the message where the other responses show NoError.
        golden("set_push_notification_encryption_key_response",
               "SetPushNotificationEncryptionKeyResponse[requestId()=102, error()=ResponseError[m_errorCode.name()="
               "ServerError, m_errorText=No session]]");
        golden("push_notification_options_request", "PushNotificationOptionsRequest[requestId()=103]");
        golden("push_notification_options_response", "PushNotificationOptionsResponse[requestId()=103, " + NoError
                                                         + ", m_pushNotificationOptions=" + options(true) + "]");
        golden("set_push_notification_options_request",
               "SetPushNotificationOptionsRequest[requestId()=104, m_pushNotificationOptions=" + options(false) + "]");
        golden("set_push_notification_options_response",
               "SetPushNotificationOptionsResponse[requestId()=104, " + NoError + "]");
        golden("push_notification_options_changed_event",
               "PushNotificationOptionsChangedEvent[m_pushNotificationOptions=" + options(true) + "]");
        // This request prints in its own format, with isNull and a requestId without parentheses,
        // so the pattern of the other texts does not fit it.
        golden("test_push_notification_request",
               "TestPushNotificationRequest[isNull=false, requestId=105, target=AllUsers]");
        golden("test_push_notification_response", "TestPushNotificationResponse[requestId()=105, " + NoError + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        // Reading checks the element types but not the key length: keys of 0 and 16 bytes are
        // accepted without a log line, just like the 32-byte one in the golden payload.
        QTest::newRow("234 empty key")
            << 234 << QByteArray(Elements().int32(4).bytes(QByteArray()))
            << "SetPushNotificationEncryptionKeyRequest[requestId()=4, m_encryptionKey.size()=0]" << QStringList();
        QTest::newRow("234 16-byte key")
            << 234 << QByteArray(Elements().int32(4).bytes(QByteArray(16, 'k')))
            << "SetPushNotificationEncryptionKeyRequest[requestId()=4, m_encryptionKey.size()=16]" << QStringList();
        // The list is not logged: it holds the key.
        QTest::newRow("234 String first")
            << 234 << QByteArray(Elements().string("x").bytes(QByteArray(32, 'k')))
            << "SetPushNotificationEncryptionKeyRequest[Null]" << QStringList {"Wrong args:"};
        // An unknown target is neither refused nor logged. It prints as Unknown, and
        // keptTargetAndNullOptionsWriteBack shows that the number 7 itself is kept.
        QTest::newRow("334 target 7") << 334 << QByteArray(Elements().int32(4).int32(7))
                                      << "TestPushNotificationRequest[isNull=false, requestId=4, target=Unknown]"
                                      << QStringList();
        // A failed read gives a default request, so the id 4 that did arrive is lost and the text
        // shows requestId=0 and SenderOnly. Only isNull tells this apart from a real request.
        const QByteArray noTarget = Elements().int32(4);
        QTest::newRow("334 no target") << 334 << noTarget
                                       << "TestPushNotificationRequest[isNull=true, requestId=0, target=SenderOnly]"
                                       << QStringList {protocol_test::wrongArgs(noTarget)};
        // Here too the null request prints its fields instead of [Null]: request id 0 and null
        // options, although id 4 was sent.
        const QByteArray onlyId = Elements().int32(4);
        QTest::newRow("331 request id alone") << 331 << onlyId
                                              << "SetPushNotificationOptionsRequest[requestId()=0, "
                                                 "m_pushNotificationOptions=PushNotificationOptions[Null]]"
                                              << QStringList {protocol_test::wrongArgs(onlyId)};
        // An Int32 is not converted to the String the token needs, so the request is refused and
        // the list logged.
        const QByteArray token = Elements().int32(4).int32(1);
        QTest::newRow("223 token as Int32")
            << 223 << token << "SetVoIPDeviceTokenRequest[Null]" << QStringList {protocol_test::wrongArgs(token)};
        // An empty token is a valid value. Only a missing or wrongly typed element makes the
        // request Null.
        QTest::newRow("223 empty token") << 223 << QByteArray(Elements().int32(4).string(QString()))
                                         << "SetVoIPDeviceTokenRequest[requestId()=4, m_voIPDeviceToken=]"
                                         << QStringList();
        const QByteArray stringEvent = Elements().string("x");
        QTest::newRow("333 options as String") << 333 << stringEvent << "PushNotificationOptionsChangedEvent[Null]"
                                               << QStringList {protocol_test::wrongArgs(stringEvent)};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    void keptTargetAndNullOptionsWriteBack()
    {
        test_support::LogCapture capture;
        const TestPushNotificationRequest test =
            TestPushNotificationRequest::fromArgs(Elements().int32(4).int32(7).list());
        // The raw number is kept beside the name Unknown, so writing the request back sends 7
        // again and not a default target.
        QCOMPARE(test.target().value(), 7);
        QCOMPARE(test.toArgs().toString(), Elements().int32(4).int32(7).list().toString());

        // A single 01 byte is a valid ByteArray element but not a valid list inside it. The outer
        // request can be read, the options can't.
        const SetPushNotificationOptionsRequest set =
            SetPushNotificationOptionsRequest::fromArgs(Elements().int32(4).bytes("\x01").list());
        QVERIFY(!set.isNull());
        // Bytes that are no list: null options (logged there), the request stands.
        QCOMPARE(set.toString(), "SetPushNotificationOptionsRequest[requestId()=4, "
                                 "m_pushNotificationOptions=PushNotificationOptions[Null]]");
        // The capture has been open since the start of the test, so this one line also shows that
        // target 7 logged nothing. The inner quotes belong to the logged text.
        QCOMPARE(capture.messages(), QStringList {"\"Cannot create ArgList from QByteArray\""});
        // Null options have no form of their own when sent: they are written as a list with one
        // false flag.
        QCOMPARE(set.toArgs().toString(),
                 Elements().int32(4).bytes(protocol_golden::flagsForm({false})).list().toString());

        // The same rule seen from the other end: null options go out as false and come back as
        // options that are not null, with notifications disabled. A receiver can't tell null from
        // disabled.
        const PushNotificationOptionsResponse nullOptions(5, ResponseError(), PushNotificationOptions());
        const PushNotificationOptionsResponse back = PushNotificationOptionsResponse::fromArgs(nullOptions.toArgs());
        QVERIFY(!back.pushNotificationOptions().isNull());
        QVERIFY(!back.pushNotificationOptions().isPushNotificationsEnabled());
        QCOMPARE(SetPushNotificationOptionsRequest().toString(),
                 "SetPushNotificationOptionsRequest[requestId()=0, "
                 "m_pushNotificationOptions=PushNotificationOptions[Null]]");
    }

    void keyNeverShows()
    {
        // The key is readable text so that leakIn can look for it in the printed messages and in
        // the log.
        const QByteArray key = QByteArray("push-key-sentinel-0123456789abcd");
        test_support::LogCapture capture;
        const SetPushNotificationEncryptionKeyRequest request(4, key);
        const SetPushNotificationEncryptionKeyRequest back =
            SetPushNotificationEncryptionKeyRequest::fromArgs(request.toArgs());
        // Comparing the whole key first shows that it really passed through the write and the
        // read, so the searches below are not made on an empty value.
        QCOMPARE(back.encryptionKey(), key);
        // The key stands where the request id belongs, so this read fails and logs. That is the
        // case in which printing the argument list would reveal it.
        QVERIFY(SetPushNotificationEncryptionKeyRequest::fromArgs(Elements().bytes(key).list()).isNull());
        const QString leak = protocol_test::leakIn(request.toString() + back.toString(), key);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
        const QString logged = protocol_test::leakIn(capture, key);
        QVERIFY2(logged.isEmpty(), qPrintable(logged));
        // Exactly one line, ending at the colon: the failure was captured, and the list was left
        // out of it.
        QCOMPARE(capture.messages(), QStringList {"Wrong args:"});
    }

    void errorResponses_data()
    {
        QTest::addColumn<int>("requestType");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QString>("source");
        // The one-letter token and key are enough, since reading does not check lengths. Both
        // requests keep id 3, and the response type is one above the request type.
        QTest::newRow("224") << 223 << QByteArray(Elements().int32(3).string("t")) << 224
                             << "set_voip_device_token_request.cpp";
        QTest::newRow("235") << 234 << QByteArray(Elements().int32(3).bytes("k")) << 235
                             << "set_push_notification_encryption_key_request.cpp";
    }
    void errorResponses()
    {
        QFETCH(int, requestType);
        QFETCH(QByteArray, request);
        QFETCH(int, responseType);
        QFETCH(QString, source);
        // The error is built with an explicit ServerError code, along with its text.
        protocol_test::checkErrorOnlyResponse(
            requestType, request, responseType, source,
            ResponseError(ResponseErrorCode::ServerError, QStringLiteral("No session")));
    }

    void responsesLogFromTheirRequestsFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        // The type is that of the response, but the file named is the request's, because a failed
        // read of the response is logged from there.
        QTest::newRow("332") << 332 << "set_push_notification_options_request.cpp";
        QTest::newRow("335") << 335 << "test_push_notification_request.cpp";
    }
    void responsesLogFromTheirRequestsFile()
    {
        QFETCH(int, type);
        QFETCH(QString, source);
        test_support::LogCapture capture;
        // A request id alone is too short for these responses, so the read fails and gives the one
        // log record that is examined below.
        QCOMPARE(textOf(type, Elements().int32(3).list()).endsWith("[Null]"), true);
        // This has to come before first(), which must not be called on an empty list; a failed
        // comparison leaves the test here.
        QCOMPARE(capture.records().size(), 1);
        QVERIFY2(protocol_test::loggedFrom(capture.records().first(), source),
                 qPrintable(capture.records().first().file));
    }
};

// As the Q_OBJECT class is defined in this .cpp file, the moc output is included after it, where
// the class is already complete.
TOLVAR_TEST_CLASS(PushMessagesTest)
#include "tst_push_messages.moc"
