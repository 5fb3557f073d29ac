/*
 * Holds the state of one login from its random id to its destruction. The constructor makes the
 * id, its hash and the helper objects; the first UDP key follows one event-loop turn later. The
 * setters here store first and signal afterwards, so a receiver that reads back gets the new
 * value. When the last connection goes, the session is reset and then either kept or marked for
 * deletion through endLater(), and the destructor announces the end before it deletes the
 * connections that remain.
 */
#include "tolvar_server_core/user_session.h"

#include "client_server_protocol/user_session_id_hash.h"
#include "engine/engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/user.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/remote_control_access_keeper.h"
#include "tolvar_server_core/svc_video_quality_manager.h"
#include "vudov_core/random_util.h"
#include "vudov_network/aes_crypt.h"

#include <QDateTime>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr int UserSessionIdSize = 32;

// Used at creation and again when the last connection goes, which puts the session back into its
// starting intercom state.
UserIntercomSummary initialIntercomSummary(qint64 userId)
{
    return UserIntercomSummary(userId, {}, {}, {}, {});
}

} // namespace

// Members are initialised in the order the header declares them. The id must stay ahead of the
// hash and the access keeper, since both are built from it.
UserSession::UserSession(qint64 userId, ClientOsType clientOsType, const QString &clientDeviceToken,
                         bool isClientSignedByProductionCertificate, UserSessionPool *userSessionPool,
                         ConnectionPool *connectionPool, Engine *engine, QObject *parent,
                         int udpCryptKeyRenewalIntervalMs)
    : QObject(parent)
    , m_userId(userId)
    , m_userSessionId(RandomUtil::randomBytes(UserSessionIdSize))
    , m_userSessionIdHash(client_server_protocol::userSessionIdHash(m_userSessionId))
    , m_userSessionCreatedUtcInMillis(QDateTime::currentMSecsSinceEpoch())
    , m_clientOsType(clientOsType)
    , m_isClientSignedByProductionCertificate(isClientSignedByProductionCertificate)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
    , m_svcVideoQualityManager(new SvcVideoQualityManager(this))
    , m_remoteControlAccessKeeper(
          new RemoteControlAccessKeeper(userSessionPool, connectionPool, engine, m_userSessionId))
    , m_userIntercomSummary(initialIntercomSummary(userId))
    , m_clientDeviceToken(clientDeviceToken)
    , m_udpCryptKeyRenewalIntervalMs(udpCryptKeyRenewalIntervalMs)
{
    // After the login that created the session has answered.
    QTimer::singleShot(0, this, &UserSession::renewUdpCryptKey);
    qDebug().nospace() << "UserSession created (userId: " << m_userId << ")";
}

UserSession::~UserSession()
{
    // Must be emitted from this body, while the object is still a whole UserSession whose methods
    // the receivers can call. The pool drops it from its indexes during this call.
    emit isAboutToBeDestroyed(this);
    delete m_remoteControlAccessKeeper;
    m_remoteControlAccessKeeper = nullptr;
    // The pool no longer finds the session, so these ends do not run the
    // last-connection rule again.
    const ConnectionList connections = m_connectionPool->connectionsByUserSessionId(m_userSessionId);
    qDeleteAll(connections);
    // Looked up only for the log line; without an engine the name stays empty.
    const QString userName =
        m_engine != nullptr ? m_engine->userEngine()->findUserByUserId(m_userId).userName() : QString();
    qDebug().noquote()
        << QStringLiteral("UserSession destroyed for user \"%1\" (%2)").arg(userName, m_clientOsType.name());
}

void UserSession::setIdleState(bool isIdleState)
{
    if (m_isIdleState == isIdleState)
        return;
    m_isIdleState = isIdleState;
    emit idleStateChanged();
}

void UserSession::setUserIntercomSummary(const UserIntercomSummary &userIntercomSummary)
{
    if (m_userIntercomSummary == userIntercomSummary)
        return;
    m_userIntercomSummary = userIntercomSummary;
    emit userIntercomSummaryChanged();
}

void UserSession::setUserSessionSettings(const UserSessionSettings &userSessionSettings)
{
    if (!(m_userSessionSettings != userSessionSettings))
        return;
    m_userSessionSettings = userSessionSettings;
    emit userSessionSettingsChanged(this);
}

const QString &UserSession::voIPPushDeviceToken() const
{
    return m_clientOsType == ClientOsType::Android ? m_clientDeviceToken : m_voIPDeviceToken;
}

UserSessionInfo UserSession::userSessionInfo() const
{
    quint32 address = 0;
    const ConnectionList connections = m_connectionPool->connectionsByUserSessionId(m_userSessionId);
    if (!connections.isEmpty()) {
        bool isIpV4 = false;
        // Qt also converts an IPv4-mapped IPv6 address and reports success; for other IPv6
        // addresses the flag is false and the address stays 0.
        address = connections.first()->peerAddress().toIPv4Address(&isIpV4);
        if (!isIpV4)
            address = 0;
    }
    return UserSessionInfo(m_userSessionIdHash, m_userSessionCreatedUtcInMillis, address, m_clientOsType);
}

void UserSession::onLastConnectionIsAboutToBeDestroyed()
{
    // Both resets go through the setters, so their signals go out while the session is still
    // indexed, and only if something really changes.
    setUserIntercomSummary(initialIntercomSummary(m_userId));
    setUserSessionSettings(UserSessionSettings());
    if (hasDeviceToken())
        m_roundTripTimes.clear();
    else
        endLater();
}

void UserSession::endLater()
{
    // Deletion is deferred because callers go on using the pointer: the pool asks hasDeviceToken()
    // right after the last-connection call. A second call changes nothing, as Qt deletes the
    // object once.
    m_isEnding = true;
    deleteLater();
}

void UserSession::renewUdpCryptKey()
{
    // The old key is replaced before the signal, since the signal carries only the session and
    // receivers read the key from it.
    m_udpCryptKey = AesCrypt::generateKey();
    emit udpCryptKeyChanged(this);
}
