/*
 * Tests how the messages that open a connection are read from and written to argument lists,
 * mostly with lists that are short, long or of the wrong kind. Each test builds an ArgList by
 * hand, passes it to a class's fromArgs and checks the fields, the null state and the exact log
 * lines. Reading goes by position, so the order of the append calls is the wire order. The classes
 * differ in what they forgive: some faults make the whole message null, others only reset one
 * field, and the tests pin which is which.
 */
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/server_error_event.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;

namespace {

// The six elements that a handshake response must have. Host and port are at indexes 4 and 5,
// where the redirect test reads them back; the optional server id and type list may be appended
// after them.
ArgList handshakeResponseArgs(const QString &host, quint16 port)
{
    ArgList args;
    args.appendInt32(9);
    // An empty byte array in the error's place reads as no error.
    args.appendByteArray(QByteArray());
    args.appendInt16(21);
    args.appendInt16(21);
    args.appendString(host);
    args.appendUInt16(port);
    return args;
}

} // namespace

// Each test reads its own list, so no state is shared between the slots.
class HandshakeMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void handshakeRequestAddressIsOptional_data()
    {
        QTest::addColumn<int>("extraTag");
        QTest::newRow("two elements") << 0;
        QTest::newRow("third element of any tag") << 1;
    }
    void handshakeRequestAddressIsOptional()
    {
        QFETCH(int, extraTag);
        ArgList args;
        args.appendInt32(4);
        args.appendInt32(21);
        // A lone third element cannot be a whole address, which takes a host and a port. It is
        // ignored whatever its kind, and the message stays valid.
        if (extraTag)
            args.appendString(QStringLiteral("ignored"));
        test_support::LogCapture capture;
        const HandshakeRequest request = HandshakeRequest::fromArgs(args);
        QVERIFY(!request.isNull());
        QCOMPARE(request.requestId(), 4);
        QCOMPARE(request.clientProtocolVersion(), 21);
        // The address left out is not null here, though its host is empty and its port 0. In the
        // handshake response the same two values give a null redirect.
        QVERIFY(!request.tolvarServerHostPort().isNull());
        QCOMPARE(request.tolvarServerHostPort().host(), QString());
        QCOMPARE(request.tolvarServerHostPort().port(), quint16(0));
        QCOMPARE(capture.records().size(), 0);
        // Written back, the address always takes its two elements.
        QCOMPARE(request.toArgs().count(), 4);
    }

    void handshakeRequestFailureNamesItsOwnSource()
    {
        ArgList args;
        args.appendInt32(4);
        args.appendInt32(21);
        args.appendString(QStringLiteral("host"));
        // The port is a String instead of a UInt16. With four elements the address is read, so a
        // wrong kind now refuses the message, unlike the lone third element above.
        args.appendString(QStringLiteral("7443"));
        test_support::LogCapture capture;
        const HandshakeRequest request = HandshakeRequest::fromArgs(args);
        QVERIFY(request.isNull());
        QCOMPARE(request.toString(), QStringLiteral("HandshakeRequest[Null]"));
        // One failure gives one record, so nothing else may log the same list again.
        QCOMPARE(capture.records().size(), 1);
        const test_support::CapturedLog record = capture.records().first();
        QCOMPARE(record.type, QtCriticalMsg);
        QCOMPARE(record.category, QStringLiteral("default"));
        QCOMPARE(record.message,
                 QStringLiteral("Wrong args: \"ArgList[Int32:4, Int32:21, String[host], String[7443]]\""));
        // The record must point to the class that refused the list, not to a helper shared by
        // several classes. Qt fills in file, function and line in release builds only if
        // QT_MESSAGELOGCONTEXT is defined.
        QVERIFY2(record.file.endsWith(QLatin1String("client_server_protocol/handshake_request.cpp")),
                 qPrintable(record.file));
        QVERIFY2(record.function.contains(QLatin1String("client_server_protocol::HandshakeRequest::fromArgs(const "
                                                        "ArgList&)")),
                 qPrintable(record.function));
        QVERIFY(record.line > 0);
    }

    void byIndexReading_data()
    {
        QTest::addColumn<bool>("valid");
        // A positive number adds that many elements, a negative one removes the last.
        QTest::addColumn<int>("dropOrAdd");
        QTest::newRow("extra trailing elements") << true << 2;
        QTest::newRow("one element short") << false << -1;
    }
    void byIndexReading()
    {
        QFETCH(bool, valid);
        QFETCH(int, dropOrAdd);
        ArgList args;
        args.appendInt32(3);
        args.appendByteArray(QByteArray(32, 's'));
        // With -1 the loop does not run, and the removal below takes the session id away, leaving
        // the request id alone.
        for (int i = 0; i < dropOrAdd; ++i)
            args.appendInt64(i);
        if (dropOrAdd < 0)
            args.removeLast();
        test_support::LogCapture capture;
        const InitConnectionRequest request = InitConnectionRequest::fromArgs(args);
        QCOMPARE(request.isNull(), !valid);
        // The refused list is not printed after the colon, because it may hold a session id.
        QCOMPARE(capture.messages(), valid ? QStringList() : QStringList {QStringLiteral("Wrong args:")});
    }

    void requestIdMustBeInt32()
    {
        ArgList args;
        // The value 3 would fit an Int32, but the element's kind decides, and no conversion is
        // made.
        args.appendInt64(3);
        args.appendString(QStringLiteral("no"));
        test_support::LogCapture capture;
        QVERIFY(InitConnectionRequest::fromArgs(args).isNull());
        QVERIFY(ServerErrorEvent::fromArgs(ArgList()).isNull());
        // The two classes log differently. The init request gives the bare line, while the event
        // prints its list, which is ArgList[] when empty.
        QCOMPARE(capture.messages(),
                 (QStringList {QStringLiteral("Wrong args:"), QStringLiteral("Wrong args: \"ArgList[]\"")}));
    }

    void sessionIdNeverShows()
    {
        // 64 hex digits, so the id has 32 bytes.
        const QByteArray sessionId =
            QByteArray::fromHex("5e55103d00c0ffee5e55103d00c0ffee5e55103d00c0ffee5e55103d00c0ffee");
        ArgList args;
        args.appendInt32(8);
        args.appendByteArray(sessionId);
        test_support::LogCapture capture;
        const InitConnectionRequest request = InitConnectionRequest::fromArgs(args);
        QCOMPARE(request.userSessionId(), sessionId);
        QCOMPARE(request.toString(), QStringLiteral("InitConnectionRequest[requestId()=8]"));
        // The id is kept out of the text but not out of the encoding, so a round trip through
        // toArgs must bring it back.
        QCOMPARE(InitConnectionRequest::fromArgs(request.toArgs()).userSessionId(), sessionId);

        // A list that fails after the id still must not show it.
        args.removeLast();
        // The Int8 takes the id's place at index 1 and moves the id to index 2. The list is
        // refused while it still contains the secret.
        args.appendInt8(1);
        args.appendByteArray(sessionId);
        QVERIFY(InitConnectionRequest::fromArgs(args).isNull());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args:")});
        const QString hex = QString::fromLatin1(sessionId.toHex());
        QVERIFY(!capture.anyContains(hex) && !request.toString().contains(hex));
        QVERIFY(!capture.anyContains(QStringLiteral("ByteArray(")));
    }

    void handshakeResponseOptionalTail()
    {
        ArgList args = handshakeResponseArgs(QStringLiteral("relay.example.org"), 9443);
        // Spans both valid lists, so neither the absent nor the present tail may log anything.
        test_support::LogCapture capture;
        HandshakeResponse response = HandshakeResponse::fromArgs(args);
        QVERIFY(!response.isNull());
        QCOMPARE(response.requestId(), 9);
        QCOMPARE(response.error(), ResponseError());
        QCOMPARE(response.redirectHostPort(), HostPort(QStringLiteral("relay.example.org"), 9443));
        // Elements left out at the end read as empty values and do not make the message null.
        QCOMPARE(response.tolvarServerId(), QByteArray());
        QCOMPARE(response.networkMessageTypesSupportedByServer(), QVector<qint16>());

        args.appendByteArray(QByteArray::fromHex("00ff"));
        // The numbers are kept as they come and in their order, 999 included.
        args.appendInt16Vector({1, 2, 999});
        response = HandshakeResponse::fromArgs(args);
        QCOMPARE(response.tolvarServerId(), QByteArray::fromHex("00ff"));
        QCOMPARE(response.networkMessageTypesSupportedByServer(), (QVector<qint16> {1, 2, 999}));
        QCOMPARE(response.toArgs().toByteArray(), args.toByteArray());
        QCOMPARE(capture.records().size(), 0);

        ArgList wrongSeventh = handshakeResponseArgs(QStringLiteral("relay.example.org"), 9443);
        // Index 6 must hold a byte array. A wrong kind there refuses the message, while a
        // handshake request ignores its odd third element.
        wrongSeventh.appendString(QStringLiteral("id"));
        QVERIFY(HandshakeResponse::fromArgs(wrongSeventh).isNull());
        QCOMPARE(capture.messages().size(), 1);
    }

    void handshakeResponseRedirectMustBeDialable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Each row spoils one half of the address and leaves the other usable, so either fault
        // alone must be enough to drop the redirect.
        QTest::newRow("blank host") << " \t" << 9443;
        QTest::newRow("port 0") << "relay.example.org" << 0;
    }
    void handshakeResponseRedirectMustBeDialable()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        const HandshakeResponse response = HandshakeResponse::fromArgs(handshakeResponseArgs(host, quint16(port)));
        // Only the redirect is lost; the rest of the response stays usable.
        QVERIFY(!response.isNull());
        QVERIFY(response.redirectHostPort().isNull());
        ArgList written = response.toArgs();
        // Both variables start with values that differ from the expected ones, so a getter that
        // left them untouched would be noticed.
        QString writtenHost = QStringLiteral("unchanged");
        quint16 writtenPort = 1;
        QVERIFY(written.getString(4, &writtenHost) && written.getUInt16(5, &writtenPort));
        // The dropped address is written as an empty host and port 0, not as the values that were
        // received.
        QCOMPARE(writtenHost, QString());
        QCOMPARE(writtenPort, quint16(0));
    }

    void handshakeResponseTextAndErrorElement()
    {
        // An error made from a text alone gets the code CommonError, as the expected text shows.
        const HandshakeResponse response(3, ResponseError(QStringLiteral("busy")), 20, 21,
                                         HostPort(QStringLiteral("h"), 1), QByteArray::fromHex("0aff"), {1, 78});
        QCOMPARE(
            response.toString(),
            QStringLiteral("HandshakeResponse[requestId()=3, error()=ResponseError[m_errorCode.name()=CommonError, "
                           "m_errorText=busy], m_minProtocolVersionSupportedByServer=20, "
                           "m_maxProtocolVersionSupportedByServer=21, m_redirectHostPort=HostPort[m_host=h, "
                           "m_port=1], QString(m_tolvarServerId.toHex())=0aff, "
                           "m_networkMessageTypesSupportedByServer={1, 78}]"));
        // A default-made response is null and prints no fields.
        QCOMPARE(HandshakeResponse().toString(), QStringLiteral("HandshakeResponse[Null]"));
        const HandshakeResponse back = HandshakeResponse::fromArgs(response.toArgs());
        QCOMPARE(back.error(), response.error());
        QCOMPARE(back.toString(), response.toString());

        // A malformed error element reads as no error; the message stands.
        ArgList broken;
        broken.appendInt32(3);
        // A single byte is not a valid serialized error. The other elements are valid, so the log
        // line below can only come from this one.
        broken.appendByteArray(QByteArray::fromHex("00"));
        broken.appendInt16(20);
        broken.appendInt16(21);
        broken.appendString(QStringLiteral("h"));
        broken.appendUInt16(1);
        test_support::LogCapture capture;
        const HandshakeResponse tolerated = HandshakeResponse::fromArgs(broken);
        QVERIFY(!tolerated.isNull());
        QCOMPARE(tolerated.error(), ResponseError());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Invalid serializedResponseError")});
    }

    void initConnectionResponseStatus_data()
    {
        QTest::addColumn<int>("statusByte");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("logged");
        QTest::newRow("0") << 0 << int(InitConnectionResponse::Success) << false;
        QTest::newRow("1") << 1 << int(InitConnectionResponse::NoSuchUserSessionError) << false;
        // The numbers 2 and -1 have no status, so they fall back to UnknownError and are logged.
        // The number 3 is UnknownError's own and is read without a log line.
        QTest::newRow("2") << 2 << int(InitConnectionResponse::UnknownError) << true;
        QTest::newRow("-1") << -1 << int(InitConnectionResponse::UnknownError) << true;
        QTest::newRow("3") << 3 << int(InitConnectionResponse::UnknownError) << false;
    }
    void initConnectionResponseStatus()
    {
        QFETCH(int, statusByte);
        QFETCH(int, status);
        QFETCH(bool, logged);
        ArgList args;
        args.appendInt32(2);
        args.appendInt8(qint8(statusByte));
        test_support::LogCapture capture;
        const InitConnectionResponse response = InitConnectionResponse::fromArgs(args);
        QVERIFY(!response.isNull());
        QCOMPARE(int(response.status()), status);
        // The list has no error element, so the error stays empty even when the status tells of a
        // failure.
        QCOMPARE(response.error(), ResponseError());
        QCOMPARE(capture.messages(),
                 logged ? QStringList {QStringLiteral("Unexpected statusValue: %1").arg(statusByte)} : QStringList());
    }

    void initConnectionErrorResponseSendsOnlyItsStatus()
    {
        // Made from an error, the response takes the status UnknownError, written as 3. The
        // error's text stays in this object and shows in toString, but a receiver gets only the id
        // and the status.
        const InitConnectionResponse response(17, ResponseError(QStringLiteral("no session")));
        ArgList expected;
        expected.appendInt32(17);
        expected.appendInt8(3);
        QCOMPARE(response.toArgs().toByteArray(), expected.toByteArray());
        QCOMPARE(response.toString(),
                 QStringLiteral("InitConnectionResponse[requestId()=17, error()=ResponseError[m_errorCode.name()="
                                "CommonError, m_errorText=no session], m_status=3]"));
        QCOMPARE(InitConnectionResponse(17, InitConnectionResponse::Success).error(), ResponseError());
        // A default-made response must not look like a success.
        QCOMPARE(InitConnectionResponse().status(), InitConnectionResponse::UnknownError);
    }

    void serverErrorEvent()
    {
        ArgList wrong;
        // An Int32 where the explanation's string belongs.
        wrong.appendInt32(1);
        test_support::LogCapture capture;
        const ServerErrorEvent refused = ServerErrorEvent::fromArgs(wrong);
        QVERIFY(refused.isNull());
        // The type is known even for a null event, since it belongs to the class and not to the
        // content.
        QCOMPARE(refused.type().value(), qint16(70));
        QCOMPARE(refused.explanation(), QString());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:1]\"")});

        const ServerErrorEvent event(QStringLiteral("You need to login first"));
        // An event carries no request id and belongs to neither of the two other families.
        QVERIFY(!event.isRequest() && !event.isResponse() && !event.isNull());
        QCOMPARE(ServerErrorEvent::fromArgs(event.toArgs()).explanation(), event.explanation());
        QCOMPARE(event.toString(), QStringLiteral("ServerErrorEvent[m_explanation=You need to login first]"));
    }
};

TOLVAR_TEST_CLASS(HandshakeMessagesTest)
#include "tst_handshake_messages.moc"
