/*
 * Creates the sessions, keeps three indexes of them in step and passes their signals on. A session
 * enters the indexes in createUserSession and leaves them when it announces its end from its
 * destructor, so deleting it from anywhere keeps the indexes right. One deadline list drives the
 * key renewals of all sessions. When a connection closes or moves to another session, the pool
 * checks whether it was the session's last, lets the session reset itself and then limits how many
 * connectionless sessions the user keeps.
 */
#include "tolvar_server_core/user_session_pool.h"

#include "engine/engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/flat_set.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/impl/deadline_list.h"

#include <QSet>

UserSessionPool::UserSessionPool(ConnectionPool *connectionPool, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
    , m_udpCryptKeyRenewals(std::make_unique<tolvar_server_core_impl::DeadlineList>([this](QObject *object) {
        // The cast holds because only sessions are ever put into this list.
        auto *session = static_cast<UserSession *>(object);
        session->renewUdpCryptKey();
        // Sets the session's next deadline, which keeps the renewals going. At the default 3600000
        // ms a session gets a new key about every hour. The interval is the session's own, so a
        // later change of the pool's value does not touch it.
        m_udpCryptKeyRenewals->set(session, session->udpCryptKeyRenewalIntervalMs());
    }))
{
    connect(m_connectionPool, &ConnectionPool::connectionIsAboutToBeDestroyed, this,
            &UserSessionPool::onConnectionIsAboutToBeDestroyed);
    // A connection that a second login moves to another session leaves the
    // old one as if it had closed.
    connect(m_connectionPool, &ConnectionPool::connectionIsLeavingUserSession, this,
            &UserSessionPool::onConnectionIsAboutToBeDestroyed);
}

UserSessionPool::~UserSessionPool()
{
    // Each deletion comes back through onUserSessionIsAboutToBeDestroyed and removes an entry from
    // this hash, so the loop runs over a separate list.
    const UserSessionList sessions = m_userSessionsById.values();
    qDeleteAll(sessions);
}

UserSession *UserSessionPool::createUserSession(qint64 userId, ClientOsType clientOsType,
                                                const QString &clientDeviceToken,
                                                bool isClientSignedByProductionCertificate)
{
    auto *session = new UserSession(userId, clientOsType, clientDeviceToken, isClientSignedByProductionCertificate,
                                    this, m_connectionPool, m_engine, this, m_udpCryptKeyRenewalIntervalMs);
    // The indexes are filled before userSessionCreated is emitted, so that receivers can already
    // find the session by id, hash or user.
    m_userSessionsById.insert(session->userSessionId(), session);
    m_userSessionsByIdHash.insert(session->userSessionIdHash(), session);
    // QMultiHash gives the values of one key most recently inserted first.
    m_userSessionsByUserId.insert(userId, session);
    connect(session, &UserSession::isAboutToBeDestroyed, this, &UserSessionPool::onUserSessionIsAboutToBeDestroyed);
    connect(session, &UserSession::idleStateChanged, this, &UserSessionPool::onUserSessionIdleStateChanged);
    connect(session, &UserSession::userIntercomSummaryChanged, this,
            &UserSessionPool::onUserSessionUserIntercomSummaryChanged);
    connect(session, &UserSession::userSessionSettingsChanged, this,
            &UserSessionPool::userSessionClientSettingsChanged);
    connect(session, &UserSession::udpCryptKeyChanged, this, &UserSessionPool::userSessionUdpCryptKeyChanged);
    // The session makes its first key itself, once the login has answered.
    m_udpCryptKeyRenewals->set(session, session->udpCryptKeyRenewalIntervalMs());
    // Receivers get a session whose UDP key is still empty; userSessionUdpCryptKeyChanged follows
    // once the event loop has run.
    emit userSessionCreated(session);
    return session;
}

UserSession *UserSessionPool::userSessionById(const QByteArray &userSessionId) const
{
    return m_userSessionsById.value(userSessionId);
}

UserSession *UserSessionPool::userSessionByIdHash(const QByteArray &userSessionIdHash) const
{
    return m_userSessionsByIdHash.value(userSessionIdHash);
}

UserSessionList UserSessionPool::userSessions() const
{
    return m_userSessionsById.values();
}

UserSessionList UserSessionPool::userSessionsByUserId(qint64 userId) const
{
    return m_userSessionsByUserId.values(userId);
}

void UserSessionPool::appendUserSessionsByUserId(qint64 userId, UserSessionList *out) const
{
    // The order of values(): most recently inserted first.
    for (auto it = m_userSessionsByUserId.constFind(userId); it != m_userSessionsByUserId.cend() && it.key() == userId;
         ++it)
        out->append(it.value());
}

UserSessionList UserSessionPool::userSessionsByUserIds(const QVector<qint64> &userIds) const
{
    UserSessionList result;
    // Counts one session per user; the list grows when users have more.
    result.reserve(userIds.size());
    for (qint64 userId : userIds)
        appendUserSessionsByUserId(userId, &result);
    return result;
}

UserSessionList UserSessionPool::userSessionsByRoomIds(const QVector<qint64> &roomIds) const
{
    UserSessionList result;
    // The set answers whether a session was taken, while the list keeps the order. If user 5 has
    // sessions A and B and belongs to rooms 1 and 2, room 1 adds A and B and room 2 adds neither
    // again. The engine is needed as soon as there is a room id.
    QSet<UserSession *> taken;
    for (qint64 roomId : roomIds) {
        for (qint64 userId : m_engine->userEngine()->userIdsByRoomId(roomId)) {
            for (UserSession *session : userSessionsByUserId(userId)) {
                if (!taken.contains(session)) {
                    taken.insert(session);
                    result.append(session);
                }
            }
        }
    }
    return result;
}

void UserSessionPool::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // Emitted before the removals, because receivers may still look the session up. The removals
    // must be done when this returns: the destructor deletes the connections next, and their
    // signals must no longer find the session.
    emit userSessionIsAboutToBeDestroyed(userSession);
    m_udpCryptKeyRenewals->remove(userSession);
    m_userSessionsById.remove(userSession->userSessionId());
    m_userSessionsByIdHash.remove(userSession->userSessionIdHash());
    // Removes this one pair; removing by user id alone would drop the user's other sessions too.
    m_userSessionsByUserId.remove(userSession->userId(), userSession);
}

void UserSessionPool::onUserSessionIdleStateChanged()
{
    // The session's signal has no argument, so the session is taken from sender(). That works only
    // while the slot runs for a signal, so it must not be called directly.
    emit userSessionIdleStateChanged(qobject_cast<UserSession *>(sender()));
}

void UserSessionPool::onUserSessionUserIntercomSummaryChanged()
{
    emit userSessionUserIntercomSummaryChanged(qobject_cast<UserSession *>(sender()));
}

void UserSessionPool::onConnectionIsAboutToBeDestroyed(Connection *connection)
{
    // The going connection is still counted.
    if (m_connectionPool->connectionsByUserSessionId(connection->userSessionId()).size() != 1)
        return;
    UserSession *session = userSessionById(connection->userSessionId());
    if (session == nullptr)
        return;
    // Goes out before the reset, so receivers still see the session's last intercom summary and
    // settings.
    emit lastConnectionForUserSessionIsAboutToBeDestroyed(session);
    session->onLastConnectionIsAboutToBeDestroyed();
    // The pointer is still valid even if the session has just ended itself, since that only
    // schedules the deletion. Without a token it is not kept, so there is nothing to limit.
    if (session->hasDeviceToken())
        removeDetachedBeyondLimit(session);
}

void UserSessionPool::removeDetachedBeyondLimit(UserSession *detached)
{
    // The user's sessions come newest first, so the oldest are cut off. The
    // session whose last connection is going still has that connection.
    // Sessions already on their way out (ended this turn by a request, a
    // credential change or an earlier cut) stay in the indexes until the
    // turn ends; counting them would cut one live session too many.
    int kept = 0;
    // With a limit of 4 and five detached sessions of one OS type, the four newest raise kept to 4
    // and the fifth is ended. That can be the session passed in, if it is the oldest. Ending is
    // deferred, so the sessions in the list stay valid throughout the loop.
    for (UserSession *session : userSessionsByUserId(detached->userId())) {
        // Other OS types have their own limit, and a session without a token is not one kept for
        // pushes.
        if (session->clientOsType() != detached->clientOsType() || !session->hasDeviceToken() || session->isEnding())
            continue;
        if (session != detached && !m_connectionPool->connectionsByUserSessionId(session->userSessionId()).isEmpty())
            continue;
        if (kept < m_maxDetachedUserSessionsPerOsType)
            ++kept;
        else
            session->endLater();
    }
}
