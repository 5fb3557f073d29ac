#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "http_server_core/impl/http_response_stream_writer.h"
#include "test_support/test_registry.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using http_server_core_impl::HttpResponseStreamWriter;

namespace {

// The accepted end of a loopback connection, noting every write it is given
// and what waited in it before.
class RecordingSocket : public QTcpSocket {
public:
    struct Write {
        qint64 size;
        qint64 pendingBefore;
    };
    QList<Write> writes;

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        writes.append(Write {size, bytesToWrite()});
        return QTcpSocket::writeData(data, size);
    }
};

class RecordingServer : public QTcpServer {
public:
    RecordingSocket *accepted = nullptr;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        accepted = new RecordingSocket;
        accepted->setSocketDescriptor(descriptor);
        addPendingConnection(accepted);
    }
};

// A connection on 127.0.0.1, one response written by a writer on the
// accepted end and read whole by the client.
struct WriterRig {
    WriterRig()
    {
        server.listen(QHostAddress::LocalHost, 0);
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (server.waitForNewConnection(5000))
            socket.reset(static_cast<RecordingSocket *>(server.nextPendingConnection()));
        writer.reset(new HttpResponseStreamWriter(socket.get()));
        QObject::connect(&client, &QIODevice::readyRead, [this]() {
            if (clientReads)
                received += client.readAll();
        });
    }

    HttpRequestContext *context(HttpMethod method, const HttpHeaderList &requestHeaders)
    {
        auto *request =
            new HttpRequest(socket.get(), method, QStringLiteral("/f"), QStringLiteral("/f"), requestHeaders,
                            HttpRequestParams(), HttpCookieList(), QByteArray(), HttpMultipartBody());
        HttpRequestContext *made = httpServer.createHttpRequestContext(request);
        // The session cookie's random id stays out of the compared bytes.
        made->response()->headers().remove(QStringLiteral("Set-Cookie"));
        return made;
    }

    // Writes the response and waits for finished; the bytes received.
    bool writeAndFinish(HttpRequestContext *made)
    {
        QSignalSpy finished(writer.get(), &HttpResponseStreamWriter::finished);
        QSignalSpy failed(writer.get(), &HttpResponseStreamWriter::error);
        if (!writer->writeResponse(made))
            return false;
        return QTest::qWaitFor([&]() { return finished.count() == 1; }, 20000) && failed.isEmpty();
    }

    RecordingServer server;
    QTcpSocket client;
    std::unique_ptr<RecordingSocket> socket;
    std::unique_ptr<HttpResponseStreamWriter> writer;
    HttpServer httpServer;
    QByteArray received;
    bool clientReads = true;
};

QByteArray hundredBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes += char('0' + i % 10);
    return bytes;
}

HttpHeaderList headerList(const QStringList &pairs)
{
    HttpHeaderList list;
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        list.add(pairs.at(i), pairs.at(i + 1));
    return list;
}

} // namespace

class TestHttpResponseWriter : public QObject {
    Q_OBJECT

private slots:
    void bodyReaders_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("requestHeaders");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("responseHeaders");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<QByteArray>("wire");

        const QByteArray body = hundredBytes();
        const QStringList json = {"Content-Type", "application/json"};
        const QStringList octets = {"Content-Type", "application/octet-stream"};
        const QStringList tagged = {"Content-Type", "application/octet-stream", "ETag", "\"v1\""};
        const QByteArray wholeOctets = "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: "
                                       "application/octet-stream\r\nContent-Length: 100\r\nAccept-Ranges: bytes\r\n\r\n"
                                       + body;

        QTest::newRow("json, no ranges")
            << int(HttpMethod::Get) << QStringList() << 200 << json << true
            << "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: application/json\r\n"
               "Content-Length: 100\r\n\r\n"
                   + body;
        QTest::newRow("octet-stream accepts ranges")
            << int(HttpMethod::Get) << QStringList() << 200 << octets << true << wholeOctets;
        QTest::newRow("range 10-")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=10-"} << 200 << octets << true
            << "HTTP/1.1 206 Partial Content\r\nConnection: keep-alive\r\nContent-Type: application/octet-stream\r\n"
               "Content-Range: bytes 10-99/100\r\nContent-Length: 90\r\n\r\n"
                   + body.mid(10);
        QTest::newRow("closed range served from its first byte")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=95-96"} << 200 << json << true
            << "HTTP/1.1 206 Partial Content\r\nConnection: keep-alive\r\nContent-Type: application/json\r\n"
               "Content-Range: bytes 95-99/100\r\nContent-Length: 5\r\n\r\n"
                   + body.mid(95);
        QTest::newRow("range 100- past the end")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=100-"} << 200 << octets << true
            << QByteArray("HTTP/1.1 416 Requested range not satisfiable\r\nConnection: keep-alive\r\n"
                          "Content-Type: application/octet-stream\r\nContent-Length: 0\r\n\r\n");
        QTest::newRow("suffix range whole")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=-500"} << 200 << octets << true << wholeOctets;
        QTest::newRow("404 ignores range")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=10-"} << 404 << json << true
            << "HTTP/1.1 404 Not Found\r\nConnection: keep-alive\r\nContent-Type: application/json\r\n"
               "Content-Length: 100\r\n\r\n"
                   + body;
        QTest::newRow("if-range date ignored")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=10-", "If-Range", "Wed, 21 Oct 2026 07:28:00 GMT"}
            << 200 << tagged << true
            << "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: application/octet-stream\r\n"
               "ETag: \"v1\"\r\nContent-Length: 100\r\nAccept-Ranges: bytes\r\n\r\n"
                   + body;
        QTest::newRow("if-range other tag ignored")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=10-", "If-Range", "\"v0\""} << 200 << tagged << true
            << "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: application/octet-stream\r\n"
               "ETag: \"v1\"\r\nContent-Length: 100\r\nAccept-Ranges: bytes\r\n\r\n"
                   + body;
        QTest::newRow("if-range equal tag honoured")
            << int(HttpMethod::Get) << QStringList {"Range", "bytes=90-", "If-Range", "\"v1\""} << 200 << tagged << true
            << "HTTP/1.1 206 Partial Content\r\nConnection: keep-alive\r\nContent-Type: application/octet-stream\r\n"
               "ETag: \"v1\"\r\nContent-Range: bytes 90-99/100\r\nContent-Length: 10\r\n\r\n"
                   + body.mid(90);
        QTest::newRow("no body") << int(HttpMethod::Get) << QStringList() << 200 << QStringList() << false
                                 << QByteArray(
                                        "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n");
        QTest::newRow("handler's framing headers dropped")
            << int(HttpMethod::Get) << QStringList() << 200
            << QStringList {"Transfer-Encoding", "chunked",     "Content-Length", "7",
                            "Content-Range",     "bytes 0-1/2", "Accept-Ranges",  "none"}
            << true << "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 100\r\n\r\n" + body;
        QTest::newRow("head: length, no body")
            << int(HttpMethod::Head) << QStringList() << 200 << json << true
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: application/json\r\n"
                          "Content-Length: 100\r\n\r\n");
    }

    void bodyReaders()
    {
        QFETCH(int, method);
        QFETCH(QStringList, requestHeaders);
        QFETCH(int, status);
        QFETCH(QStringList, responseHeaders);
        QFETCH(bool, withBody);
        QFETCH(QByteArray, wire);
        WriterRig rig;
        HttpRequestContext *context = rig.context(HttpMethod::Value(method), headerList(requestHeaders));
        HttpResponse *response = context->response();
        response->setStatusCode(status);
        for (const HttpHeader &header : headerList(responseHeaders))
            response->headers().append(header);
        if (withBody)
            response->setMessageBody(hundredBytes());
        QVERIFY(rig.writeAndFinish(context));
        QVERIFY(QTest::qWaitFor([&]() { return rig.received.size() >= wire.size(); }, 5000));
        QTest::qWait(20);
        QCOMPARE(rig.received, wire);
    }

    void longHeadInSteps()
    {
        WriterRig rig;
        HttpRequestContext *context = rig.context(HttpMethod::Get, HttpHeaderList());
        context->response()->headers().add(QStringLiteral("X-Long"), QString(5000, QLatin1Char('h')));
        context->response()->setMessageBody("body");
        QVERIFY(rig.writeAndFinish(context));
        QList<qint64> sizes;
        for (const RecordingSocket::Write &write : rig.socket->writes)
            sizes << write.size;
        const qint64 headSize = 5000
                                + QByteArray("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nX-Long: \r\n"
                                             "Content-Length: 4\r\n\r\n")
                                      .size();
        QCOMPARE(sizes, (QList<qint64> {2048, 2048, headSize - 4096, 4}));
        QVERIFY(QTest::qWaitFor([&]() { return rig.received.endsWith("\r\n\r\nbody"); }, 5000));
    }

    // A reader slower than the server: the body goes in whole steps, only
    // while little waits in the socket.
    void largeBodyToSlowReader()
    {
        WriterRig rig;
        rig.clientReads = false;
        rig.client.setReadBufferSize(16384);
        rig.socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16384);
        rig.client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16384);
        const qint64 size = 1024 * 1024;
        QByteArray body(int(size), 'b');
        for (int i = 0; i < body.size(); i += 4096)
            body[i] = char('a' + (i / 4096) % 26);
        HttpRequestContext *context = rig.context(HttpMethod::Get, HttpHeaderList());
        context->response()->setMessageBody(body);
        QSignalSpy finished(rig.writer.get(), &HttpResponseStreamWriter::finished);
        QVERIFY(rig.writer->writeResponse(context));
        // Not read at first: the buffers fill and the writer has to wait.
        QTest::qWait(300);
        QByteArray received;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                received += rig.client.readAll();
                return finished.count() == 1 && rig.client.bytesAvailable() == 0 && received.endsWith(body.right(100))
                       && received.size() >= size;
            },
            60000));
        QVERIFY(received.endsWith(body));
        const QList<RecordingSocket::Write> writes = rig.socket->writes;
        qint64 maxPending = 0;
        bool wroteBesidePending = false;
        for (int i = 1; i < writes.size(); ++i) {
            if (i + 1 < writes.size())
                QCOMPARE(writes.at(i).size, qint64(16384));
            QVERIFY2(writes.at(i).pendingBefore < 8192, qPrintable(QString::number(writes.at(i).pendingBefore)));
            maxPending = qMax(maxPending, writes.at(i).pendingBefore + writes.at(i).size);
            wroteBesidePending = wroteBesidePending || writes.at(i).pendingBefore > 0;
        }
        QCOMPARE(writes.size(), 1 + 64);
        // Some steps went out beside bytes still waiting: the bound was met, not idle.
        QVERIFY(wroteBesidePending);
        QVERIFY(maxPending <= 8191 + 16384);
    }
};

TOLVAR_TEST_CLASS(TestHttpResponseWriter)
#include "tst_http_response_writer.moc"
