#pragma once

#include <QObject>

class EngineEvent;
class TolvarServer;
class UdpDatagramProcessor;
class UserSession;

// Mirrors into the UDP relay what it needs of the user sessions (ids, keys,
// intercom summaries, voice echo) and of the room memberships, which it
// sends whole after every membership change and every new room. Main thread.
class UdpDatagramProcessorHandler : public QObject {
    Q_OBJECT

public:
    // A child of the server; without an engine (socket-level tests) the
    // relay knows no rooms.
    UdpDatagramProcessorHandler(UdpDatagramProcessor *udpDatagramProcessor, TolvarServer *server);

private slots:
    void onUserSessionCreated(UserSession *userSession);
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);
    void onUserSessionUserIntercomSummaryChanged(UserSession *userSession);
    void onUserSessionClientSettingsChanged(UserSession *userSession);
    void onUserSessionUdpCryptKeyChanged(UserSession *userSession);
    void onEngineEvent(const EngineEvent &event);

private:
    void sendUserToRoomRelations();

    UdpDatagramProcessor *m_udpDatagramProcessor;
    TolvarServer *m_server;
};
