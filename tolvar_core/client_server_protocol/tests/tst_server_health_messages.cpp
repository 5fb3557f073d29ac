#include "client_server_protocol/delete_server_crash_reports_request.h"
#include "client_server_protocol/delete_server_crash_reports_response.h"
#include "client_server_protocol/server_crash_reports_request.h"
#include "client_server_protocol/server_crash_reports_response.h"
#include "client_server_protocol/server_health_request.h"
#include "client_server_protocol/server_health_response.h"
#include "client_server_protocol/simulate_server_crash_request.h"
#include "client_server_protocol/simulate_server_crash_response.h"
#include "element_rows.h"
#include "message_rows.h"
#include "record_samples.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<ServerHealthRequest, ServerHealthResponse, SimulateServerCrashRequest,
                                       ServerCrashReportsRequest, ServerCrashReportsResponse,
                                       DeleteServerCrashReportsRequest, DeleteServerCrashReportsResponse>(type, args);
}

// The five required elements of a health response.
Elements healthHead()
{
    return Elements().int32(6).bytes(protocol_golden::healthForm(1)).string("3.2.1").int16(21).int16(21);
}

QString healthText(const QString &tail)
{
    const ServerHealthResponse parsed = ServerHealthResponse::fromArgs(healthHead().list());
    return "ServerHealthResponse[requestId()=6, " + NoError
           + ", m_tolvarServerHealth=" + parsed.tolvarServerHealth().toString()
           + ", m_tolvarServerVersion=3.2.1, m_tolvarServerMinProtocolVersion=21, "
           + "m_tolvarServerMaxProtocolVersion=21, " + tail + "]";
}

} // namespace

class ServerHealthMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        protocol_test::addGoldenColumns();
        const auto golden = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(protocol_golden::serverHealthGoldenPayloads(), name, text);
        };
        golden("server_health_request", "ServerHealthRequest[requestId()=111]");
        golden("server_health_response", QString());
        golden("simulate_server_crash_request", "SimulateServerCrashRequest[requestId()=112]");
        golden("server_crash_reports_request", "ServerCrashReportsRequest[requestId()=113, m_limit=10]");
        golden("server_crash_reports_response",
               "ServerCrashReportsResponse[requestId()=113, " + NoError + ", m_crashReports.size()=2]");
        golden("delete_server_crash_reports_request", "DeleteServerCrashReportsRequest[requestId()=114]");
        golden("delete_server_crash_reports_response",
               "DeleteServerCrashReportsResponse[requestId()=114, " + NoError + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QString zeros = QStringLiteral("m_tolvarServerUptimeInMillis=0, m_numberOfTcpConnections=0, "
                                             "m_numberOfUserSessions=0");
        QTest::newRow("144 five elements") << 144 << QByteArray(healthHead()) << healthText(zeros) << QStringList();
        QTest::newRow("144 seven, any tags at 5 and 6")
            << 144 << QByteArray(Elements(healthHead()).string("x").boolean(true)) << healthText(zeros)
            << QStringList();
        const QByteArray stringAt7 = Elements(healthHead()).int64(5).int32(6).string("7");
        QTest::newRow("144 eight, String at 7")
            << 144 << stringAt7 << "ServerHealthResponse[Null]" << QStringList {protocol_test::wrongArgs(stringAt7)};
        const QByteArray four = Elements().int32(6).bytes(protocol_golden::healthForm(1)).string("3.2.1").int16(21);
        QTest::newRow("144 four elements")
            << 144 << four << "ServerHealthResponse[Null]" << QStringList {protocol_test::wrongArgs(four)};
        QTest::newRow("157 empty list") << 157 << QByteArray() << "SimulateServerCrashRequest[requestId()=0]"
                                        << QStringList();
        QTest::newRow("157 String id") << 157 << QByteArray(Elements().string("9"))
                                       << "SimulateServerCrashRequest[requestId()=0]" << QStringList();
        const QByteArray onlyId = Elements().int32(4);
        QTest::newRow("257 request id alone")
            << 257 << onlyId << "ServerCrashReportsRequest[Null]" << QStringList {protocol_test::wrongArgs(onlyId)};
        const QByteArray notList = Elements().int32(4).string("report");
        QTest::newRow("258 String reports")
            << 258 << notList << "ServerCrashReportsResponse[Null]" << QStringList {protocol_test::wrongArgs(notList)};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    void healthBytesThatDoNotDecode()
    {
        test_support::LogCapture capture;
        const ArgList emptyHealth = Elements().int32(6).bytes(QByteArray()).string("3.2.1").int16(21).int16(21).list();
        QVERIFY(ServerHealthResponse::fromArgs(emptyHealth).isNull());
        QCOMPARE(capture.messages().last(), QStringLiteral("Cannot create ChatServerHealth from QByteArray"));
        QVERIFY(!capture.messages().contains(protocol_test::wrongArgs(emptyHealth.toByteArray())));
        QVERIFY2(protocol_test::loggedFrom(capture.records().last(), "server_health_response.cpp"),
                 qPrintable(capture.records().last().file));
    }

    void healthFromFieldsReadsBack()
    {
        const ServerHealthResponse built(8, record_samples::serverHealth(), QStringLiteral("3.2.1"), 21, 21, 90061000,
                                         12, 7);
        const ArgList args = built.toArgs();
        QCOMPARE(args.count(), 8);
        const ServerHealthResponse back = ServerHealthResponse::fromArgs(args);
        QVERIFY(!back.isNull());
        QCOMPARE(back.toString(), built.toString());
        QCOMPARE(back.tolvarServerHealth().toString(), record_samples::serverHealth().toString());
        QCOMPARE(ServerHealthRequest(8).toArgs().toString(), Elements().int32(8).list().toString());
    }

    void crashReportsShowTheirCountOnly()
    {
        const ServerCrashReportsResponse response(
            3, QStringList {"File: /tmp/a\r\n\r\nsecret-stack", "File: /tmp/b\r\n\r\nx"});
        QCOMPARE(response.toString(),
                 "ServerCrashReportsResponse[requestId()=3, " + NoError + ", m_crashReports.size()=2]");
    }

    void errorResponses_data()
    {
        QTest::addColumn<int>("requestType");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QString>("source");
        QTest::newRow("158 sent only") << 157 << 158 << QString();
        QTest::newRow("260") << 259 << 260 << "delete_server_crash_reports_request.cpp";
    }
    void errorResponses()
    {
        QFETCH(int, requestType);
        QFETCH(int, responseType);
        QFETCH(QString, source);
        protocol_test::checkErrorOnlyResponse(
            requestType, Elements().int32(3), responseType, source,
            ResponseError(ResponseErrorCode::ServerError, QStringLiteral("Not allowed")));
    }
};

TOLVAR_TEST_CLASS(ServerHealthMessagesTest)
#include "tst_server_health_messages.moc"
