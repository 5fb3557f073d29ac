/*
 * Runs an HTTP server inside the test process and checks, over real sockets, the bytes it returns,
 * the lines it logs and the objects it leaves behind. Most tests build a server, plain or TLS, set
 * its limits and responder, send raw bytes through a client object, then wait for a text or for
 * the connection to close. The limits go in at construction, and responders and signal handlers
 * are set before the client sends, since the request is handled as soon as the event loop turns.
 * Helpers at the top build the expected answers, so that whole replies are compared byte for byte.
 * Nothing is carried from one test to the next except the test certificate authority.
 */
#include "application_logger_testing/logged_lines.h"
#include "http_test_server.h"
#include "system_info_kit/memory_use_info.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Tests that expect a refusal count this line in the captured log, where it must appear once per
// refused request.
const QString ReaderErrorLine = QStringLiteral("HttpRequestStreamReader error occurred.");
// The whole interim response with its blank line. The client collects all bytes in one buffer, so
// tests put this in front of the final answer they expect.
const QByteArray Continue = "HTTP/1.1 100 Continue\r\n\r\n";

// The bytes received without the Set-Cookie lines, whose ids are random.
QByteArray withoutCookies(const QByteArray &bytes)
{
    // Splitting at the line feed leaves the carriage returns on the lines, so joining with line
    // feeds restores the other bytes exactly, a final line end included. Bodies pass through here
    // too: a body line with this prefix would be dropped as well.
    QList<QByteArray> lines = bytes.split('\n');
    QList<QByteArray> kept;
    for (const QByteArray &line : lines) {
        if (!line.startsWith("Set-Cookie: "))
            kept << line;
    }
    return kept.join('\n');
}

// Builds the expected 200 reply. The header order is part of the expectation, since callers
// compare all the bytes. For a HEAD request pass the body a GET would get: answer("keep-alive",
// "/head", true) announces 5 bytes and ends at the blank line.
QByteArray answer(const QByteArray &connection, const QByteArray &body, bool head = false)
{
    return "HTTP/1.1 200 OK\r\nConnection: " + connection + "\r\nContent-Type: text/plain\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + (head ? QByteArray() : body);
}

// A line of that length without its line end.
QByteArray lineOfLength(const QByteArray &start, int length, const QByteArray &end)
{
    // The line end is not counted. With "X-Long: " and a length of 65537, the 8 characters of the
    // start are followed by 65529 letters. The length must be at least that of start and end
    // together.
    return start + QByteArray(length - start.size() - end.size(), 'a') + end + "\r\n";
}

// Measures the whole test process, so memory taken by a test's own client counts as well as the
// server's.
qint64 residentBytes()
{
    return MemoryUseInfo::current().ramUsedByCurrentProcessInBytes();
}

// Heads with "X-Pass: yes" are admitted with 42, the rest refused with 401
// "no"; each admitted request is answered with its path, its admission and
// its body. The paths of the heads seen go to *headsSeen when given.
void admitOnPass(HttpTestServer &server, QStringList *headsSeen = nullptr)
{
    // The handler keeps a copy of the pointer, so the caller's list must live as long as heads can
    // still arrive.
    QObject::connect(&server.server, &HttpServer::httpRequestHead, [headsSeen](HttpRequestContext *context) {
        if (headsSeen != nullptr)
            *headsSeen << context->request()->path();
        // The path is noted before this decision, so refused heads are listed too.
        if (context->request()->headers().value(QStringLiteral("X-Pass")) == QLatin1String("yes")) {
            context->admit(42);
            return;
        }
        // Answering from the head handler is what refuses the request; no call to admit() follows.
        context->response()->setStatusCode(401);
        context->response()->setContentType(QStringLiteral("text/plain"));
        context->response()->send("no");
    });
    // Without an admission nothing stands between the two spaces: a bodiless GET of /get is
    // answered with "/get" and two spaces.
    server.responder = [](HttpRequestContext *context) {
        context->response()->setContentType(QStringLiteral("text/plain"));
        context->response()->send(context->request()->path().toUtf8() + ' ' + context->admission().toByteArray() + ' '
                                  + context->request()->messageBody());
    };
}

// The calling data function must have added exactly one bool column before this, because each row
// supplies a single value.
void addTlsRows(const char *name)
{
    QTest::newRow(qPrintable(QStringLiteral("%1, plain").arg(name))) << false;
    QTest::newRow(qPrintable(QStringLiteral("%1, tls").arg(name))) << true;
}

// Refusal rows and curl's 413 share the check of the answer.
void verifyRefusal(const QByteArray &received, int status, const QString &errorText)
{
    // A failed check in this helper returns from the helper alone. The calling test records the
    // failure and goes on to its next statement.
    const int headEnd = received.indexOf("\r\n\r\n");
    QVERIFY2(headEnd > 0, received.left(200).constData());
    const QByteArray head = received.left(headEnd);
    const QByteArray body = received.mid(headEnd + 4);
    // The reason phrase comes from the server's own status class, so a row needs to name just the
    // number.
    const QByteArray statusLine =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpResponseStatusCode(status).reasonPhrase().toUtf8();
    // The head must match completely, so an extra header such as a cookie fails the check. The
    // length is taken from all bytes after the head, so a second answer on the same connection
    // would fail it too.
    QCOMPARE(head, statusLine + "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: "
                       + QByteArray::number(body.size()));
    const QJsonObject expected {{QStringLiteral("error_text"), errorText},
                                {QStringLiteral("http_response_status_code"), status}};
    // Comparing parsed objects leaves key order and white space free. A body that is not JSON
    // parses to an empty object and fails here.
    QCOMPARE(QJsonDocument::fromJson(body).object(), expected);
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row that its "_data"
// partner adds. QFETCH finds a column by name and type, so a renamed column must change in both
// slots. Server, client and log capture are locals, so each row starts with fresh ones.
class TestHttpServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot first and skips the tests if it fails. A broken certificate setup
        // is thus reported once, with its reason, and not as a failure of every TLS row.
        QVERIFY2(test_support::TestCa::instance().isValid(),
                 qPrintable(test_support::TestCa::instance().errorString()));
    }

    // The rows spell out the rule: HTTP/1.1 keeps the connection unless "close" is named, HTTP/1.0
    // closes it unless "keep-alive" is named. Case does not matter, and "close" wins over
    // "keep-alive" in either order, within one header or across two.
    void keepAliveRule_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("kept");
        const QList<std::tuple<const char *, QByteArray, QByteArray, bool>> rows = {
            {"Keep-Alive", "HTTP/1.1", "Connection: Keep-Alive\r\n", true},
            {"lower case", "HTTP/1.1", "Connection: keep-alive\r\n", true},
            {"among tokens", "HTTP/1.1", "Connection: Upgrade, KEEP-ALIVE\r\n", true},
            {"close", "HTTP/1.1", "Connection: close\r\n", false},
            {"close among tokens", "HTTP/1.1", "Connection: keep-alive, Close\r\n", false},
            {"no header", "HTTP/1.1", "", true},
            {"close, then keep-alive in a second header", "HTTP/1.1", "Connection: close\r\nConnection: keep-alive\r\n",
             false},
            {"keep-alive, then close in a second header", "HTTP/1.1", "Connection: keep-alive\r\nConnection: close\r\n",
             false},
            {"1.0, no header", "HTTP/1.0", "", false},
            {"1.0, keep-alive", "HTTP/1.0", "Connection: keep-alive\r\n", true},
            {"1.0, keep-alive without a space", "HTTP/1.0", "Connection:keep-alive\r\n", true},
        };
        // The 11 rows run once plain and once over TLS, which makes 22 runs.
        for (bool tls : {false, true}) {
            for (const auto &row : rows) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(std::get<0>(row), tls ? "tls" : "plain")))
                    << tls << std::get<1>(row) << std::get<2>(row) << std::get<3>(row);
            }
        }
    }

    void keepAliveRule()
    {
        QFETCH(bool, tls);
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, header);
        QFETCH(bool, kept);
        HttpTestServer server(tls);
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        // A row's header text brings its own line end or is empty, so the last line end here is
        // the blank line that finishes the head.
        client.send("GET /one " + version + "\r\nHost: x\r\n" + header + "\r\n");
        // The responder echoes the path as the body, the last part of an answer, so once it has
        // arrived the head can be compared as well.
        QVERIFY(client.waitReceived("/one"));
        QCOMPARE(withoutCookies(client.received), answer(kept ? "keep-alive" : "close", "/one"));
        if (!kept) {
            QVERIFY(client.waitClosed());
            return;
        }
        // A second answer on the same socket proves that the connection was really kept, beyond
        // what the header claims. This request asks for "close" so that the test has a definite
        // end.
        client.send("GET /two HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY(client.waitReceived("/two"));
        QVERIFY(client.waitClosed());
        // The client's buffer still holds the first answer, so both are expected, one after the
        // other.
        QCOMPARE(withoutCookies(client.received), answer("keep-alive", "/one") + answer("close", "/two"));
        QCOMPARE(server.contexts.size(), 2);
    }

    // HEAD and GET in one write: answered in order, the HEAD without body.
    void pipelinedHeadThenGet_data()
    {
        QTest::addColumn<bool>("tls");
        addTlsRows("pipelined");
    }

    void pipelinedHeadThenGet()
    {
        QFETCH(bool, tls);
        HttpTestServer server(tls);
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        // All three requests leave in one write, so the server has the later ones at hand while it
        // answers the first. The last asks for "close", which ends the wait below.
        client.send("HEAD /head HTTP/1.1\r\nConnection: keep-alive\r\n\r\n"
                    "GET /get HTTP/1.1\r\nConnection: keep-alive\r\n\r\n"
                    "GET /last HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY(client.waitClosed());
        // The HEAD answer announces 5 bytes for "/head" but sends none, so the GET's status line
        // must follow its blank line directly. A stray body would shift everything after it.
        QCOMPARE(withoutCookies(client.received),
                 answer("keep-alive", "/head", true) + answer("keep-alive", "/get") + answer("close", "/last"));
    }

    // A body larger than one write step goes out as the socket drains; its
    // later steps must not wait for the client's delayed acknowledgement.
    void sendsWithoutDelay_data()
    {
        QTest::addColumn<bool>("tls");
        addTlsRows("no delay");
    }

    void sendsWithoutDelay()
    {
        QFETCH(bool, tls);
        HttpTestServer server(tls);
        QVariant lowDelay;
        server.responder = [&lowDelay](HttpRequestContext *context) {
            // The option is read on the server's end of the connection, while the request is being
            // answered and the socket still exists.
            lowDelay = context->request()->socket()->socketOption(QAbstractSocket::LowDelayOption);
            HttpTestServer::answerWithPath(context);
        };
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        client.send("GET /x HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY(client.waitClosed());
        // An unset variant converts to 0, so this also fails if the responder never ran.
        QCOMPARE(lowDelay.toInt(), 1);
    }

    void curlConnectionReuse_data()
    {
        // Without a Connection header curl speaks HTTP/1.1, so the "no header" rows expect the
        // connection to be kept just as the explicit ones do.
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<bool>("keepAlive");
        for (bool tls : {false, true}) {
            const QString suffix = tls ? QStringLiteral(", tls") : QStringLiteral(", plain");
            QTest::newRow(qPrintable("keep-alive" + suffix))
                << tls << QStringList {"-H", "Connection: Keep-Alive"} << true;
            QTest::newRow(qPrintable("no header" + suffix)) << tls << QStringList() << true;
            QTest::newRow(qPrintable("close" + suffix)) << tls << QStringList {"-H", "Connection: close"} << false;
        }
    }

    void curlConnectionReuse()
    {
        QFETCH(bool, tls);
        QFETCH(QStringList, header);
        QFETCH(bool, keepAlive);
        HttpTestServer server(tls);
        // Two transfers in one run: "-I" sends a HEAD request, and "-i" sends a GET and prints the
        // response head with the body. Reuse can be seen because the second transfer may take up
        // the first one's connection.
        const CurlRun run = runCurl(server, {header + QStringList {"-I", server.url(QStringLiteral("/head"))},
                                             header + QStringList {"-i", server.url(QStringLiteral("/get"))}});
        QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());
        // The GET's body must come straight after its blank line and end the output.
        QVERIFY2(run.out.endsWith("\r\n\r\n/get"), run.out.constData());
        // Five bytes is the length of "/head", while "/get" has four, so this match can come from
        // the HEAD answer alone.
        QVERIFY2(run.out.contains("Content-Length: 5"), run.out.constData());
        // This is the wording of curl's verbose output, so the check depends on the installed curl
        // still using that phrase.
        QCOMPARE(run.err.contains("Re-using existing connection"), keepAlive);
        // Both answers must carry the same Connection value, hence two matches.
        QCOMPARE(run.out.count(keepAlive ? "Connection: keep-alive" : "Connection: close"), 2);
        // curl reports "Excess" data when bytes follow a response that should have ended, as they
        // would if the HEAD answer had a body.
        QVERIFY2(!run.err.contains("Excess"), run.err.constData());
    }

    void qNetworkAccessManager_data()
    {
        QTest::addColumn<bool>("tls");
        addTlsRows("manager");
    }

    void qNetworkAccessManager()
    {
        QFETCH(bool, tls);
        HttpTestServer server(tls);
        QList<quint16> peerPorts;
        server.responder = [&](HttpRequestContext *context) {
            // The peer port identifies the client's connection: requests that share a connection
            // show the same port.
            peerPorts << context->request()->socket()->peerPort();
            context->response()->setContentType(QStringLiteral("text/plain"));
            // The reply is the method's name followed by the request body, so a POST with "-body"
            // gives "Post-body", 9 bytes.
            context->response()->send(context->request()->method().name().toUtf8() + context->request()->messageBody());
        };
        QNetworkAccessManager manager;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // The test authority replaces the system's list, so the server's certificate verifies
        // without any error being ignored. Over plain HTTP the configuration has no effect.
        configuration.setCaCertificates({test_support::TestCa::instance().caCertificate()});
        QStringList results;
        // HEAD goes first on purpose of the check: stray body bytes after its answer would spoil
        // the GET that follows on the same connection.
        for (const QByteArray &verb : {QByteArray("HEAD"), QByteArray("GET"), QByteArray("POST")}) {
            QNetworkRequest request(QUrl(server.url(QStringLiteral("/x"))));
            request.setSslConfiguration(configuration);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
            // The pointer owns the reply and deletes it at the end of each round, while the
            // manager is still alive.
            std::unique_ptr<QNetworkReply> reply(verb == "POST"   ? manager.post(request, QByteArray("-body"))
                                                 : verb == "HEAD" ? manager.head(request)
                                                                  : manager.get(request));
            // The spy is attached before the event loop runs again, so no certificate error can
            // slip by between the request and the wait.
            QSignalSpy sslErrors(reply.get(), &QNetworkReply::sslErrors);
            QVERIFY(QTest::qWaitFor([&]() { return reply->isFinished(); }, 15000));
            QVERIFY(sslErrors.isEmpty());
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            results << QStringLiteral("%1 %2 %3 %4")
                           .arg(QString::fromLatin1(verb))
                           .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                           .arg(reply->rawHeader("Content-Length").constData(), reply->readAll().constData());
        }
        // The HEAD result ends in a space because its announced 4 bytes are not sent, which leaves
        // the body empty.
        QCOMPARE(results, (QStringList {"HEAD 200 4 ", "GET 200 3 Get", "POST 200 9 Post-body"}));
        // The manager asks for keep-alive: one connection served all three.
        QCOMPARE(peerPorts.size(), 3);
        // Three equal ports mean that no request opened a connection of its own.
        QCOMPARE(peerPorts.count(peerPorts.first()), 3);
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorText");
        // The loop runs from 0 to 100, which gives 101 header lines. The blank line that ends the
        // head is added in the row itself.
        QByteArray manyHeaders = "GET / HTTP/1.1\r\n";
        for (int i = 0; i < 101; ++i)
            manyHeaders += "X-" + QByteArray::number(i) + ": v\r\n";
        for (bool tls : {false, true}) {
            const QString suffix = tls ? QStringLiteral(", tls") : QStringLiteral(", plain");
            QTest::newRow(qPrintable("two request-line fields" + suffix))
                << tls << QByteArray("GET /\r\nHost: x\r\n\r\n") << 400 << "Malformed request.";
            QTest::newRow(qPrintable("unknown method" + suffix))
                << tls << QByteArray("BREW / HTTP/1.1\r\n\r\n") << 400 << "Malformed request.";
            // The line has 65537 bytes without its line end, one more than 64 KiB.
            QTest::newRow(qPrintable("header line 64 KiB + 1" + suffix))
                << tls << "GET / HTTP/1.1\r\n" + lineOfLength("X-Long: ", 64 * 1024 + 1, "") + "\r\n"
                << 431 << "Request header fields too large.";
            QTest::newRow(qPrintable("101 headers" + suffix)) << tls << manyHeaders + "\r\n"
                                                              << 431 << "Request header fields too large.";
            // If the bytes after the head were taken for a new request, the hidden GET would reach
            // the application. The check for an empty context list in refusals() rules that out.
            QTest::newRow(qPrintable("chunked body hiding a get" + suffix))
                << tls
                << QByteArray("POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "16\r\nGET /hidden HTTP/1.1\r\n\r\n\r\n0\r\n\r\n")
                << 501 << "Transfer codings are not supported.";
            // Which length is believed decides where the next request starts: with 1 the "b" would
            // begin it, with 2 it belongs to the body. The request is therefore refused and
            // neither length is picked.
            QTest::newRow(qPrintable("lengths that differ" + suffix))
                << tls << QByteArray("POST /up HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << 400
                << "Malformed request.";
            // The 5 characters of "GET /" and the 9 of " HTTP/1.1" leave 65523 letters for the
            // path, 65537 bytes in all. An overlong request line has its own status, 414, while
            // overlong headers get 431.
            QTest::newRow(qPrintable("request line 64 KiB + 1" + suffix))
                << tls << lineOfLength("GET /", 64 * 1024 + 1, " HTTP/1.1") + "\r\n"
                << 414 << "Request line too long.";
        }
    }

    void refusals()
    {
        QFETCH(bool, tls);
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, errorText);
        HttpTestServer server(tls);
        // The capture has to exist before the request is sent, or the reader's error line could be
        // missed.
        test_support::LogCapture log;
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        client.send(request);
        QVERIFY(client.waitClosed());
        verifyRefusal(client.received, status, errorText);
        const QList<test_support::CapturedLog> lines = log.matching(ReaderErrorLine);
        // One refused request logs one critical line: neither silence nor a repeat passes.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        // A refused request must not get as far as the application, so no context may have been
        // recorded.
        QVERIFY(server.contexts.isEmpty());
    }

    void curlPostTooLarge_data()
    {
        QTest::addColumn<bool>("tls");
        addTlsRows("52,428,801 bytes");
    }

    void curlPostTooLarge()
    {
        QFETCH(bool, tls);
        QTemporaryDir folder;
        QFile upload(folder.filePath(QStringLiteral("upload.bin")));
        QVERIFY(upload.open(QIODevice::WriteOnly));
        // The size is 50 * 1024 * 1024 + 1, one byte more than 50 MiB. Resizing sets the file's
        // length without the test holding that much data in memory.
        QVERIFY(upload.resize(52428801));
        upload.close();
        HttpTestServer server(tls);
        test_support::LogCapture log;
        // "-i" puts the response head into the output, so verifyRefusal() can check it like raw
        // socket bytes. An interim response printed ahead of the 413 would fail the status line.
        const CurlRun run = runCurl(server, {{QStringLiteral("--data-binary"), QLatin1Char('@') + upload.fileName(),
                                              QStringLiteral("-i"), server.url(QStringLiteral("/up"))}});
        QVERIFY2(run.exitCode == 0, run.err.right(1500).constData());
        verifyRefusal(run.out, 413, QStringLiteral("Request body too large."));
        QCOMPARE(log.matching(ReaderErrorLine).size(), 1);
    }

    void idleConnections_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("refused");
        for (bool tls : {false, true}) {
            const QString suffix = tls ? QStringLiteral(", tls") : QStringLiteral(", plain");
            // A silent connection has begun no request, so it is closed without a byte of answer.
            // Once part of a head or body has come, there is a request to refuse, and the client
            // gets a 408.
            QTest::newRow(qPrintable("silent" + suffix)) << tls << QByteArray() << false;
            QTest::newRow(qPrintable("half a head" + suffix))
                << tls << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << true;
            QTest::newRow(qPrintable("half a body" + suffix))
                << tls << QByteArray("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc") << true;
        }
    }

    void idleConnections()
    {
        QFETCH(bool, tls);
        QFETCH(QByteArray, sent);
        QFETCH(bool, refused);
        HttpServerLimits limits;
        // Short enough for the test to wait out, and also the figure the expected log lines quote.
        limits.idleTimeoutMs = 300;
        HttpTestServer server(tls, limits);
        test_support::LogCapture log;
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        if (!sent.isEmpty())
            client.send(sent);
        QVERIFY(client.waitClosed());
        if (refused) {
            verifyRefusal(client.received, 408, QStringLiteral("Request not received in time."));
        } else {
            QCOMPARE(client.received, QByteArray());
            QCOMPARE(log.matching(QStringLiteral("Closing a connection idle for 300 ms.")).size(), 1);
        }
        QVERIFY(server.contexts.isEmpty());
    }

    // The idle wait restarts with every byte; the head's own deadline does not.
    void trickledHeadRefused()
    {
        HttpServerLimits limits;
        limits.idleTimeoutMs = 300;
        HttpTestServer server(false, limits);
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        // The request has 95 bytes: 20 for the request line, 73 for the header line with its
        // padding and 2 for the blank line.
        const QByteArray request = "GET /slow HTTP/1.1\r\nX-Padding: " + QByteArray(60, 'p') + "\r\n\r\n";
        int next = 0;
        QTimer trickle;
        // One byte goes out per tick until the server closes. At a tick each 100 ms the gaps stay
        // below the idle limit of 300 ms, so the idle wait alone would not end this request.
        QObject::connect(&trickle, &QTimer::timeout, [&]() {
            if (next < request.size() && !client.closed)
                client.send(request.mid(next++, 1));
        });
        trickle.start(100);
        QVERIFY(client.waitClosed());
        // Sending all 95 bytes would take about 9.5 s. The refusal must come before the 47th byte
        // is sent, so well before the head could be complete.
        QVERIFY2(next < request.size() / 2, qPrintable(QString::number(next)));
        verifyRefusal(client.received, 408, QStringLiteral("Request not received in time."));
        QVERIFY(server.contexts.isEmpty());
    }

    void idleAfterReplyAndSlowApplication_data()
    {
        QTest::addColumn<bool>("tls");
        addTlsRows("kept then silent");
    }

    // The application may take longer than the idle limit; after its reply
    // the wait for the next request is bounded again.
    void idleAfterReplyAndSlowApplication()
    {
        QFETCH(bool, tls);
        HttpServerLimits limits;
        limits.idleTimeoutMs = 300;
        HttpTestServer server(tls, limits);
        server.responder = [](HttpRequestContext *context) {
            // The delay is more than three times the idle limit, so a limit that also ran during
            // processing would close the connection before the answer. The context is the timer's
            // receiver, so the call is dropped if the context is destroyed first.
            QTimer::singleShot(1000, context, [context]() { HttpTestServer::answerWithPath(context); });
        };
        test_support::LogCapture log;
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        client.send("GET /late HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
        QVERIFY(client.waitClosed());
        QCOMPARE(withoutCookies(client.received), answer("keep-alive", "/late"));
        // The single idle closing comes after the reply, while the server waits for a next request
        // that is never sent.
        QCOMPARE(log.matching(QStringLiteral("Closing a connection idle for 300 ms.")).size(), 1);
    }

    void stalledReaderClosed_data()
    {
        QTest::addColumn<bool>("tls");
        addTlsRows("never reads");
    }

    // A client that asks for a large reply and never reads loses the
    // connection after the idle limit, and its context and reply go.
    void stalledReaderClosed()
    {
        QFETCH(bool, tls);
        HttpServerLimits limits;
        limits.idleTimeoutMs = 300;
        HttpTestServer server(tls, limits);
        // This pointer turns null by itself when the reply's body device is destroyed, which is
        // how the test sees that the reply is gone.
        QPointer<QIODevice> replyBody;
        server.responder = [&](HttpRequestContext *context) {
            context->response()->setContentType(QStringLiteral("application/octet-stream"));
            // 32 MiB is meant to be far more than the socket buffers hold, so the reply stays
            // partly unsent while the client does not read.
            context->response()->send(QByteArray(32 * 1024 * 1024, 'r'));
            replyBody = context->response()->messageBody();
        };
        test_support::LogCapture log;
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        // Disconnecting the slot is not enough, since Qt would go on filling its own read buffer.
        // With that buffer capped at 4096 bytes Qt stops taking data from the system, TCP's window
        // fills up and the server's writes stall.
        QObject::disconnect(client.socket.get(), &QIODevice::readyRead, nullptr, nullptr);
        client.socket->setReadBufferSize(4096);
        client.send("GET /large HTTP/1.1\r\n\r\n");
        // The pointer is null before the request arrives too, so the test first waits to see it
        // set. That also means a context has been recorded by the time the next wait calls
        // first().
        QVERIFY(QTest::qWaitFor([&]() { return !replyBody.isNull(); }, 10000));
        QVERIFY(QTest::qWaitFor([&]() { return server.contexts.first().isNull() && replyBody.isNull(); }, 10000));
        QCOMPARE(log.matching(QStringLiteral("Closing a connection whose reply made no progress for 300 ms.")).size(),
                 1);
    }

    void bodyPauses_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("pieceBytes");
        // A value of -1 lets the body run to its end. Any other value is the number of bytes after
        // which the client falls silent.
        QTest::addColumn<int>("stopAfterBytes");
        QTest::addColumn<bool>("refused");
        for (bool tls : {false, true}) {
            const QString suffix = tls ? QStringLiteral(", tls") : QStringLiteral(", plain");
            QTest::newRow(qPrintable("a byte each 50 ms" + suffix)) << tls << 1 << -1 << false;
            QTest::newRow(qPrintable("8 KiB each 50 ms" + suffix)) << tls << 8192 << -1 << false;
            QTest::newRow(qPrintable("stalled after 10 bytes" + suffix)) << tls << 1 << 10 << true;
        }
    }

    // Each byte restarts the wait of a body, however slowly they come; only
    // a pause as long as the idle limit refuses the request.
    void bodyPauses()
    {
        QFETCH(bool, tls);
        QFETCH(int, pieceBytes);
        QFETCH(int, stopAfterBytes);
        QFETCH(bool, refused);
        HttpServerLimits limits;
        limits.idleTimeoutMs = 300;
        HttpTestServer server(tls, limits);
        test_support::LogCapture log;
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        // At a byte each 50 ms, 40 bytes take 2 s: far below any rate a
        // floor would ask for, and far longer than the idle limit.
        const int length = pieceBytes == 1 ? 40 : 64 * 1024;
        // The head goes out whole, so what follows exercises the body's wait and not the head's
        // deadline.
        client.send("POST /slow HTTP/1.1\r\nConnection: close\r\nContent-Length: " + QByteArray::number(length)
                    + "\r\n\r\n");
        int sent = 0;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&]() {
            // The 8 KiB rows send 65536 bytes in 8 pieces at 50 ms intervals, about 400 ms in all,
            // so they too outlast the idle limit. The stalled rows stop at 10 of their 40 bytes.
            const int end = stopAfterBytes < 0 ? length : stopAfterBytes;
            if (sent < end && !client.closed) {
                const int count = qMin(pieceBytes, end - sent);
                client.send(QByteArray(count, 'b'));
                sent += count;
            }
        });
        trickle.start(50);
        QVERIFY(client.waitClosed());
        if (refused) {
            verifyRefusal(client.received, 408, QStringLiteral("Request not received in time."));
            // All 10 bytes had gone out before the refusal, so it was the pause that caused it and
            // not the slow pace.
            QCOMPARE(sent, stopAfterBytes);
            QVERIFY(server.contexts.isEmpty());
            QCOMPARE(log.matching(QStringLiteral("Refusing a request not received within 300 ms.")).size(), 1);
        } else {
            QCOMPARE(withoutCookies(client.received), answer("close", "/slow"));
        }
    }

    void headsChecked_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QStringList>("heads");
        // Written out in full because answer() builds 200 replies only.
        const QByteArray refusal = "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: 2\r\n\r\nno";
        for (bool tls : {false, true}) {
            const QString suffix = tls ? QStringLiteral(", tls") : QStringLiteral(", plain");
            // Only the head is sent: the refusal needs none of the body.
            QTest::newRow(qPrintable("refused before its 50 MiB body" + suffix))
                << tls << QByteArray("POST /up HTTP/1.1\r\nContent-Length: 52428800\r\n\r\n") << refusal
                << QStringList {"/up"};
            // The announced length is 300 MiB, far above the size that curlPostTooLarge() sees
            // refused with 413. The expected 401 shows that the application's verdict comes first
            // here.
            QTest::newRow(qPrintable("multipart refused before its body" + suffix))
                << tls
                << QByteArray("POST /up HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                              "Content-Length: 314572800\r\n\r\n--b\r\n")
                << refusal << QStringList {"/up"};
            // The answer shows path, admission and body: "/in", the 42 given to admit() and
            // "body".
            QTest::newRow(qPrintable("admitted, its body read" + suffix))
                << tls
                << QByteArray("POST /in HTTP/1.1\r\nConnection: close\r\nX-Pass: yes\r\nContent-Length: 4\r\n\r\n"
                              "body")
                << answer("close", "/in 42 body") << QStringList {"/in"};
            // A request without a body is not shown to the head handler. It is therefore answered
            // although it lacks "X-Pass", with an empty admission, and the list of heads stays
            // empty.
            QTest::newRow(qPrintable("no body, no head shown" + suffix))
                << tls << QByteArray("GET /get HTTP/1.1\r\nConnection: close\r\n\r\n") << answer("close", "/get  ")
                << QStringList();
        }
    }

    // With heads checked, the application judges a head before its body is
    // read: a refusal closes the connection with nothing more read.
    void headsChecked()
    {
        QFETCH(bool, tls);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, heads);
        HttpTestServer server(tls);
        // Switched on before the client connects, so the connection is subject to the check from
        // its first request.
        server.server.setHeadsChecked(true);
        QStringList headsSeen;
        admitOnPass(server, &headsSeen);
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        client.send(request);
        QVERIFY(client.waitClosed());
        QCOMPARE(withoutCookies(client.received), expected);
        QCOMPARE(headsSeen, heads);
        // A refused head leaves no entry in the server's context list; an admitted request, or one
        // without a body, leaves one.
        QCOMPARE(server.contexts.size(), expected.startsWith("HTTP/1.1 401") ? 0 : 1);
    }

    void bodyHeldPastTheReadBuffer_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }

    // A head admitted later (as a password check does) while its body fills
    // the socket's bounded buffer: the body is read on to its end.
    void bodyHeldPastTheReadBuffer()
    {
        QFETCH(bool, tls);
        HttpServerLimits limits;
        // The body holds 1 MiB, sixteen times this buffer, so it cannot all be taken in before the
        // head is admitted.
        limits.readBufferBytes = 64 * 1024;
        HttpTestServer server(tls, limits);
        server.server.setHeadsChecked(true);
        QObject::connect(&server.server, &HttpServer::httpRequestHead, [&](HttpRequestContext *context) {
            // For 300 ms nobody consumes the body. If reading did not start again at admission,
            // with the buffer already full and no new arrival to signal, the request would never
            // complete.
            QTimer::singleShot(300, context, [context]() { context->admit(); });
        });
        server.responder = [](HttpRequestContext *context) {
            const HttpMultipartBody &body = context->request()->multipartBody();
            context->response()->setContentType(QStringLiteral("text/plain"));
            // value(0) gives an empty part when there is none, so a failed parse shows up as a
            // wrong number in the answer and not as a crash.
            context->response()->send(QByteArray::number(body.parts().value(0).content().size()));
        };
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\n"
                                + QByteArray(1024 * 1024, 'f') + "\r\n--b--\r\n";
        // The length is computed from the finished body, boundaries included, and must match it
        // exactly for the request to end.
        client.send("POST /up HTTP/1.1\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                    "Content-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(client.waitClosed());
        QCOMPARE(withoutCookies(client.received), answer("close", QByteArray::number(1024 * 1024)));
    }

    void continueOnlyOnceAdmitted_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("headsChecked");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("continues");
        QTest::addColumn<QByteArray>("expected");
        // This ends with the blank line and leaves out the 4 announced bytes, which the test sends
        // later by itself.
        const QByteArray expect = "Expect: 100-continue\r\nContent-Length: 4\r\n\r\n";
        const QByteArray refusal = "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: 2\r\n\r\nno";
        for (bool tls : {false, true}) {
            const QString suffix = tls ? QStringLiteral(", tls") : QStringLiteral(", plain");
            QTest::newRow(qPrintable("admitted" + suffix))
                << tls << true << "POST /in HTTP/1.1\r\nConnection: close\r\nX-Pass: yes\r\n" + expect << true
                << Continue + answer("close", "/in 42 body");
            QTest::newRow(qPrintable("refused" + suffix))
                << tls << true << "POST /in HTTP/1.1\r\nConnection: close\r\n" + expect << false << refusal;
            // With checking off, the interim response needs no admission, and the answer shows an
            // empty one: two spaces between "/in" and "body".
            QTest::newRow(qPrintable("heads not checked" + suffix))
                << tls << false << "POST /in HTTP/1.1\r\nConnection: close\r\n" + expect << true
                << Continue + answer("close", "/in  body");
            // An HTTP/1.0 client gets no interim response even though it asks for one. Its body is
            // still read and answered.
            QTest::newRow(qPrintable("HTTP/1.0" + suffix))
                << tls << true << "POST /in HTTP/1.0\r\nX-Pass: yes\r\n" + expect << false
                << answer("close", "/in 42 body");
        }
    }

    // A head that asks for "100 Continue" gets it at once, before its body
    // is sent, once admitted; a refused head gets only its refusal.
    void continueOnlyOnceAdmitted()
    {
        QFETCH(bool, tls);
        QFETCH(bool, headsChecked);
        QFETCH(QByteArray, head);
        QFETCH(bool, continues);
        QFETCH(QByteArray, expected);
        HttpTestServer server(tls);
        server.server.setHeadsChecked(headsChecked);
        admitOnPass(server);
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        client.send(head);
        // The interim response must come while the body is still unsent. Sending the body first
        // would hide a server that answers too late.
        if (continues)
            QVERIFY(client.waitReceived(Continue));
        else
            QVERIFY(!client.waitReceived(Continue, 1, 300));
        // After a refusal the server has closed the connection, so there is nothing to send to.
        // The HTTP/1.0 client is still open here and goes on with its body.
        if (!client.closed)
            client.send("body");
        QVERIFY(client.waitClosed());
        QCOMPARE(withoutCookies(client.received), expected);
    }

    // TCP holds back a client that keeps sending while its request waits.
    void sendingClientHeldBack()
    {
        HttpTestServer server(false);
        // This responder never answers, so the request stays in progress for the whole test.
        server.responder = [](HttpRequestContext *) {};
        // Read here so that the sender thread gets a plain number and does not touch the server
        // object, which belongs to this thread.
        const quint16 port = server.port();
        std::atomic<bool> headSent {false};
        std::atomic<qint64> sent {0};
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        // The blocking sends need a thread of their own, because this one has to run the event
        // loop that the server lives on.
        std::thread sender([&]() {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                return;
            timeval timeout {1, 0};
            // Once the server stops reading, send() blocks. After one second without room it
            // fails, the loop ends and the thread can be joined.
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            const QByteArray head = "GET /wait HTTP/1.1\r\nConnection: keep-alive\r\n\r\n";
            ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            headSent = true;
            // The pause gives the server time to take the head, and the test time to read the
            // memory in use, before the flood starts.
            QThread::msleep(200);
            const QByteArray chunk(64 * 1024, 'z');
            // The cap of 100 MiB ends the loop for a server that keeps reading; the last check
            // then fails.
            while (sent < 100 * 1024 * 1024) {
                const ssize_t count = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
                if (count <= 0)
                    break;
                sent += count;
            }
        });
        QVERIFY(QTest::qWaitFor([&]() { return server.contexts.size() == 1; }, 10000));
        const qint64 before = residentBytes();
        std::atomic<bool> done {false};
        // Joining the sender directly would block this thread and with it the server. The server
        // would then read nothing for the wrong reason, so a second thread does the join while
        // events go on being handled.
        std::thread waiter([&]() {
            sender.join();
            done = true;
        });
        QVERIFY(QTest::qWaitFor([&]() { return done.load(); }, 60000));
        // Gives reads that are still pending a chance to run, so that their memory is counted.
        QTest::qWait(100);
        const qint64 growth = residentBytes() - before;
        waiter.join();
        ::close(fd);
        // Up to 2 MiB of growth is allowed for buffers and ordinary allocation, little beside the
        // 100 MiB the client tries to send.
        QVERIFY2(growth <= 2 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew %1 bytes, %2 sent").arg(growth).arg(sent.load())));
        // Less than the cap must have been sent: it shows that the client was stopped by TCP and
        // did not simply finish.
        QVERIFY2(sent.load() < 100 * 1024 * 1024, qPrintable(QString::number(sent.load())));
    }

    void clientLeaves_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("replyInTheSameTurn");
        for (bool tls : {false, true}) {
            QTest::newRow(tls ? "while processed, tls" : "while processed, plain") << tls << false;
            QTest::newRow(tls ? "reply made ready in that turn, tls" : "reply made ready in that turn, plain")
                << tls << true;
        }
    }

    void clientLeaves()
    {
        QFETCH(bool, tls);
        QFETCH(bool, replyInTheSameTurn);
        HttpTestServer server(tls);
        QPointer<QTcpSocket> serverSocket;
        // No answer is given here, so the client leaves while its request is still being
        // processed.
        server.responder = [&](HttpRequestContext *context) {
            serverSocket = context->request()->socket();
            if (replyInTheSameTurn) {
                // Runs right after the handler learnt of the disconnection.
                connect(serverSocket, &QAbstractSocket::disconnected, context,
                        [context]() { context->response()->send("late"); });
            }
        };
        test_support::LogCapture log;
        {
            RawHttpClient client(server);
            QVERIFY(client.waitConnected());
            client.send("GET /gone HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
            QVERIFY(QTest::qWaitFor([&]() { return server.contexts.size() == 1; }, 10000));
            // abort() drops the connection at once, without waiting for pending data as an orderly
            // close would.
            client.socket->abort();
        }
        // Both the context and the server's socket must be destroyed, or each departing client
        // would leave objects behind. The earlier wait for one context makes first() valid here.
        QVERIFY(QTest::qWaitFor([&]() { return server.contexts.first().isNull() && serverSocket.isNull(); }, 10000));
        // A reply that becomes ready after the disconnection is dropped with one log line. If the
        // application never replied, there is nothing to drop and nothing is logged.
        QCOMPARE(log.matching(QStringLiteral("Dropping an HTTP reply")).size(), replyInTheSameTurn ? 1 : 0);
    }

    // The socket is handed over with a request waiting and goes before the
    // reader's zero-delay read runs.
    void socketGoneWithReadPending()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        // These waits block without an event loop, so nothing else runs between the steps of this
        // test.
        QVERIFY(client.waitForConnected(5000) && listener.waitForNewConnection(5000));
        QPointer<QTcpSocket> accepted = listener.nextPendingConnection();
        // The listener is the parent of the sockets it accepts and would delete this one with
        // itself. Clearing the parent leaves the socket's end to the server it is handed to.
        accepted->setParent(nullptr);
        client.write("GET / HTTP/1.1\r\n\r\n");
        client.flush();
        // Pulls the bytes into the socket's buffer before the handover. Their arrival has then
        // already been signalled, so the server has to look for waiting data by itself.
        QVERIFY(accepted->waitForReadyRead(5000));
        HttpServer server;
        int requests = 0;
        connect(&server, &HttpServer::httpRequest, [&]() { ++requests; });
        server.handleIncomingConnection(accepted);
        // No event loop has run since the handover, so a read that was put off to the next turn is
        // still outstanding when the socket is aborted.
        accepted->abort();
        QVERIFY(QTest::qWaitFor([&]() { return accepted.isNull(); }, 5000));
        // A few more turns of the event loop, so that a late read would be noticed before the
        // count is checked.
        QTest::qWait(20);
        QCOMPARE(requests, 0);
    }

    // A peer's text in a log line stays inside that line: the logger's own
    // un-escaping must not turn it into a line with a time stamp of its own.
    void peerTextCannotForgeLogLines_data()
    {
        QTest::addColumn<QByteArray>("request");
        // The doubled backslashes put a backslash and a letter on the wire, not a real line break,
        // so the request line stays in one piece. They become line breaks only if something
        // un-escapes the text later.
        QTest::newRow("query piece") << QByteArray(
            "GET /p?a=1&x\\n22:22:22:222-CRITICAL-FORGED\\r\\nFORGED HTTP/1.1\r\n"
            "Connection: close\r\n\r\n");
        QTest::newRow("cookie name") << QByteArray("GET /p HTTP/1.1\r\nConnection: close\r\n"
                                                   "Cookie: x\\r\\n22:22:22:222-CRITICAL-FORGED\\nFORGED\r\n\r\n");
    }
    void peerTextCannotForgeLogLines()
    {
        QFETCH(QByteArray, request);
        HttpTestServer server(false);
        LoggedLines logged;
        RawHttpClient client(server);
        QVERIFY(client.waitConnected());
        client.send(request);
        // The odd text does not make the request invalid: it is answered normally, and the log is
        // what matters here.
        QVERIFY(client.waitReceived("HTTP/1.1 200"));
        QVERIFY(client.waitClosed());
        // The text holds the word twice, on either side of the escaped break. If the break became
        // real, the halves would land on separate lines and the count would be two.
        QCOMPARE(logged.containing("FORGED").size(), 1);
        QVERIFY2(!logged.anyStartsWith("22:22:22:222"), logged.containing("FORGED").first().constData());
    }
};

TOLVAR_TEST_CLASS(TestHttpServer)
#include "tst_http_server.moc"
