#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "element_rows.h"
#include "golden_payloads.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/data_frame.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

constexpr int MaxFrameDataLength = 8 * 1024 * 1024;

QList<protocol_golden::GoldenPayload> goldenPayloads()
{
    return protocol_golden::pingGoldenPayloads() + protocol_golden::loginGoldenPayloads()
           + protocol_golden::roomGoldenPayloads() + protocol_golden::synchronisationGoldenPayloads()
           + protocol_golden::textMessageChangeGoldenPayloads() + protocol_golden::issueGoldenPayloads()
           + protocol_golden::synchronisationRequestGoldenPayloads() + protocol_golden::permissionGoldenPayloads()
           + protocol_golden::roomSettingGoldenPayloads() + protocol_golden::callEventGoldenPayloads()
           + protocol_golden::mediaStreamGoldenPayloads() + protocol_golden::attachmentChangeGoldenPayloads();
}

QByteArray golden(const QString &name)
{
    for (const protocol_golden::GoldenPayload &row : goldenPayloads()) {
        if (row.name == name)
            return row.payload;
    }
    qFatal("no golden payload %s", qPrintable(name));
    return QByteArray();
}

// "PingScoresResponse" gives "ping_scores_response".
QString seedName(const QString &typeName)
{
    static const QRegularExpression wordStart(QStringLiteral("(?<=[a-z])(?=[A-Z])"));
    return QString(typeName).replace(wordStart, QStringLiteral("_")).toLower();
}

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
    for (DataFrame frame = DataFrame::readFrom(&stream, MaxFrameDataLength); !frame.isNull();
         frame = DataFrame::readFrom(&stream, MaxFrameDataLength)) {
        messages->emplace_back(NetworkMessage::createFromByteArray(frame.data()));
        if (!messages->back())
            return QByteArray();
        again += DataFrame(messages->back()->toByteArray()).toByteArray();
    }
    return stream.isEmpty() ? again : QByteArray();
}

template <typename M>
const M &as(const std::unique_ptr<NetworkMessage> &message)
{
    return dynamic_cast<const M &>(*message);
}

} // namespace

class GoldenPayloadsTest : public QObject {
    Q_OBJECT

private slots:
    void oneRowPerType()
    {
        QSet<QString> names;
        for (const protocol_golden::GoldenPayload &row : goldenPayloads()) {
            QVERIFY2(!names.contains(row.name), qPrintable(row.name));
            names.insert(row.name);
            QCOMPARE(seedName(NetworkMessage::type(row.payload).name()), row.name);
        }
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
        test_support::LogCapture capture;
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(bytes));
        QVERIFY(message);
        QVERIFY(!message->isNull());
        QCOMPARE(message->type(), NetworkMessage::type(bytes));
        QCOMPARE(message->toByteArray(), bytes);
        const std::unique_ptr<NetworkMessage> copy(message->clone());
        QCOMPARE(copy->type(), message->type());
        QCOMPARE(copy->toByteArray(), bytes);
        QCOMPARE(copy->toString(), message->toString());
        QCOMPARE(capture.records().size(), 0);

        // The same bytes seed the factory's fuzzer.
        const QString corpus = QFINDTESTDATA("../../../fuzz/corpus/fuzz_client_server_protocol");
        QVERIFY(!corpus.isEmpty());
        QFile seed(QDir(corpus).filePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(seed.open(QIODevice::ReadOnly), qPrintable(seed.fileName()));
        QCOMPARE(seed.readAll(), bytes);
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
        QCOMPARE(typeNumbers.size(), 289);
        const QByteArray serverId = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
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
        QCOMPARE(pong.serverTimestampUtcInMillis() - ping.clientTimestampUtcInMillis(), qint64(15));
    }
};

TOLVAR_TEST_CLASS(GoldenPayloadsTest)
#include "tst_golden_payloads.moc"
