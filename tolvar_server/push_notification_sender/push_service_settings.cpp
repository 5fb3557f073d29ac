/*
 * Holds the addresses and ids of the push services as text, turns an address into a checked URL,
 * and prints the fields as one string. The constructor stores its six strings unchecked; an
 * address is tested where httpsUrl() is called.
 */
#include "push_notification_sender/push_service_settings.h"

#include "vudov_core/to_string_builder.h"

PushServiceSettings::PushServiceSettings(const QString &pushTokenRelayUrl, const QString &apnsTopic,
                                         const QString &fcmProjectId, const QString &apnsProductionEndpoint,
                                         const QString &apnsDevelopmentEndpoint, const QString &fcmEndpoint)
    : m_pushTokenRelayUrl(pushTokenRelayUrl)
    , m_apnsTopic(apnsTopic)
    , m_fcmProjectId(fcmProjectId)
    , m_apnsProductionEndpoint(apnsProductionEndpoint)
    , m_apnsDevelopmentEndpoint(apnsDevelopmentEndpoint)
    , m_fcmEndpoint(fcmEndpoint)
{
}

QUrl PushServiceSettings::httpsUrl(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // QUrl lower-cases the scheme, so one written "HTTPS" passes. "/v1" fails as relative and a
    // plain http address by its scheme; both come back as a QUrl whose isValid() is false.
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QUrl();
    return url;
}

QString PushServiceSettings::toString() const
{
    ToStringBuilder builder(QStringLiteral("PushServiceSettings"));
    builder.addString(QStringLiteral("m_pushTokenRelayUrl"), m_pushTokenRelayUrl);
    builder.addString(QStringLiteral("m_apnsTopic"), m_apnsTopic);
    builder.addString(QStringLiteral("m_fcmProjectId"), m_fcmProjectId);
    builder.addString(QStringLiteral("m_apnsProductionEndpoint"), m_apnsProductionEndpoint);
    builder.addString(QStringLiteral("m_apnsDevelopmentEndpoint"), m_apnsDevelopmentEndpoint);
    builder.addString(QStringLiteral("m_fcmEndpoint"), m_fcmEndpoint);
    return builder.toString();
}
