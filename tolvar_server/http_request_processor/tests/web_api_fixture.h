#pragma once

#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "http_request_processor/http_request_processor.h"
#include "http_request_processor/impl/http_request_processor_impl.h"
#include "http_server_core/http_server.h"
#include "network_message_processor/network_message_processor.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "server_core_testing/session_fixture.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "web_api_answers.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace web_api_test {

// Derivations are cheap in tests; verify reads the count from the text.
constexpr int TestIterations = 1000;

// The real engine on a temporary database with users u1.. (even ids are
// administrators), the server and both processors made as the start-up makes
// them, and the sockets of a listener of the test handed to the web API.
class WebApiFixture {
public:
    // Over the storage cache, as the server program runs its engine.
    WebApiFixture()
        : m_sessions(engine_test::cachedStorage)
    {
    }
    ~WebApiFixture()
    {
        // Derivations still running hold no context, but finish before the
        // engine goes.
        QThreadPool::globalInstance()->waitForDone();
        PasswordCheckPool::waitForDone();
    }

    // With the HTTP kit's bounds of the test's choice when given.
    bool open(qint64 userCount, const HttpServerLimits *limits = nullptr)
    {
        if (!m_sessions.open(userCount))
            return false;
        TolvarServer *server = m_sessions.server().server();
        m_networkMessageProcessor = new NetworkMessageProcessor(server, server);
        m_httpProcessor = limits == nullptr ? HttpRequestProcessor::create(server, m_networkMessageProcessor, server)
                                            : new http_request_processor_impl::HttpRequestProcessorImpl(
                                                server, m_networkMessageProcessor, *limits, server);
        m_listener = std::make_unique<QTcpServer>();
        QObject::connect(m_listener.get(), &QTcpServer::newConnection, m_listener.get(), [this] {
            while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
                socket->setParent(nullptr);
                m_httpProcessor->handleIncomingConnection(socket);
            }
        });
        return m_listener->listen(QHostAddress::LocalHost);
    }

    Engine *engine() const { return m_sessions.engine(); }
    TolvarServer *server() const { return m_sessions.server().server(); }
    NetworkMessageProcessor *networkMessageProcessor() const { return m_networkMessageProcessor; }
    HttpRequestProcessor *httpProcessor() const { return m_httpProcessor; }
    tolvar_server_core_test::SessionFixture &sessions() { return m_sessions; }
    quint16 port() const { return m_listener->serverPort(); }

    // The user's stored password becomes the stored form of this one.
    void setPassword(qint64 userId, const QString &password, UserStatus status = UserStatus::Active,
                     int iterations = TestIterations)
    {
        const User user = engine()->userEngine()->findUserByUserId(userId);
        engine()->userEngine()->updateUser(User(
            user.userId(), user.userName(), PasswordHash::make(User::passwordHashFromPassword(password), iterations),
            status, user.isAdmin(), user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis()));
    }
    // A token of the user stored as the renewal stores it; its hex text.
    QByteArray addToken(qint64 userId, const QByteArray &token)
    {
        WebApiAccessTokens tokens = engine()->serverPropertyEngine()->webApiAccessTokens();
        tokens.insert(WebApiAccessToken(userId, WebApiAccessToken::NeverExpires,
                                        QCryptographicHash::hash(token, QCryptographicHash::Sha1)));
        engine()->serverPropertyEngine()->setWebApiAccessTokens(tokens);
        return token.toHex();
    }

    // A socket connected to the web API; the caller owns it.
    std::unique_ptr<QTcpSocket> connectClient() const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port());
        if (!socket->waitForConnected(10000))
            return nullptr;
        return socket;
    }

    // One request on a connection of its own.
    HttpAnswer request(const QByteArray &method, const QByteArray &path, const QByteArray &authorization = {},
                       const QByteArray &body = {}) const
    {
        std::unique_ptr<QTcpSocket> socket = connectClient();
        if (!socket)
            return HttpAnswer();
        socket->write(requestBytes(method, path, authorization, body));
        return readAnswer(socket.get());
    }

    static QByteArray requestBytes(const QByteArray &method, const QByteArray &path,
                                   const QByteArray &authorization = {}, const QByteArray &body = {})
    {
        QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: SessionId=cookie-value\r\n";
        if (!authorization.isNull())
            bytes += "Authorization: " + authorization + "\r\n";
        if (!body.isEmpty())
            bytes += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        return bytes + "\r\n" + body;
    }

    static QByteArray basic(const QByteArray &credentials) { return "Basic " + credentials.toBase64(); }

private:
    tolvar_server_core_test::SessionFixture m_sessions;
    NetworkMessageProcessor *m_networkMessageProcessor = nullptr;
    HttpRequestProcessor *m_httpProcessor = nullptr;
    std::unique_ptr<QTcpServer> m_listener;
};

} // namespace web_api_test
