/*
 * Keeps the UDP datagram processor informed of what it needs from the sessions and the engine.
 * Signals of the session pool are passed on as single values keyed by the session id, so the
 * processor is not handed the session objects themselves. Room memberships come from the engine
 * and are sent as a whole, once at construction and again after each engine event that can change
 * them. Data flows one way, from pool and engine to the processor.
 */
#include "tolvar_server_core/udp_datagram_processor_handler.h"

#include "engine/engine.h"
#include "engine/engine_event.h"
#include "engine/user_to_room_relation_engine.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "udp_datagram_processor/udp_datagram_processor.h"

UdpDatagramProcessorHandler::UdpDatagramProcessorHandler(UdpDatagramProcessor *udpDatagramProcessor,
                                                         UserSessionPool *userSessionPool, Engine *engine,
                                                         QObject *parent)
    : QObject(parent)
    , m_udpDatagramProcessor(udpDatagramProcessor)
    , m_userSessionPool(userSessionPool)
    , m_engine(engine)
{
    // Engine events report only later changes, so the memberships that exist already have to be
    // sent once here.
    sendUserToRoomRelations();
    UserSessionPool *pool = m_userSessionPool;
    connect(pool, &UserSessionPool::userSessionCreated, this, &UdpDatagramProcessorHandler::onUserSessionCreated);
    connect(pool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &UdpDatagramProcessorHandler::onUserSessionIsAboutToBeDestroyed);
    connect(pool, &UserSessionPool::userSessionUserIntercomSummaryChanged, this,
            &UdpDatagramProcessorHandler::onUserSessionUserIntercomSummaryChanged);
    connect(pool, &UserSessionPool::userSessionClientSettingsChanged, this,
            &UdpDatagramProcessorHandler::onUserSessionClientSettingsChanged);
    connect(pool, &UserSessionPool::userSessionUdpCryptKeyChanged, this,
            &UdpDatagramProcessorHandler::onUserSessionUdpCryptKeyChanged);
    // Without an engine the session signals are still forwarded, but no memberships are sent.
    if (m_engine != nullptr)
        connect(m_engine, &Engine::engineEvent, this, &UdpDatagramProcessorHandler::onEngineEvent);
}

void UdpDatagramProcessorHandler::onUserSessionCreated(UserSession *userSession)
{
    m_udpDatagramProcessor->onUserSessionCreated(userSession->userId(), userSession->userSessionId(),
                                                 userSession->userSessionIdHash());
}

void UdpDatagramProcessorHandler::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // The session is still read here for its id, so this must run before the object is gone, as
    // the signal's timing allows.
    m_udpDatagramProcessor->onUserSessionIsAboutToBeDestroyed(userSession->userSessionId());
}

void UdpDatagramProcessorHandler::onUserSessionUserIntercomSummaryChanged(UserSession *userSession)
{
    m_udpDatagramProcessor->setUserIntercomSummary(userSession->userSessionId(), userSession->userIntercomSummary());
}

void UdpDatagramProcessorHandler::onUserSessionClientSettingsChanged(UserSession *userSession)
{
    // Of the client settings only the voice echo flag is passed on, whichever setting changed;
    // sending an unchanged flag again just repeats the value.
    m_udpDatagramProcessor->setVoiceEchoEnabled(userSession->userSessionId(),
                                                userSession->userSessionSettings().isVoiceEchoEnabled());
}

void UdpDatagramProcessorHandler::onUserSessionUdpCryptKeyChanged(UserSession *userSession)
{
    m_udpDatagramProcessor->setUdpCryptKey(userSession->userSessionId(), userSession->udpCryptKey());
}

void UdpDatagramProcessorHandler::onEngineEvent(const EngineEvent &event)
{
    switch (event.type().value()) {
    // A room is created with its members in one step, announced by this
    // event alone: without it the relay would not know the new room's
    // members until some later membership change.
    case EngineEventType::RoomCreatedEngineEvent:
    case EngineEventType::UserToRoomRelationCreatedEngineEvent:
    case EngineEventType::UserToRoomRelationUpdatedEngineEvent:
    case EngineEventType::UserToRoomRelationDeletedEngineEvent:
        // The event serves only as a trigger and its content is not read, because the full set is
        // selected afresh.
        sendUserToRoomRelations();
        break;
    default:
        break;
    }
}

// Sends every relation rather than the difference, so a deleted one is conveyed by its absence
// from the new set. The cost grows with the number of all relations, even when a single member
// joins one room.
void UdpDatagramProcessorHandler::sendUserToRoomRelations()
{
    if (m_engine != nullptr)
        m_udpDatagramProcessor->setUserToRoomRelations(
            m_engine->userToRoomRelationEngine()->selectAllUserToRoomRelations());
}
