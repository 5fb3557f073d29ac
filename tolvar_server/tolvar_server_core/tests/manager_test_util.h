#pragma once

#include "client_server_protocol/network_message_type.h"
#include "client_server_protocol/server_error_event.h"
#include "server_core_testing/session_fixture.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace tolvar_server_core_test {

// A session's client whose connection went through the handshake, so that
// events sent to lists of connections reach it too.
struct BoundClient {
    Connection *connection = nullptr;
    LoopbackProtocolClient *client = nullptr;
};

inline BoundClient bindAfterHandshake(SessionFixture &fixture, UserSession *session)
{
    BoundClient bound;
    bound.connection = fixture.bind(session, &bound.client);
    if (bound.connection != nullptr)
        bound.connection->setClientProtocolVersion(21);
    return bound;
}

// What login does in one event-loop turn: a new session, and a connection
// that carries its id from the moment the managers hear of the session. The
// client stays with the returned object's owner.
struct LoggedIn {
    UserSession *session = nullptr;
    BoundClient bound;
    std::unique_ptr<LoopbackProtocolClient> owned;
};

inline LoggedIn logInConnected(SessionFixture &fixture, qint64 userId,
                               ClientOsType clientOsType = ClientOsType::Windows,
                               const QString &clientDeviceToken = QString())
{
    LoggedIn loggedIn;
    loggedIn.owned = fixture.server().connectClient(&loggedIn.bound.connection);
    if (!loggedIn.owned)
        return loggedIn;
    loggedIn.bound.client = loggedIn.owned.get();
    loggedIn.session = fixture.pool()->createUserSession(userId, clientOsType, clientDeviceToken, true);
    loggedIn.bound.connection->setClientProtocolVersion(21);
    loggedIn.bound.connection->setUserSessionId(loggedIn.session->userSessionId());
    return loggedIn;
}

// Runs the event loop until the zero-delay timers armed before the call ran.
inline void runZeroDelayTimers()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the client got so far of the given type, as texts, in order (the
// rest is dropped); a mark sent last through the same connection shows that
// nothing is on the way. "no mark" when the mark did not come.
inline QStringList takeEvents(const BoundClient &bound, client_server_protocol::NetworkMessageType type)
{
    const client_server_protocol::ServerErrorEvent mark(QStringLiteral("mark"));
    const QString markText = mark.toString();
    bound.connection->sendToClient(mark);
    const auto markAt = [&] {
        const auto &messages = bound.client->messages();
        for (int i = 0; i < messages.size(); ++i) {
            if (messages[i]->toString() == markText)
                return i;
        }
        return -1;
    };
    if (!LoopbackProtocolClient::waitUntil([&] { return markAt() >= 0; }, LoopbackProtocolClient::DefaultTimeoutMs))
        return {QStringLiteral("no mark")};
    // What came after the mark (a UDP key sent meanwhile) is dropped too.
    const int at = markAt();
    const auto messages = bound.client->takeMessages();
    QStringList texts;
    for (int i = 0; i < at; ++i) {
        if (messages[i]->type() == type)
            texts << messages[i]->toString();
    }
    return texts;
}

} // namespace tolvar_server_core_test
