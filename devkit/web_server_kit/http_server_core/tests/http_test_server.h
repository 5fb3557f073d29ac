/*
 * Gives tests a real server on a loopback port and two ways to talk to it: a raw socket client for
 * exact bytes, and curl as a child process. Server and clients share the test's thread, so bytes
 * move only while an event loop runs, and the waits here are built on QTest::qWaitFor for that
 * reason. Requests reach the responder through the server's signal and are also recorded for the
 * test.
 */
#pragma once

#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "test_support/test_ca.h"
#include "vudov_core/host_port.h"
#include "vudov_network/tcp_listener.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

#include <functional>
#include <memory>

// A test HttpServer on 127.0.0.1 behind the landed listener, plain or with
// the test certificate, answering each request through the test's responder
// (by default 200 with the request's path as text).
class HttpTestServer {
public:
    // Port 0 lets the system pick a free port, which port() reads back from the listener. Without
    // TLS the listener is given a null certificate and key.
    explicit HttpTestServer(bool tls, const HttpServerLimits &limits = HttpServerLimits())
        : server(nullptr, limits)
        , listener(HostPort(QStringLiteral("127.0.0.1"), 0),
                   tls ? test_support::TestCa::instance().serverCertificate() : QSslCertificate(),
                   tls ? test_support::TestCa::instance().serverKey() : QSslKey())
        , m_tls(tls)
    {
        QObject::connect(&listener, &TcpListener::newConnection, &server, &HttpServer::handleIncomingConnection);
        QObject::connect(&server, &HttpServer::httpRequest, [this](HttpRequestContext *context) {
            // Recorded before the responder runs, so a test can set an empty responder, leave the
            // request open and answer it later from this list.
            contexts.append(context);
            if (responder)
                responder(context);
        });
    }

    static void answerWithPath(HttpRequestContext *context)
    {
        context->response()->setContentType(QStringLiteral("text/plain"));
        context->response()->send(context->request()->path().toUtf8());
    }

    quint16 port() const { return listener.serverPort(); }
    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(port()).arg(path);
    }
    bool isTls() const { return m_tls; }

    HttpServer server;
    // Declared after the server and so destroyed before it: no new connection can be handed to a
    // server that is gone.
    TcpListener listener;
    std::function<void(HttpRequestContext *)> responder = &HttpTestServer::answerWithPath;
    // An entry turns null when its context is deleted but keeps its place, so the size still
    // counts the requests seen.
    QList<QPointer<HttpRequestContext>> contexts;

private:
    bool m_tls;
};

// A client connection of the test, plain or trusting the test CA only.
class RawHttpClient {
public:
    explicit RawHttpClient(const HttpTestServer &server)
    {
        if (server.isTls()) {
            auto *sslSocket = new QSslSocket;
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            // Replaces the default list, so the system's own authorities do not count.
            configuration.setCaCertificates({test_support::TestCa::instance().caCertificate()});
            sslSocket->setSslConfiguration(configuration);
            sslSocket->setPeerVerifyName(QStringLiteral("127.0.0.1"));
            sslSocket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
            socket.reset(sslSocket);
        } else {
            socket.reset(new QTcpSocket);
            socket->connectToHost(QHostAddress::LocalHost, server.port());
        }
        QObject::connect(socket.get(), &QIODevice::readyRead, [this]() { received += socket->readAll(); });
        QObject::connect(socket.get(), &QAbstractSocket::disconnected, [this]() { closed = true; });
    }

    bool waitConnected()
    {
        // Null for a plain socket. A TLS socket counts as connected only after its handshake,
        // which is later than ConnectedState.
        auto *sslSocket = qobject_cast<QSslSocket *>(socket.get());
        return QTest::qWaitFor(
            [&]() {
                return sslSocket != nullptr ? sslSocket->isEncrypted()
                                            : socket->state() == QAbstractSocket::ConnectedState;
            },
            10000);
    }

    // The bytes are only queued here and leave when a later wait runs the event loop.
    void send(const QByteArray &bytes) { socket->write(bytes); }
    bool waitClosed(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&]() { return closed; }, timeoutMs);
    }
    // Waits until the text arrived `count` times.
    bool waitReceived(const QByteArray &text, int count = 1, int timeoutMs = 10000)
    {
        // Counts over everything received since the connection began, so text split between two
        // reads is still found. The second reply on a kept connection needs a count of 2, as the
        // first one still matches.
        return QTest::qWaitFor([&]() { return received.count(text) >= count; }, timeoutMs);
    }

    std::unique_ptr<QTcpSocket> socket;
    QByteArray received;
    bool closed = false;
};

// curl as a child process, run while the test's event loop serves it.
struct CurlRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Each group of arguments is one transfer (joined by "--next", which
// forgets the options before it); the common options lead every group.
inline CurlRun runCurl(const HttpTestServer &server, const QList<QStringList> &transfers)
{
    QProcess curl;
    // With -v curl writes the headers it sends and receives to its error output, so they end up in
    // err. The 20 seconds hold for each transfer, not for the run.
    QStringList common = {QStringLiteral("-v"), QStringLiteral("-sS"), QStringLiteral("--max-time"),
                          QStringLiteral("20")};
    if (server.isTls())
        common << QStringLiteral("--cacert") << test_support::TestCa::instance().caCertificatePath();
    QStringList all;
    // Transfers {a} and {b} become: common a --next common b.
    for (const QStringList &transfer : transfers) {
        if (!all.isEmpty())
            all << QStringLiteral("--next");
        all << common << transfer;
    }
    curl.start(QStringLiteral("curl"), all);
    CurlRun run;
    if (!curl.waitForStarted(5000)) {
        run.err = "curl did not start";
        return run;
    }
    // Waiting with QProcess alone would block the event loop the server needs to answer. The 30
    // seconds cover all transfers together, so two that stall for 20 each are cut short by the
    // kill.
    if (!QTest::qWaitFor([&]() { return curl.state() == QProcess::NotRunning; }, 30000)) {
        curl.kill();
        curl.waitForFinished(5000);
    }
    // A killed or crashed curl gives -1, the same as one that never started, but what it had
    // printed is still returned.
    run.exitCode = curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
    run.out = curl.readAllStandardOutput();
    run.err = curl.readAllStandardError();
    return run;
}
