#pragma once

#include <QObject>

class Engine;
class EngineEvent;
class UdpDatagramProcessor;
class UserSession;
class UserSessionPool;

// Mirrors into the UDP relay what it needs of the user sessions (ids, keys,
// intercom summaries, voice echo) and of the room memberships, which it
// sends whole after every membership change and every new room. Main thread.
class UdpDatagramProcessorHandler : public QObject {
    Q_OBJECT

public:
    // The relay, the pool and the engine outlive the handler; without an
    // engine (socket-level tests) the relay knows no rooms.
    UdpDatagramProcessorHandler(UdpDatagramProcessor *udpDatagramProcessor, UserSessionPool *userSessionPool,
                                Engine *engine, QObject *parent = nullptr);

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
    UserSessionPool *m_userSessionPool;
    Engine *m_engine;
};
