/*
 * Combines the intercom state of all of a user's sessions and announces the result to users who
 * share a room with that user. Both slots are driven by the session pool: a changed session leads
 * to a fresh merge and an announcement, and a session about to go is emptied first, which takes
 * the same path. No merged summary is kept, so each request reads the sessions again.
 */
#include "tolvar_server_core/intercom_summary_manager.h"

#include "client_server_protocol/user_intercom_summary_updated_event.h"
#include "tolvar_server_core/connection_selector.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QVector>

IntercomSummaryManager::IntercomSummaryManager(UserSessionPool *userSessionPool, ConnectionPool *connectionPool,
                                               Engine *engine, QObject *parent)
    : QObject(parent)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
{
    // The slot must run while the signal is being emitted: a queued call could arrive with a
    // pointer to a session already destroyed.
    connect(m_userSessionPool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &IntercomSummaryManager::onUserSessionIsAboutToBeDestroyed, Qt::DirectConnection);
    connect(m_userSessionPool, &UserSessionPool::userSessionUserIntercomSummaryChanged, this,
            &IntercomSummaryManager::onUserSessionUserIntercomSummaryChanged, Qt::DirectConnection);
}

UserIntercomSummary IntercomSummaryManager::userIntercomSummary(qint64 userId) const
{
    return mergedUserIntercomSummary(m_userSessionPool, userId);
}

UserIntercomSummary IntercomSummaryManager::mergedUserIntercomSummary(const UserSessionPool *userSessionPool,
                                                                      qint64 userId)
{
    // The lists are simply joined: sessions with rooms 1, 2 and 2, 3 pass on 1, 2, 2, 3, with the
    // duplicate kept. A user without sessions gets four empty lists.
    QVector<qint64> receiveAudioFrom;
    QVector<qint64> streamAudioTo;
    QVector<qint64> receiveCameraFrom;
    QVector<qint64> streamCameraTo;
    for (const UserSession *session : userSessionPool->userSessionsByUserId(userId)) {
        const UserIntercomSummary &summary = session->userIntercomSummary();
        receiveAudioFrom += summary.peersToReceiveAudioFrom().roomIds();
        streamAudioTo += summary.peersToStreamAudioTo().roomIds();
        receiveCameraFrom += summary.peersToReceiveCameraFrom().roomIds();
        streamCameraTo += summary.peersToStreamCameraTo().roomIds();
    }
    return UserIntercomSummary(userId, receiveAudioFrom, streamAudioTo, receiveCameraFrom, streamCameraTo);
}

void IntercomSummaryManager::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // The pool still holds the session, so the announcement that follows
    // already counts it as empty.
    userSession->setUserIntercomSummary(UserIntercomSummary(userSession->userId(), {}, {}, {}, {}));
}

void IntercomSummaryManager::onUserSessionUserIntercomSummaryChanged(UserSession *userSession)
{
    // Built from all the user's sessions, not just the changed one, so one device going quiet does
    // not hide another still in use.
    const client_server_protocol::UserIntercomSummaryUpdatedEvent event(userIntercomSummary(userSession->userId()));
    ConnectionSelector(m_userSessionPool, m_connectionPool, m_engine)
        .byUsersWithMutualRooms(userSession->userId())
        .sendToClients(event);
}
