#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>

class Engine;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace push_notification_sender_impl {

// Wall-clock time in UTC milliseconds since the epoch; tests drive their own.
using UtcClock = std::function<qint64()>;

// One access token of a push service, as the relay gave it.
class PushToken {
public:
    PushToken() = default;
    PushToken(const QByteArray &token, const QDateTime &expirationTime);

    bool isNull() const { return m_isNull; }
    const QByteArray &token() const { return m_token; }
    const QDateTime &expirationTime() const { return m_expirationTime; }

    // Null, or fewer than 600 whole seconds left at the clock's time.
    bool needsRenewal(const UtcClock &clock) const;
    bool needsRenewal() const;
    // Not null, not empty and not yet expired at the clock's time.
    bool isUsable(const UtcClock &clock) const;

    // The token's length, never its bytes.
    QString toString() const;

private:
    bool m_isNull = true;
    QByteArray m_token;
    QDateTime m_expirationTime;
};

// Both tokens of a relay reply's "tokens" object.
class PushTokens {
public:
    bool isNull() const { return m_apnsToken.isNull() && m_fcmToken.isNull(); }

    PushToken m_apnsToken;
    PushToken m_fcmToken;
};

// One parsed relay reply.
class PushTokensReply {
public:
    // Never fails: unreadable bytes give the default reply (logged).
    static PushTokensReply fromJson(const QByteArray &bytes);

    void setServerError(quint8 code, const QString &details);

    QString toString() const;

    PushToken m_apnsToken;
    PushToken m_fcmToken;
    quint8 m_serverErrorCode = 0;
    QString m_serverErrorDetails;
};

// Fetches the access tokens of both push services from the relay and renews
// them before they run out, while push notifications are on.
class PushTokenManager : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultCheckIntervalMs = 60000;
    // Renewed when at most this many whole seconds are left.
    static constexpr qint64 RenewalMarginSeconds = 599;

    // An empty relay URL (the feature left off) or one that is not https (one
    // warning): no request is ever sent.
    PushTokenManager(Engine *engine, const QString &pushTokenRelayUrl, QObject *parent = nullptr,
                     int checkIntervalMs = DefaultCheckIntervalMs, UtcClock clock = UtcClock());

    void applyPushNotificationOptions();
    void requestPushTokens();
    void onTimeout();
    void onTokensReplyFinished(QNetworkReply *reply);

    // Empty while the token is null.
    QByteArray apnsToken() const { return m_apnsToken.token(); }
    QByteArray fcmToken() const { return m_fcmToken.token(); }

private:
    Engine *m_engine;
    QUrl m_relayUrl;
    UtcClock m_clock;
    int m_checkIntervalMs;
    QNetworkAccessManager *m_networkAccessManager;
    QTimer *m_timer;
    PushToken m_apnsToken;
    PushToken m_fcmToken;
};

} // namespace push_notification_sender_impl
