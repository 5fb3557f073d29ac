#pragma once

#include <QObject>

class ServerPropertyChangedEngineEvent;
class TolvarServer;

// Turns a change of a server-wide setting into the permission event for
// every session, or the option event for the administrators' sessions.
// Secrets (key pass phrases, the private key, passwords) never go to a
// client: the option panels send an empty one back to keep the stored value.
class ServerPropertyChangedEngineEventHandler : public QObject {
public:
    ServerPropertyChangedEngineEventHandler(TolvarServer *server, QObject *parent);

    void handle(const ServerPropertyChangedEngineEvent &event);

private:
    TolvarServer *m_server;
};
