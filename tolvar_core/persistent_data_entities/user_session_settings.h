#pragma once

#include <QByteArray>
#include <QString>

// Per-session echo switches set by the client.
class UserSessionSettings {
public:
    // The null settings, every echo off.
    UserSessionSettings() = default;
    UserSessionSettings(bool isVoiceEchoEnabled, bool isScreenSharingEchoEnabled, bool isVideoEchoEnabled);

    bool isNull() const { return m_isNull; }
    bool isVoiceEchoEnabled() const { return m_isVoiceEchoEnabled; }
    bool isScreenSharingEchoEnabled() const { return m_isScreenSharingEchoEnabled; }
    bool isVideoEchoEnabled() const { return m_isVideoEchoEnabled; }

    bool operator!=(const UserSessionSettings &other) const;

    // An ArgList of three Bools: voice, screen sharing, video. The null flag is
    // not written.
    QByteArray toByteArray() const;
    // Two Bools are accepted too (video echo off); anything else gives the null
    // settings after one critical line.
    static UserSessionSettings fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isVoiceEchoEnabled = false;
    bool m_isScreenSharingEchoEnabled = false;
    bool m_isVideoEchoEnabled = false;
};
