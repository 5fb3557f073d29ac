#pragma once

#include <QObject>

class ConnectionPool;
class Engine;
class ServerPropertyChangedEngineEvent;
class UserSessionPool;

// Turns a change of a server-wide setting into the permission event for
// every session, or the option event for the administrators' sessions.
// Secrets (key pass phrases, the private key, passwords) never go to a
// client: the option panels send an empty one back to keep the stored value.
class ServerPropertyChangedEngineEventHandler : public QObject {
public:
    // The pools and the engine outlive the handler.
    ServerPropertyChangedEngineEventHandler(UserSessionPool *userSessionPool, ConnectionPool *connectionPool,
                                            Engine *engine, QObject *parent);

    void handle(const ServerPropertyChangedEngineEvent &event);

private:
    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
};
