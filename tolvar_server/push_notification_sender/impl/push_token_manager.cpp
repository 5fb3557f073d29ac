/*
 * Keeps one access token for APNs and one for FCM, both fetched from the relay in a single
 * request. The push option starts or stops a timer; each tick checks whether either token is
 * running low and, if so, sends a GET. The finished reply is parsed into a PushTokensReply, and
 * each usable token in it replaces the one held. Failed requests and bad replies change nothing,
 * so the next tick simply tries again while a renewal is due. All expiry decisions of the manager
 * use its one clock.
 */
#include "push_notification_sender/impl/push_token_manager.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/server_property_watcher.h"
#include "push_notification_sender/push_service_settings.h"
#include "vudov_core/to_string_builder.h"
#include "vudov_core/version.h"

namespace push_notification_sender_impl {

namespace {

// Larger values are not whole numbers of seconds a double can hold exactly.
constexpr qint64 MaxExpirationSeconds = qint64(1) << 53;

qint64 currentUtcMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A whole number of seconds in 0..2^53 (a number or a string of digits); 0
// for anything else, so that no value overflows.
qint64 expirationSeconds(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double seconds = value.toDouble();
        // The range is tested before the cast, since converting a double that does not fit into
        // qint64 is undefined. NaN fails the comparisons, and a fraction such as 1.5 fails the
        // floor test, so both give 0.
        if (seconds >= 0 && seconds <= double(MaxExpirationSeconds) && std::floor(seconds) == seconds)
            return qint64(seconds);
        return 0;
    }
    if (value.isString()) {
        const QString text = value.toString();
        // 2^53 is 9007199254740992, which has 16 digits. Longer text is refused, leading zeros
        // included, and 16 digits always fit into qint64, so the conversion below cannot overflow.
        if (text.isEmpty() || text.size() > 16)
            return 0;
        for (const QChar character : text) {
            if (character < QLatin1Char('0') || character > QLatin1Char('9'))
                return 0;
        }
        const qint64 seconds = text.toLongLong();
        return seconds <= MaxExpirationSeconds ? seconds : 0;
    }
    return 0;
}

// A missing or empty object gives a null token. An object without valid fields gives a token that
// is not null but has no bytes or expires at the epoch, and isUsable later refuses it.
PushToken tokenFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (object.isEmpty())
        return PushToken();
    const QByteArray token = object.value(QStringLiteral("access_token")).toString().toUtf8();
    const qint64 seconds = expirationSeconds(object.value(QStringLiteral("expiration_time")));
    // Even the largest accepted value, 2^53 seconds, still fits into qint64 as milliseconds: about
    // 9.007e18 against a limit of about 9.223e18.
    return PushToken(token, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

// Codes 0 to 5 pass unchanged; any other becomes 100, so it can neither wrap around in the quint8
// nor turn into 0, which means no error.
quint8 serverErrorCode(int code)
{
    if (code >= 0 && code <= 5)
        return quint8(code);
    qCritical() << "Unhandled case:" << code;
    return 100;
}

} // namespace

PushToken::PushToken(const QByteArray &token, const QDateTime &expirationTime)
    : m_isNull(false)
    , m_token(token)
    , m_expirationTime(expirationTime)
{
}

bool PushToken::needsRenewal(const UtcClock &clock) const
{
    if (m_isNull)
        return true;
    // The division drops the fraction: 600000 ms left give 600 and no renewal, while 599999 ms
    // give 599 and ask for one. An invalid expiry time counts as no time left.
    const qint64 secondsLeft = m_expirationTime.isValid() ? (m_expirationTime.toMSecsSinceEpoch() - clock()) / 1000 : 0;
    return secondsLeft <= PushTokenManager::RenewalMarginSeconds;
}

bool PushToken::needsRenewal() const
{
    return needsRenewal(currentUtcMillis);
}

// Looser than needsRenewal: a token with 300 seconds left is still accepted from the relay, though
// the next check will ask for another.
bool PushToken::isUsable(const UtcClock &clock) const
{
    return !m_isNull && !m_token.isEmpty() && m_expirationTime.isValid()
           && m_expirationTime.toMSecsSinceEpoch() > clock();
}

QString PushToken::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushToken"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt(QStringLiteral("m_token.size()"), m_token.size());
    builder.addString(QStringLiteral("m_expirationTime"), m_expirationTime.toString(Qt::ISODateWithMs));
    return builder.toString();
}

PushTokensReply PushTokensReply::fromJson(const QByteArray &bytes)
{
    PushTokensReply reply;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical() << "Invalid json" << error.errorString();
        return reply;
    }
    const QJsonObject object = document.object();
    const QJsonObject tokensObject = object.value(QStringLiteral("tokens")).toObject();
    if (!tokensObject.isEmpty()) {
        PushTokens tokens;
        tokens.m_fcmToken = tokenFromJson(tokensObject.value(QStringLiteral("fcm")));
        tokens.m_apnsToken = tokenFromJson(tokensObject.value(QStringLiteral("apns")));
        // One token is enough; the other then stays null in the reply.
        if (!tokens.isNull()) {
            reply.m_apnsToken = tokens.m_apnsToken;
            reply.m_fcmToken = tokens.m_fcmToken;
        }
    }
    const QJsonObject errorObject = object.value(QStringLiteral("server_error")).toObject();
    if (!errorObject.isEmpty()) {
        // A missing or non-integer code reads as 0 here, so the reply then carries no server
        // error. Tokens and an error may come in the same reply.
        const quint8 code = serverErrorCode(errorObject.value(QStringLiteral("code")).toInt());
        if (code != 0)
            reply.setServerError(code, errorObject.value(QStringLiteral("details")).toString());
    }
    return reply;
}

void PushTokensReply::setServerError(quint8 code, const QString &details)
{
    m_serverErrorCode = code;
    m_serverErrorDetails = details;
}

QString PushTokensReply::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushTokensReply"));
    builder.addString(QStringLiteral("m_apnsToken.toString()"), m_apnsToken.toString());
    builder.addString(QStringLiteral("m_fcmToken.toString()"), m_fcmToken.toString());
    builder.addInt(QStringLiteral("m_serverErrorCode"), m_serverErrorCode);
    builder.addString(QStringLiteral("m_serverErrorDetails"), m_serverErrorDetails);
    return builder.toString();
}

PushTokenManager::PushTokenManager(Engine *engine, const QString &pushTokenRelayUrl, QObject *parent,
                                   int checkIntervalMs, UtcClock clock)
    : QObject(parent)
    , m_engine(engine)
    , m_relayUrl(PushServiceSettings::httpsUrl(pushTokenRelayUrl))
    , m_clock(clock ? std::move(clock) : UtcClock(currentUtcMillis))
    , m_checkIntervalMs(checkIntervalMs)
    , m_networkAccessManager(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
{
    // Replies delete themselves after finishing, which is why onTokensReplyFinished does not
    // delete them. It must not keep the pointer either.
    m_networkAccessManager->setAutoDeleteReplies(true);
    connect(m_timer, &QTimer::timeout, this, &PushTokenManager::onTimeout);
    // An absent URL is an optional feature left off (the settings reader says
    // so once); only a URL that is given and unusable is worth a warning.
    if (!m_relayUrl.isValid() && !pushTokenRelayUrl.trimmed().isEmpty())
        qWarning() << "The push token relay URL is not an https URL: no push tokens will be requested";
    auto *watcher = new ServerPropertyWatcher(ServerPropertyType::PushNotificationOptions, m_engine, this);
    connect(watcher, &ServerPropertyWatcher::serverPropertyChanged, this,
            &PushTokenManager::applyPushNotificationOptions);
    // Applies the present option at once, so that a manager created while pushes are on starts
    // without waiting for a change.
    applyPushNotificationOptions();
}

void PushTokenManager::applyPushNotificationOptions()
{
    if (!m_engine->serverPropertyEngine()->pushNotificationOptions().isPushNotificationsEnabled()) {
        m_timer->stop();
        qDebug() << "Push notifications disabled.";
    } else if (m_relayUrl.isValid()) {
        // Starting a timer that already runs restarts its interval, so repeated calls do not add
        // timers.
        m_timer->start(m_checkIntervalMs);
        // The first request does not wait for a whole interval; it goes out once control is back
        // in the event loop.
        QTimer::singleShot(0, this, &PushTokenManager::requestPushTokens);
    }
}

void PushTokenManager::onTimeout()
{
    // One request brings both tokens, so either one running low is enough. A null token always
    // counts as low, so a service without a token causes a request at every tick.
    if (m_apnsToken.needsRenewal(m_clock) || m_fcmToken.needsRenewal(m_clock))
        requestPushTokens();
}

void PushTokenManager::requestPushTokens()
{
    if (!m_relayUrl.isValid())
        return;
    // Works on a copy, since setQuery replaces whatever query the configured URL had.
    QUrl url = m_relayUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tolvar-version"), Version(1, 0, 0, 1).toString());
    url.setQuery(query);
    QNetworkReply *reply = m_networkAccessManager->get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onTokensReplyFinished(reply); });
}

void PushTokenManager::onTokensReplyFinished(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        // User info and the query are cut off, so that nothing they hold reaches the log.
        QString url = reply->url().toString(QUrl::RemoveUserInfo);
        const int question = url.indexOf(QLatin1Char('?'));
        if (question >= 0)
            url.truncate(question);
        qWarning().noquote() << QStringLiteral("Can't access the pushtoken API at: \"") + url
                                    + QStringLiteral("\". Likely you need to open this address in the firewall.")
                                    + QStringLiteral(" Push notifications for mobile clients will not work until "
                                                     "this issue is resolved.");
        return;
    }
    const PushTokensReply tokensReply = PushTokensReply::fromJson(reply->readAll());
    // A bad reply must not wipe tokens that still work: only a usable token
    // replaces the one held.
    bool received = false;
    // Each token is judged by itself: a reply with only a usable FCM token leaves the APNs token
    // as it was.
    if (tokensReply.m_apnsToken.isUsable(m_clock)) {
        m_apnsToken = tokensReply.m_apnsToken;
        received = true;
    }
    if (tokensReply.m_fcmToken.isUsable(m_clock)) {
        m_fcmToken = tokensReply.m_fcmToken;
        received = true;
    }
    if (received) {
        qDebug() << "Push tokens received successfully. Push notifications will work on Android and iOS devices.";
        return;
    }
    // Reached only when neither token was usable; a server error is put into the warning only in
    // that case.
    QString warning = QStringLiteral("The push token relay sent no usable token");
    if (tokensReply.m_serverErrorCode != 0) {
        warning += QStringLiteral("; server error code ") + QString::number(tokensReply.m_serverErrorCode);
        if (!tokensReply.m_serverErrorDetails.isEmpty())
            warning += QStringLiteral(": ") + tokensReply.m_serverErrorDetails;
    }
    qWarning().noquote() << warning;
}

} // namespace push_notification_sender_impl
