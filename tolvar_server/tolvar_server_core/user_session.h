#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "persistent_data_entities/client_os_type.h"
#include "persistent_data_entities/ping_time_history.h"
#include "persistent_data_entities/user_intercom_summary.h"
#include "persistent_data_entities/user_session_info.h"
#include "persistent_data_entities/user_session_settings.h"

class ConnectionPool;
class Engine;
class RemoteControlAccessKeeper;
class SvcVideoQualityManager;
class UserSessionPool;

// One logged-in client installation: the names it carries on the wire, its
// UDP and push keys, and the settings, idle flag and intercom summary the
// managers read. It can outlive its connections (a mobile client with a push
// token stays reachable). Created and owned by the UserSessionPool; main
// thread only.
class UserSession : public QObject {
    Q_OBJECT

public:
    // How often the UDP key is renewed after the first one.
    static constexpr int DefaultUdpCryptKeyRenewalIntervalMs = 3600000;

    // The pools and the engine (null in the socket-level tests) outlive the
    // session.
    UserSession(qint64 userId, ClientOsType clientOsType, const QString &clientDeviceToken,
                bool isClientSignedByProductionCertificate, UserSessionPool *userSessionPool,
                ConnectionPool *connectionPool, Engine *engine, QObject *parent,
                int udpCryptKeyRenewalIntervalMs = DefaultUdpCryptKeyRenewalIntervalMs);
    // Announces the end first, then deletes the connections that still carry
    // the session's id.
    ~UserSession() override;

    qint64 userId() const { return m_userId; }
    // 32 secret random bytes; never changes.
    const QByteArray &userSessionId() const { return m_userSessionId; }
    // The public name: the first 16 bytes of the SHA-1 of the id.
    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }
    qint64 userSessionCreatedUtcInMillis() const { return m_userSessionCreatedUtcInMillis; }
    ClientOsType clientOsType() const { return m_clientOsType; }
    bool isClientSignedByProductionCertificate() const { return m_isClientSignedByProductionCertificate; }
    SvcVideoQualityManager *svcVideoQualityManager() const { return m_svcVideoQualityManager; }
    RemoteControlAccessKeeper *remoteControlAccessKeeper() const { return m_remoteControlAccessKeeper; }
    const UserSessionSettings &userSessionSettings() const { return m_userSessionSettings; }
    bool isIdleState() const { return m_isIdleState; }
    const UserIntercomSummary &userIntercomSummary() const { return m_userIntercomSummary; }
    // At most 64 values, the oldest dropped first.
    const PingTimeHistory &roundTripTimes() const { return m_roundTripTimes; }
    PingTimeHistory &roundTripTimes() { return m_roundTripTimes; }
    const QString &clientDeviceToken() const { return m_clientDeviceToken; }
    const QString &voIPDeviceToken() const { return m_voIPDeviceToken; }
    const QByteArray &pushNotificationEncryptionKey() const { return m_pushNotificationEncryptionKey; }
    // Empty until the event loop ran once after creation; then 32 bytes
    // (empty again only when the key could not be made).
    const QByteArray &udpCryptKey() const { return m_udpCryptKey; }
    // A new UDP key, announced. The pool calls it at this interval, in one
    // list for all sessions.
    void renewUdpCryptKey();
    int udpCryptKeyRenewalIntervalMs() const { return m_udpCryptKeyRenewalIntervalMs; }

    // Each emits its signal only when the value changes.
    void setIdleState(bool isIdleState);
    void setUserIntercomSummary(const UserIntercomSummary &userIntercomSummary);
    void setUserSessionSettings(const UserSessionSettings &userSessionSettings);
    void setVoIPDeviceToken(const QString &voIPDeviceToken) { m_voIPDeviceToken = voIPDeviceToken; }
    void setPushNotificationEncryptionKey(const QByteArray &key) { m_pushNotificationEncryptionKey = key; }

    // Where call pushes go: the device token on Android, else the VoIP token.
    const QString &voIPPushDeviceToken() const;
    // With the IPv4 form of the current connection's peer address, 0 when
    // there is no connection or the address has no IPv4 form.
    UserSessionInfo userSessionInfo() const;
    // A session with either token stays when its last connection goes.
    bool hasDeviceToken() const { return !m_clientDeviceToken.isEmpty() || !m_voIPDeviceToken.isEmpty(); }

    // Called by the pool while the last connection is still there: leaves
    // the intercom, resets the settings, and either ends the session later
    // or (with a token) keeps it with an empty round-trip history.
    void onLastConnectionIsAboutToBeDestroyed();

    // Every end of a session goes through here: deleteLater(), and the
    // session is no longer live, so the pool's count of detached sessions
    // leaves it out for the rest of the turn it still spends in the indexes.
    void endLater();
    bool isEnding() const { return m_isEnding; }

signals:
    void isAboutToBeDestroyed(UserSession *userSession);
    void idleStateChanged();
    void userIntercomSummaryChanged();
    void userSessionSettingsChanged(UserSession *userSession);
    void udpCryptKeyChanged(UserSession *userSession);

private:
    qint64 m_userId;
    QByteArray m_userSessionId;
    QByteArray m_userSessionIdHash;
    qint64 m_userSessionCreatedUtcInMillis;
    ClientOsType m_clientOsType;
    bool m_isClientSignedByProductionCertificate;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
    // A child of the session.
    SvcVideoQualityManager *m_svcVideoQualityManager;
    // Deleted right after the session announced its end, so that it can
    // still withdraw its grants.
    RemoteControlAccessKeeper *m_remoteControlAccessKeeper;
    UserSessionSettings m_userSessionSettings;
    bool m_isIdleState = false;
    bool m_isEnding = false;
    UserIntercomSummary m_userIntercomSummary;
    PingTimeHistory m_roundTripTimes;
    QString m_clientDeviceToken;
    QString m_voIPDeviceToken;
    QByteArray m_pushNotificationEncryptionKey;
    QByteArray m_udpCryptKey;
    int m_udpCryptKeyRenewalIntervalMs;
};

Q_DECLARE_METATYPE(UserSession *)
