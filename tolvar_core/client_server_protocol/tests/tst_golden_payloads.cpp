/*
 * Checks the wire format of the protocol's messages against stored payloads: what the factory
 * builds from the bytes must encode to the same bytes again. A payload starts with a two-byte type
 * number followed by its elements, and the helpers cut or patch payloads on that layout before
 * they reach NetworkMessage::createFromByteArray. The tests go from single messages to error
 * responses, log output, decoding on several threads and a framed exchange between client and
 * server. Some tests take the first row of a type, so the order of the golden rows matters.
 */
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/network_message_type_table.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response.h"
#include "element_rows.h"
#include "factory_type_lists.h"
#include "golden_payloads.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/data_frame.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSize>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <vector>

using namespace client_server_protocol;
using protocol_test::AnsweredRequests;
using protocol_test::Elements;
using protocol_test::SecretTypes;

namespace {

// Upper limit handed to DataFrame::readFrom: 8 * 1024 * 1024 = 8388608 bytes.
constexpr int MaxFrameDataLength = 8 * 1024 * 1024;

QList<protocol_golden::GoldenPayload> goldenPayloads()
{
    return protocol_golden::allGoldenPayloads();
}

// Looks a row up by its exact name. A name without a row ends the whole test program through
// qFatal, so the return after it only satisfies the compiler.
QByteArray golden(const QString &name)
{
    for (const protocol_golden::GoldenPayload &row : goldenPayloads()) {
        if (row.name == name)
            return row.payload;
    }
    qFatal("no golden payload %s", qPrintable(name));
    return QByteArray();
}

// Gives each payload a frame of its own and joins the frames without a separator, so the reader
// must find the borders from the frames themselves.
QByteArray framed(const QVector<QByteArray> &payloads)
{
    QByteArray stream;
    for (const QByteArray &payload : payloads)
        stream += DataFrame(payload).toByteArray();
    return stream;
}

// Cuts the stream into frames, builds each message and frames its encoding
// again; the messages go to *messages in stream order.
QByteArray decodeAndEncodeAgain(QByteArray stream, std::vector<std::unique_ptr<NetworkMessage>> *messages)
{
    QByteArray again;
    // readFrom gets a pointer to the stream and takes the frame off its front, so each step sees
    // the rest. The null frame that ends the loop means either that the stream is used up or that
    // no frame can be cut from what is left.
    for (DataFrame frame = DataFrame::readFrom(&stream, MaxFrameDataLength); !frame.isNull();
         frame = DataFrame::readFrom(&stream, MaxFrameDataLength)) {
        // The vector owns the message before it is checked, so after a failed decode its last
        // element is a null pointer.
        messages->emplace_back(NetworkMessage::createFromByteArray(frame.data()));
        if (!messages->back())
            return QByteArray();
        again += DataFrame(messages->back()->toByteArray()).toByteArray();
    }
    // Leftover bytes make the result empty. It then differs from any non-empty input, and the
    // caller's comparison fails.
    return stream.isEmpty() ? again : QByteArray();
}

// The message must not be a null pointer. A message of another class throws std::bad_cast, because
// the cast is to a reference.
template <typename M>
const M &as(const std::unique_ptr<NetworkMessage> &message)
{
    return dynamic_cast<const M &>(*message);
}

// The golden payload of a type, with its request id (its first element) set.
QByteArray withRequestId(QByteArray payload, qint32 requestId)
{
    // The id's value starts at offset 3, after two bytes of type number and one byte that opens
    // the first element. An id of 41 puts 29 00 00 00 at offsets 3 to 6. The payload is a by-value
    // copy and data() detaches it, so the golden row keeps its own id.
    qToLittleEndian(requestId, payload.data() + 3);
    return payload;
}

// The first row of the type.
QByteArray goldenOfType(int type)
{
    // The type is read from the payload's bytes, not from the row's name. With two rows of one
    // type the earlier one wins.
    for (const protocol_golden::GoldenPayload &row : goldenPayloads()) {
        if (NetworkMessage::type(row.payload).value() == type)
            return row.payload;
    }
    qFatal("no golden payload of type %d", type);
    return QByteArray();
}

// What the factory makes of each golden payload, in text: the same on any thread.
QStringList decodedTexts(const QList<protocol_golden::GoldenPayload> &payloads)
{
    QStringList texts;
    for (const protocol_golden::GoldenPayload &row : payloads) {
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(row.payload));
        // toString() leaves some fields out, such as a login's password, so the hex of the
        // encoding is added to compare those too. A refused payload becomes the word null and
        // keeps its place in the list.
        texts.append(message ? message->toString() + QString::fromLatin1(message->toByteArray().toHex())
                             : QStringLiteral("null"));
    }
    return texts;
}

// The golden list of a type with its string or byte-array element at index
// replaced by the sentinel and cut just after it: as it is, with a stray
// element after it, and with the sentinel in the other of the two kinds.
// Empty when that element is of another kind.
QList<QByteArray> brokenAfter(const QByteArray &golden, int index, const QByteArray &sentinel)
{
    // The first two bytes are the type number, which is no part of the element list. They are put
    // back in front of each result.
    const ArgList whole = protocol_test::args(golden.mid(2));
    QString text;
    QByteArray bytes;
    const bool isString = whole.getString(index, &text);
    if (!isString && !whole.getByteArray(index, &bytes))
        return {};
    // Keeps the elements before index. With four elements and index 1, three are removed and one
    // stays, and the sentinel then takes position 1.
    ArgList head = whole;
    while (head.count() > index)
        head.removeLast();
    ArgList asString = head;
    asString.appendString(QString::fromLatin1(sentinel));
    ArgList asBytes = head;
    asBytes.appendByteArray(sentinel);
    // The cut list keeps the element's own kind. If index was the last element, the list still has
    // its full shape and may well decode, so callers must expect that not each result is refused.
    ArgList cut = isString ? asString : asBytes;
    ArgList stray = cut;
    stray.appendSize(QSize(1, 1));
    const ArgList otherKind = isString ? asBytes : asString;
    return {golden.left(2) + cut.toByteArray(), golden.left(2) + stray.toByteArray(),
            golden.left(2) + otherKind.toByteArray()};
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class GoldenPayloadsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row bears its type's name (a second row of a type adds to it),
    // and every type that the factory builds has a row.
    void oneRowPerType()
    {
        QSet<QString> names;
        QSet<int> types;
        for (const protocol_golden::GoldenPayload &row : goldenPayloads()) {
            QVERIFY2(!names.contains(row.name), qPrintable(row.name));
            names.insert(row.name);
            const NetworkMessageType type = NetworkMessage::type(row.payload);
            // Makes the two spellings comparable: login_request becomes loginrequest, as does
            // LoginRequest in lower case.
            const QString spelled = QString(row.name).remove(QLatin1Char('_'));
            if (types.contains(type.value()))
                QVERIFY2(spelled.startsWith(type.name().toLower()), qPrintable(row.name));
            else
                QCOMPARE(spelled, type.name().toLower());
            // Inserted after the check, so that the first row of a type is held to the exact name
            // and only later rows may add to it. The plainly named row must therefore come first.
            types.insert(type.value());
        }
        QStringList missing;
// The table macro expands this once per message type. The kind is compared as text, and types of a
// kind other than Received need no row.
#define TOLVAR_CREATED_TYPE(number, name, kind, errorResponse) \
    if (QLatin1String(#kind) == QLatin1String("Received") && !types.contains(number)) \
        missing.append(QStringLiteral(#name));
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_CREATED_TYPE)
#undef TOLVAR_CREATED_TYPE
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        // Pins the number of distinct types with a row. A row for a new type changes it, a second
        // row for a known type does not.
        QCOMPARE(types.size(), 284);
    }

    void decodesAndEncodesByteForByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const protocol_golden::GoldenPayload &row : goldenPayloads())
            QTest::newRow(qPrintable(row.name)) << row.payload;
    }
    void decodesAndEncodesByteForByte()
    {
        QFETCH(QByteArray, bytes);
        // Created before the decoding, so that the check for zero records covers decoding,
        // encoding, printing and cloning alike.
        test_support::LogCapture capture;
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(bytes));
        QVERIFY(message);
        QVERIFY(!message->isNull());
        QCOMPARE(message->type(), NetworkMessage::type(bytes));
        QVERIFY2(message->toString().startsWith(message->type().name() + QLatin1Char('[')),
                 qPrintable(message->toString()));
        QCOMPARE(message->toByteArray(), bytes);
        // The clone is made through the base class, so comparing type, bytes and text shows that
        // the derived class copies all of itself.
        const std::unique_ptr<NetworkMessage> copy(message->clone());
        QCOMPARE(copy->type(), message->type());
        QCOMPARE(copy->toByteArray(), bytes);
        QCOMPARE(copy->toString(), message->toString());
        QCOMPARE(capture.records().size(), 0);

        // The same bytes seed the factory's fuzzer.
        const QString corpus = QFINDTESTDATA("../../../fuzz/corpus/fuzz_client_server_protocol");
        QVERIFY(!corpus.isEmpty());
        // The seed file bears the row's name. A golden row that is added, renamed or changed needs
        // the same change in the corpus, or this test fails.
        QFile seed(QDir(corpus).filePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(seed.open(QIODevice::ReadOnly), qPrintable(seed.fileName()));
        QCOMPARE(seed.readAll(), bytes);
    }

    void errorResponses_data()
    {
        QTest::addColumn<int>("requestType");
        QTest::addColumn<int>("responseType");
        for (const int type : AnsweredRequests) {
            // A response normally has the number after its request's, as 7 is answered by 8.
            // Request 78 is the exception and is answered by 6.
            QTest::newRow(qPrintable(NetworkMessageType::fromInt16Value(qint16(type)).name()))
                << type << (type == 78 ? 6 : type + 1);
        }
    }
    void errorResponses()
    {
        QFETCH(int, requestType);
        QFETCH(int, responseType);
        const ResponseError error(ResponseErrorCode::ClientError, QStringLiteral("Not a moderator"));
        // Zero and a negative id must come back unchanged too, not be taken for an absent id.
        for (const qint32 requestId : {41, 0, -5}) {
            const std::unique_ptr<NetworkMessage> decoded(
                NetworkMessage::createFromByteArray(withRequestId(goldenOfType(requestType), requestId)));
            // Must stay before the static_cast below, which does not check the type itself.
            QVERIFY(decoded && decoded->isRequest());
            const Request &request = static_cast<const Request &>(*decoded);
            QCOMPARE(request.requestId(), requestId);
            test_support::LogCapture capture;
            const QSharedPointer<NetworkMessage> response = NetworkMessage::createErrorResponse(request, error);
            const QSharedPointer<NetworkMessage> again = NetworkMessage::createErrorResponse(request, error);
            QCOMPARE(capture.records().size(), 0);
            QVERIFY(response && again);
            // Two calls must give two objects, so no caller shares a response with another.
            QVERIFY(response.data() != again.data());
            QCOMPARE(response->type().value(), qint16(responseType));
            QVERIFY(response->isResponse());
            const Response &answer = static_cast<const Response &>(*response);
            QCOMPARE(answer.requestId(), requestId);
            QCOMPARE(answer.error().toString(), error.toString());
            QCOMPARE(again->toByteArray(), response->toByteArray());
        }
    }

    void errorResponsesOfResponsesWithoutAnErrorElement()
    {
        const ResponseError error(ResponseErrorCode::ClientError, QStringLiteral("Not a moderator"));
        const auto wire = [&error](int requestType) {
            const std::unique_ptr<NetworkMessage> request(
                NetworkMessage::createFromByteArray(withRequestId(goldenOfType(requestType), 9)));
            return NetworkMessage::createErrorResponse(static_cast<const Request &>(*request), error)->toByteArray();
        };
        // These responses have no element for the error, so its code and text do not reach the
        // wire. Type 4 holds the request id 9 and two zeros; types 8 and 6 hold an Int8 of 3 after
        // the id.
        QCOMPARE(wire(3), protocol_test::payload(4, Elements().int32(9).int64(0).int64(0)));
        QCOMPARE(wire(7),
                 protocol_test::payload(8, Elements().int32(9).int8(3).bytes(QByteArray()).int64(0).boolean(false)));
        QCOMPARE(wire(78), protocol_test::payload(6, Elements().int32(9).int8(3)));
    }

    void otherRequestsHaveNoErrorResponse()
    {
        int others = 0;
        test_support::LogCapture capture;
        for (const protocol_golden::GoldenPayload &row : goldenPayloads()) {
            const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(row.payload));
            if (!message->isRequest() || AnsweredRequests.contains(message->type().value()))
                continue;
            ++others;
            // The result must be a null pointer, and asking for it must not log anything.
            QVERIFY2(!NetworkMessage::createErrorResponse(static_cast<const Request &>(*message), ResponseError()),
                     qPrintable(row.name));
        }
        // Without this the test would pass even if the loop had skipped each row.
        QVERIFY(others > 0);
        QCOMPARE(capture.records().size(), 0);
    }

    // A refused message with a secret logs the class's bare line and the
    // factory's, and nothing of the secret.
    void secretsStayOutOfTheLog_data()
    {
        QTest::addColumn<int>("type");
        for (const int type : SecretTypes)
            QTest::newRow(qPrintable(NetworkMessageType::fromInt16Value(qint16(type)).name())) << type;
    }
    void secretsStayOutOfTheLog()
    {
        QFETCH(int, type);
        // Plain ASCII, so the same characters can stand in a string and in a byte array, and one
        // search finds both.
        const QByteArray sentinel("Sentinel-7f3a9c41d2e85b06");
        const QByteArray whole = goldenOfType(type);
        const QString name = NetworkMessageType::fromInt16Value(qint16(type)).name();
        int refused = 0;
        // Elements that are neither string nor byte array yield an empty list from brokenAfter and
        // are passed over.
        for (int index = 0; index < protocol_test::args(whole.mid(2)).count(); ++index) {
            for (const QByteArray &payload : brokenAfter(whole, index, sentinel)) {
                // A fresh capture for each payload, as the exact two-line comparison below must
                // not see lines of an earlier one.
                test_support::LogCapture capture;
                const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
                const QString leak = protocol_test::leakIn(capture, sentinel);
                QVERIFY2(leak.isEmpty(), qPrintable(leak));
                // Some altered lists still decode. The leak check above has already covered them,
                // but there is no refusal to compare.
                if (message)
                    continue;
                ++refused;
                QCOMPARE(capture.messages(),
                         QStringList({QStringLiteral("Wrong args:"),
                                      QStringLiteral("Cannot create %1 from QByteArray").arg(name)}));
            }
        }
        QVERIFY(refused > 0);
    }

    // The factory keeps no state: four threads decoding the whole set at once
    // see what one thread sees.
    void decodingOnFourThreadsAtOnce()
    {
        const QList<protocol_golden::GoldenPayload> payloads = goldenPayloads();
        // Computed on this thread before the others start. The threads only read it and the
        // payloads.
        const QStringList expected = decodedTexts(payloads);
        constexpr int Rounds = 20;
        // Atomic because the threads add to it concurrently. They count instead of asserting, so
        // the verdict is given on the test's own thread; four threads with 20 rounds make 80
        // comparisons.
        std::atomic<int> mismatches {0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back(QThread::create([&] {
                for (int round = 0; round < Rounds; ++round) {
                    if (decodedTexts(payloads) != expected)
                        ++mismatches;
                }
            }));
            threads.back()->start();
        }
        // The lambdas hold references to locals of this function, so the threads must have ended
        // before it returns and before the count is read.
        for (const std::unique_ptr<QThread> &thread : threads)
            QVERIFY(thread->wait());
        QCOMPARE(mismatches.load(), 0);
    }

    // What a client sends on a new connection and what the server answers.
    void clientExchange()
    {
        ArgList handshake = Elements().int32(1).int32(21).string(QStringLiteral("chat.example.org")).list();
        handshake.appendUInt16(7443);
        const QByteArray handshakeRequest = protocol_test::payload(1, handshake.toByteArray());
        QVector<qint16> typeNumbers;
        for (const NetworkMessageType type : NetworkMessageType::allValues())
            typeNumbers.append(type.value());
        // All type numbers, against the 284 types that have a golden row.
        QCOMPARE(typeNumbers.size(), 289);
        const QByteArray serverId = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
        // The empty byte array stands for no error, and the empty host with port 0 for no
        // redirect.
        ArgList handshakeAnswer = Elements().int32(1).bytes(QByteArray()).int16(21).int16(21).string(QString()).list();
        handshakeAnswer.appendUInt16(0);
        handshakeAnswer.appendByteArray(serverId);
        handshakeAnswer.appendInt16Vector(typeNumbers);
        const QByteArray handshakeResponse = protocol_test::payload(2, handshakeAnswer.toByteArray());

        const QByteArray fromClient =
            framed({handshakeRequest, golden(QStringLiteral("login_request")), golden(QStringLiteral("ping_request"))});
        const QByteArray fromServer = framed(
            {handshakeResponse, golden(QStringLiteral("login_response")), golden(QStringLiteral("ping_response"))});

        test_support::LogCapture capture;
        std::vector<std::unique_ptr<NetworkMessage>> sent;
        // Comes before the messages are indexed: a failed decode gives an empty result and stops
        // the test here.
        QCOMPARE(decodeAndEncodeAgain(fromClient, &sent), fromClient);
        std::vector<std::unique_ptr<NetworkMessage>> answers;
        QCOMPARE(decodeAndEncodeAgain(fromServer, &answers), fromServer);
        QCOMPARE(capture.records().size(), 0);

        QCOMPARE(sent.size(), size_t(3));
        QCOMPARE(answers.size(), size_t(3));
        QCOMPARE(as<HandshakeRequest>(sent[0]).toString(),
                 QStringLiteral("HandshakeRequest[requestId()=1, m_clientProtocolVersion=21, "
                                "m_tolvarServerHostPort=HostPort[m_host=chat.example.org, m_port=7443]]"));
        QCOMPARE(as<LoginRequest>(sent[1]).toString(),
                 QStringLiteral("LoginRequest[requestId()=8, m_userName=anna, m_clientOsType.name()=iOS, "
                                "m_clientDeviceToken=device-token, m_isClientSignedByProductionCertificate=true]"));
        // The password is decoded although the text above does not show it. The same holds for the
        // session id of the login response.
        QCOMPARE(as<LoginRequest>(sent[1]).password(), QStringLiteral("s3cr3t"));
        const auto &accepted = as<HandshakeResponse>(answers[0]);
        QCOMPARE(accepted.maxProtocolVersionSupportedByServer(), qint16(21));
        QCOMPARE(accepted.networkMessageTypesSupportedByServer(), typeNumbers);
        QVERIFY(accepted.redirectHostPort().isNull());
        const auto &login = as<LoginResponse>(answers[1]);
        QCOMPARE(login.requestId(), as<LoginRequest>(sent[1]).requestId());
        QCOMPARE(login.userSessionId(), QByteArray(32, '\x11'));
        QCOMPARE(login.toString(),
                 QStringLiteral("LoginResponse[requestId()=8, error()=ResponseError[m_errorCode.name()=NoError, "
                                "m_errorText=], m_status.name()=Success, m_userId=42, m_isCloudModeEnabled=false]"));
        const auto &ping = as<PingRequest>(sent[2]);
        const auto &pong = as<PingResponse>(answers[2]);
        QCOMPARE(pong.requestId(), ping.requestId());
        QCOMPARE(pong.clientTimestampUtcInMillis(), ping.clientTimestampUtcInMillis());
        // The response repeats the client's timestamp, so the difference is the 15 milliseconds
        // between the two golden values.
        QCOMPARE(pong.serverTimestampUtcInMillis() - ping.clientTimestampUtcInMillis(), qint64(15));
    }
};

TOLVAR_TEST_CLASS(GoldenPayloadsTest)
#include "tst_golden_payloads.moc"
