/*
 * Checks how messages pass between bytes and objects. A payload is a two-byte type followed by a
 * list of tagged elements, and NetworkMessage::createFromByteArray turns it into an object of the
 * class for that type, or returns null and logs. The helpers put payloads together without the
 * message classes, so the factory's input does not depend on their encoders. Other tests follow
 * messages through toByteArray, clone and createErrorResponse. Captures are opened before the
 * calls under test, since refusals are told apart by their log lines.
 */
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/user_session_id_hash.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCryptographicHash>
#include <QTest>

#include <memory>

using namespace client_server_protocol;

namespace protocol_test {

// Registry names in a namespace of their own: the machinery does not care
// where a class lives, and these never meet the real classes of later work.
class PingRequest : public Request {
    TOLVAR_REQUEST(PingRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};
// Serves errorResponses as the request for which createErrorResponse has no response to give.
class CreateUserRequest : public Request {
    TOLVAR_REQUEST(CreateUserRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};
TOLVAR_DEFINE_MESSAGE(PingRequest)
TOLVAR_DEFINE_MESSAGE(CreateUserRequest)

} // namespace protocol_test

namespace {

// Puts a whole message together by hand; the default empty list leaves just the two type bytes.
QByteArray payload(quint16 type, const ArgList &args = ArgList())
{
    QByteArray bytes;
    // Low byte first, whatever the byte order of the host: 70 becomes 46 00 and 256 becomes 00 01.
    bytes.append(char(type & 0xFF));
    bytes.append(char(type >> 8));
    return bytes + args.toByteArray();
}

// The elements follow the fields of HandshakeRequest in order and type: request id 12, the number
// 21, then host and port, which the request joins into one HostPort.
ArgList handshakeArgs()
{
    ArgList args;
    args.appendInt32(12);
    args.appendInt32(21);
    args.appendString(QStringLiteral("chat.example.org"));
    args.appendUInt16(7443);
    return args;
}

} // namespace

class NetworkMessageTest : public QObject {
    Q_OBJECT

private slots:
    void requestWithOnlyRequestIdEncodesTypeAndOneInt32()
    {
        const protocol_test::PingRequest request(7);
        QVERIFY(!request.isNull());
        QVERIFY(request.isRequest());
        QVERIFY(!request.isResponse());
        // Type 3 as 03 00, then the Int32 tag 06 and the id 7 in four little-endian bytes.
        QCOMPARE(request.toByteArray(), QByteArray::fromHex("0300"
                                                            "0607000000"));
        QCOMPARE(protocol_test::PingRequest().toString(), QStringLiteral("PingRequest[Null]"));
        QCOMPARE(request.toString(), QStringLiteral("PingRequest[requestId()=7]"));
    }

    void typeOfPayload()
    {
        QCOMPARE(NetworkMessage::type(QByteArray::fromHex("0100")).value(), qint16(1));
        // Bytes after the first two play no part: 00 01 gives 256 although ff follows.
        QCOMPARE(NetworkMessage::type(QByteArray::fromHex("0001ff")).value(), qint16(256));
        test_support::LogCapture capture;
        // A payload too short for a type gives 0, the number of Unknown, so the log line is what
        // sets it apart from a payload that really starts with 00 00.
        QCOMPARE(NetworkMessage::type(QByteArray::fromHex("01")).value(), qint16(0));
        QCOMPARE(capture.messages(),
                 QStringList {QStringLiteral("serializedNetworkMessage.length() too small: 1. Must be at least 2.")});
    }

    void factoryBuildsKnownClasses()
    {
        test_support::LogCapture capture;
        // The factory returns a raw pointer that the caller owns. The unique_ptr takes it at once,
        // because a failing check leaves the test early and would leak it otherwise.
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload(1, handshakeArgs())));
        QVERIFY(message);
        QCOMPARE(message->type().value(), qint16(NetworkMessageType::HandshakeRequest));
        auto *handshake = dynamic_cast<HandshakeRequest *>(message.get());
        QVERIFY(handshake);
        QCOMPARE(handshake->requestId(), 12);
        QCOMPARE(handshake->tolvarServerHostPort(), HostPort(QStringLiteral("chat.example.org"), 7443));
        QCOMPARE(message->toByteArray(), payload(1, handshakeArgs()));

        ArgList event;
        event.appendString(QStringLiteral("You need to login first"));
        // 70 is the type of ServerErrorEvent. The reset frees the first message, so the handshake
        // pointer must not be used from here on.
        message.reset(NetworkMessage::createFromByteArray(payload(70, event)));
        QVERIFY(dynamic_cast<ServerErrorEvent *>(message.get()));
        QCOMPARE(capture.records().size(), 0);
    }

    void factoryRefusals_data()
    {
        // The lines of a row stand in the order in which they are logged: what a called step
        // reports comes before the factory's own line.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QString unexpected = QStringLiteral("Unexpected NetworkMessage::NetworkMessageType: \"%1\"");
        // No bytes at all give two lines: type() reports the length and returns 0, then the
        // factory refuses 0.
        QTest::newRow("empty") << QByteArray()
                               << QStringList {
                                      QStringLiteral("serializedNetworkMessage.length() too small: 0. Must be at "
                                                     "least 2."),
                                      unexpected.arg(0)};
        // ff ff is -1. The conversion reports it and puts Unknown in its place, so the factory's
        // line names 0 and not -1.
        QTest::newRow("type -1") << QByteArray::fromHex("ffff0605000000")
                                 << QStringList {QStringLiteral("Unexpected value: -1"), unexpected.arg(0)};
        QTest::newRow("one byte") << QByteArray::fromHex("01")
                                  << QStringList {
                                         QStringLiteral("serializedNetworkMessage.length() too small: 1. Must be at "
                                                        "least 2."),
                                         unexpected.arg(0)};
        // 0 is itself an entry of the type table, so the conversion stays silent and only the
        // factory complains.
        QTest::newRow("unknown") << QByteArray::fromHex("0000") << QStringList {unexpected.arg(0)};
        // Bare type bytes hand an empty list to the class (a class with a
        // secret logs the bare "Wrong args:"); little-endian, so 00 01 is 256.
        for (const int type : {1, 7, 222, 256}) {
            // The name comes from the type table, so the row title and the expected line follow
            // the table.
            const QString name = NetworkMessageType::fromInt16Value(qint16(type)).name();
            QTest::newRow(qPrintable(QStringLiteral("bare %1").arg(name)))
                << payload(quint16(type))
                << QStringList {type == 7 ? QStringLiteral("Wrong args:") : QStringLiteral("Wrong args: \"ArgList[]\""),
                                QStringLiteral("Cannot create %1 from QByteArray").arg(name)};
        }
        // These numbers convert without an "Unexpected value" line, so the table knows them, but
        // the factory still refuses them. Its line keeps the number itself, unlike the rows above
        // that end in 0.
        for (const int type : {75, 158, 204, 205})
            QTest::newRow(qPrintable(QString::number(type)))
                << payload(quint16(type), handshakeArgs()) << QStringList {unexpected.arg(type)};
        // The Int32 5 is complete, but the 0 after it starts no element. The whole list is refused
        // at parsing, so no "Wrong args" line from the class appears.
        QTest::newRow("tag 0") << QByteArray::fromHex("0100"
                                                      "0605000000"
                                                      "00")
                               << QStringList {QStringLiteral("Cannot create args")};
        // The tag 06 calls for four bytes and only two follow.
        QTest::newRow("past the end") << QByteArray::fromHex("0100"
                                                             "060500")
                                      << QStringList {QStringLiteral("Cannot create args")};
        // A count that promises more bytes than there are is refused before
        // anything is reserved for it.
        QTest::newRow("vector count past the end") << QByteArray::fromHex("0200"
                                                                          "0e"
                                                                          "ffffff7f"
                                                                          "0100")
                                                   << QStringList {QStringLiteral("Cannot create args")};
        QTest::newRow("empty list") << QByteArray::fromHex("0100")
                                    << QStringList {QStringLiteral("Wrong args: \"ArgList[]\""),
                                                    QStringLiteral("Cannot create HandshakeRequest from QByteArray")};
        ArgList wrong;
        // This list is well formed, so parsing succeeds and the refusal comes from the class,
        // whose first element is the Int32 request id.
        wrong.appendString(QStringLiteral("x"));
        QTest::newRow("other class's list")
            << payload(1, wrong)
            << QStringList {QStringLiteral("Wrong args: \"ArgList[String[x]]\""),
                            QStringLiteral("Cannot create HandshakeRequest from QByteArray")};
    }
    void factoryRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        QCOMPARE(NetworkMessage::createFromByteArray(bytes), nullptr);
        QCOMPARE(capture.messages(), lines);
        for (const test_support::CapturedLog &record : capture.records())
            QCOMPARE(record.type, QtCriticalMsg);
        // The class and the type conversion log from their own functions;
        // every other line comes from the factory.
        for (const test_support::CapturedLog &record : capture.records()) {
            if (record.message.startsWith(QLatin1String("Wrong args:"))
                || record.message.startsWith(QLatin1String("Unexpected value:")))
                continue;
            // The length line comes from type(), which the factory calls. The opening bracket at
            // the end of each name keeps a longer function name from matching.
            const QLatin1String function(record.message.startsWith(QLatin1String("serializedNetworkMessage"))
                                             ? "NetworkMessage::type("
                                             : "NetworkMessage::createFromByteArray(");
            QVERIFY2(record.function.contains(function), qPrintable(record.function));
        }
    }

    void bareTypeOfAClassWithoutFields()
    {
        test_support::LogCapture capture;
        // 45 00 is type 69. For a class without fields an empty list is a complete message, so the
        // text ends in [] and not in [Null].
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(QByteArray::fromHex("4500")));
        QVERIFY(message);
        QCOMPARE(message->toString(), QStringLiteral("DataSyncRequiredEvent[]"));
        QCOMPARE(message->toByteArray(), QByteArray::fromHex("4500"));
        QCOMPARE(capture.records().size(), 0);
    }

    void theSameListUnderTheRightTypeIsBuilt()
    {
        // Under type 1 this list is refused, as the last row of factoryRefusals shows; under 70 it
        // fills the one field of ServerErrorEvent.
        ArgList explanation;
        explanation.appendString(QStringLiteral("x"));
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload(70, explanation)));
        QVERIFY(message);
        QCOMPARE(message->toString(), QStringLiteral("ServerErrorEvent[m_explanation=x]"));
    }

    // Whatever class a later change adds, the factory gives it only under its
    // own type, and for the bare type bytes either refuses or builds it.
    void everyRegisteredTypeBuildsOnlyItsOwnClass()
    {
        // Refusals log here, and how many there are depends on the classes that exist, so the
        // lines are captured but not compared.
        test_support::LogCapture capture;
        for (const NetworkMessageType type : NetworkMessageType::allValues()) {
            for (const ArgList &args : {ArgList(), handshakeArgs()}) {
                std::unique_ptr<NetworkMessage> message(
                    NetworkMessage::createFromByteArray(payload(quint16(type.value()), args)));
                // Null is a permitted answer for any type and list; the checks below bind only the
                // messages that were built.
                if (!message)
                    continue;
                QCOMPARE(message->type(), type);
                QVERIFY(!message->isNull());
                QVERIFY2(message->toString().startsWith(type.name()), qPrintable(message->toString()));
                // The second reading is compared with the message's own bytes and not with args,
                // so a class that replaces a value while reading still passes as long as its
                // output is stable.
                std::unique_ptr<NetworkMessage> again(NetworkMessage::createFromByteArray(message->toByteArray()));
                QVERIFY(again);
                QCOMPARE(again->toByteArray(), message->toByteArray());
            }
        }
    }

    void errorResponses_data()
    {
        QTest::addColumn<int>("requestId");
        // The id is copied into the response as it is; zero and negative ids must not be taken for
        // a missing one.
        QTest::newRow("positive") << 41;
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }
    void errorResponses()
    {
        QFETCH(int, requestId);
        const ResponseError error(QStringLiteral("Access denied"));
        // One capture spans every call below, so building a response and declining a request must
        // both be silent.
        test_support::LogCapture capture;

        const HandshakeRequest handshake = HandshakeRequest(requestId, 21, HostPort(QStringLiteral("localhost"), 1));
        QSharedPointer<NetworkMessage> response = NetworkMessage::createErrorResponse(handshake, error);
        QVERIFY(response);
        auto *handshakeResponse = dynamic_cast<HandshakeResponse *>(response.data());
        QVERIFY(handshakeResponse);
        QCOMPARE(handshakeResponse->requestId(), requestId);
        QCOMPARE(handshakeResponse->error(), error);
        // An error response counts as a filled message even though its server id is empty, as the
        // next check shows.
        QVERIFY(!handshakeResponse->isNull());
        QCOMPARE(handshakeResponse->tolvarServerId(), QByteArray());

        const InitConnectionRequest init(requestId, QByteArray(32, 'k'));
        // The assignment releases the handshake response. The raw handshakeResponse pointer does
        // not keep it alive, so its checks have to come before this line.
        response = NetworkMessage::createErrorResponse(init, error);
        auto *initResponse = dynamic_cast<InitConnectionResponse *>(response.data());
        QVERIFY(initResponse);
        QCOMPARE(initResponse->type().value(), qint16(6));
        QCOMPARE(initResponse->requestId(), requestId);
        // InitConnectionResponse has a status beside its error. The caller passes none, and the
        // response is given UnknownError.
        QCOMPARE(initResponse->status(), InitConnectionResponse::UnknownError);
        QCOMPARE(initResponse->error(), error);

        // Each call makes a new object. The first response is still held here, so equal addresses
        // could not come from reused memory.
        QSharedPointer<NetworkMessage> again = NetworkMessage::createErrorResponse(init, error);
        QVERIFY(again && again.data() != response.data());

        // A request without a matching response class gives a null pointer and no log line, so
        // callers have to test the result.
        QVERIFY(!NetworkMessage::createErrorResponse(protocol_test::CreateUserRequest(requestId), error));
        QCOMPARE(capture.records().size(), 0);
    }

    void cloneIsAnIndependentCopy()
    {
        const HandshakeResponse response(5, ResponseError(), 21, 21, HostPort(), QByteArray(16, 'i'), {1, 2});
        // clone returns an object that the caller owns. The cast shows that the copy keeps its
        // class although it is held through the base pointer.
        std::unique_ptr<NetworkMessage> copy(response.clone());
        QVERIFY(dynamic_cast<HandshakeResponse *>(copy.get()));
        QCOMPARE(copy->toByteArray(), response.toByteArray());
        QCOMPARE(copy->toString(), response.toString());
    }

    void userSessionIdHash()
    {
        // The slot has the same name as the function and hides it inside this class, so the
        // namespace must be written out despite the using directive.
        const QByteArray empty = client_server_protocol::userSessionIdHash(QByteArray());
        QCOMPARE(empty, QByteArray::fromHex("da39a3ee5e6b4b0d3255bfef95601890"));
        // SHA-1 gives 20 bytes and the function keeps the first 16; for empty input those are the
        // literal above.
        QCOMPARE(empty, QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1).left(16));
        // An input of 32 bytes shows that the length of the result does not follow the length of
        // the id.
        const QByteArray id(32, '\x5a');
        QCOMPARE(client_server_protocol::userSessionIdHash(id).size(), 16);
        QCOMPARE(client_server_protocol::userSessionIdHash(id),
                 QCryptographicHash::hash(id, QCryptographicHash::Sha1).left(16));
    }
};

TOLVAR_TEST_CLASS(NetworkMessageTest)
#include "tst_network_message.moc"
