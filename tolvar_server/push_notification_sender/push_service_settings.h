#pragma once

#include <QString>
#include <QUrl>

// The deployment settings of the push services: none has a built-in value.
// An empty value, or an address that is not an absolute https URL, turns off
// the requests that need it.
class PushServiceSettings {
public:
    PushServiceSettings() = default;
    PushServiceSettings(const QString &pushTokenRelayUrl, const QString &apnsTopic, const QString &fcmProjectId,
                        const QString &apnsProductionEndpoint, const QString &apnsDevelopmentEndpoint,
                        const QString &fcmEndpoint);

    // The address read in tolerant mode when it is an absolute https URL
    // with a host; an invalid QUrl otherwise.
    static QUrl httpsUrl(const QString &text);

    QString toString() const;

    QString m_pushTokenRelayUrl;
    QString m_apnsTopic;
    QString m_fcmProjectId;
    QString m_apnsProductionEndpoint;
    QString m_apnsDevelopmentEndpoint;
    QString m_fcmEndpoint;
};
