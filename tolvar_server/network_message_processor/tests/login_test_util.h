/*
 * Helpers that log a client in over the wire and check what came back. A test builds a request
 * with loginRequest, and logInWith sends it and hands over to waitForLogin, which first waits for
 * the login's reply and then runs a marker exchange to learn that nothing more is due. The other
 * helpers prepare a stored password value, count user updates among recorded engine events and
 * give the expected text of a refusal.
 */
#pragma once

#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "engine/engine.h"
#include "engine/engine_event_type.h"
#include "engine/user_engine.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "persistent_data_entities/user.h"
#include "processor_fixture.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace processor_test {

// A fast derivation for tests: verify reads the count from the stored text.
constexpr int TestIterations = 1000;

inline QString testPassword()
{
    return QStringLiteral("correct horse 4711");
}

// Stores the value as the user's password; every other field stays.
inline void setStoredValue(Engine *engine, const QString &userName, const QString &value)
{
    // updateUser takes a whole User, so the present one is read first and its other fields are
    // copied over.
    const User user = engine->userEngine()->findUserByUserName(userName);
    engine->userEngine()->updateUser(User(user.userId(), user.userName(), value, user.status(), user.isAdmin(),
                                          user.properties(), user.createdUtcMillis(), user.lastModifiedUtcMillis()));
}

inline client_server_protocol::LoginRequest loginRequest(qint32 requestId, const QString &userName,
                                                         const QString &password,
                                                         ClientOsType clientOsType = ClientOsType::LinuxDesktop,
                                                         const QString &clientDeviceToken = QString())
{
    return client_server_protocol::LoginRequest(requestId, userName, password, clientOsType, clientDeviceToken, true);
}

// The login's reply first, then what the connection got after it up to a
// marker (presence announcements left out). Empty after a time-out.
inline QList<Message> waitForLogin(LoopbackProtocolClient *client,
                                   int timeoutMs = LoopbackProtocolClient::DefaultTimeoutMs)
{
    const auto isLoginResponse = [](const Message &message) {
        return message->type() == client_server_protocol::NetworkMessageType::LoginResponse;
    };
    // The wait only looks at the messages and takes none, so what arrived with the reply is still
    // there afterwards.
    if (!LoopbackProtocolClient::waitUntil(
            [&] {
                for (const Message &message : client->messages()) {
                    if (isLoginResponse(message))
                        return true;
                }
                return false;
            },
            timeoutMs))
        return {};
    QList<Message> received = client->takeMessages();
    // Appended after the first take, which keeps the order of arrival.
    received += ProcessorFixture::untilMarker(client);
    QList<Message> replies;
    bool isAfterLogin = false;
    for (const Message &message : received) {
        // Once set the flag stays set: presence, login reply, presence, event gives login reply,
        // event.
        isAfterLogin = isAfterLogin || isLoginResponse(message);
        if (isAfterLogin && message->type() != client_server_protocol::NetworkMessageType::PresenceStatusChangedEvent)
            replies << message;
    }
    return replies;
}

inline QList<Message> logInWith(LoopbackProtocolClient *client, const client_server_protocol::LoginRequest &request,
                                int timeoutMs = LoopbackProtocolClient::DefaultTimeoutMs)
{
    // A login reply left from an earlier attempt would otherwise end the wait at once.
    client->takeMessages();
    client->send(request);
    return waitForLogin(client, timeoutMs);
}

inline int userUpdateCount(const engine_test::EventRecorder &recorder)
{
    int count = 0;
    for (const engine_test::RecordedEvent &event : recorder.events())
        count += event.type == EngineEventType::UserUpdatedEngineEvent ? 1 : 0;
    return count;
}

// A refusal as the server sends it.
inline QString refusalText(qint32 requestId, LoginResponseStatus status)
{
    // A refusal carries no session data: an empty byte array, -1 and false fill the remaining
    // fields.
    return client_server_protocol::LoginResponse(requestId, status, QByteArray(), -1, false).toString();
}

} // namespace processor_test
