#pragma once

#include <QByteArray>
#include <QString>

// Whether the server sends push notifications. Stored as an ArgList of one Bool.
class PushNotificationOptions {
public:
    PushNotificationOptions() = default;
    explicit PushNotificationOptions(bool isPushNotificationsEnabled);

    static const PushNotificationOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isPushNotificationsEnabled() const { return m_isPushNotificationsEnabled; }

    // The null record writes its false value like any other.
    QByteArray toByteArray() const;
    // Unreadable bytes (zero bytes too) give the null record after one critical line.
    static PushNotificationOptions fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isPushNotificationsEnabled = false;
};
