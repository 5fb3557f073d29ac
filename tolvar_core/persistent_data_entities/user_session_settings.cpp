/*
 * Converts the three echo switches to and from an ArgList, compares them and prints them. Position
 * in the list is the only thing that tells the switches apart, so the writing and the reading
 * order must change together. A new switch has to go at the end and be optional on reading, as the
 * video switch is.
 */
#include "persistent_data_entities/user_session_settings.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/peer_text.h"
#include "vudov_core/to_string_builder.h"

UserSessionSettings::UserSessionSettings(bool isVoiceEchoEnabled, bool isScreenSharingEchoEnabled,
                                         bool isVideoEchoEnabled)
    : m_isNull(false)
    , m_isVoiceEchoEnabled(isVoiceEchoEnabled)
    , m_isScreenSharingEchoEnabled(isScreenSharingEchoEnabled)
    , m_isVideoEchoEnabled(isVideoEchoEnabled)
{
}

bool UserSessionSettings::operator!=(const UserSessionSettings &other) const
{
    // The null flag counts too: null settings differ from built settings with every echo off.
    return m_isNull != other.m_isNull || m_isVoiceEchoEnabled != other.m_isVoiceEchoEnabled
           || m_isScreenSharingEchoEnabled != other.m_isScreenSharingEchoEnabled
           || m_isVideoEchoEnabled != other.m_isVideoEchoEnabled;
}

QByteArray UserSessionSettings::toByteArray() const
{
    // Null settings write the same three false values as real all-off settings, so they read back
    // as non-null.
    ArgList args;
    args.appendBool(m_isVoiceEchoEnabled);
    args.appendBool(m_isScreenSharingEchoEnabled);
    args.appendBool(m_isVideoEchoEnabled);
    return args.toByteArray();
}

// The log lines here carry the category only, without source position.
UserSessionSettings UserSessionSettings::fromByteArray(const QByteArray &bytes)
{
    ArgList args;
    if (!ArgList::fromByteArray(bytes, &args)) {
        QMessageLogger(nullptr, 0, nullptr).critical() << "Cannot create ArgList from QByteArray";
        return UserSessionSettings();
    }
    bool voice = false;
    bool screenSharing = false;
    bool video = false;
    // The third element is read only when present. With two elements video stays false; with
    // three, an unreadable third rejects the whole record.
    if (!args.getBool(0, &voice) || !args.getBool(1, &screenSharing)
        || (args.count() >= 3 && !args.getBool(2, &video))) {
        // noquote() keeps QDebug from adding its own quotes and escapes to the prepared text.
        QMessageLogger(nullptr, 0, nullptr).critical().noquote()
            << "Wrong args:" << PeerText::quotedForLog(args.toString());
        return UserSessionSettings();
    }
    return UserSessionSettings(voice, screenSharing, video);
}

QString UserSessionSettings::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isVoiceEchoEnabled"), m_isVoiceEchoEnabled);
    builder.addBool(QStringLiteral("m_isScreenSharingEchoEnabled"), m_isScreenSharingEchoEnabled);
    builder.addBool(QStringLiteral("m_isVideoEchoEnabled"), m_isVideoEchoEnabled);
    return builder.toString();
}
