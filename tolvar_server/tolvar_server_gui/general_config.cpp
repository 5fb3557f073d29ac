/*
 * Turns the four window and tray flags into a string map and back, and compares and copies them. A
 * new flag has to go into toStringMap, fromStringMap, equals and assign alike, or it gets lost on
 * the way or its change goes unnoticed.
 */
#include "tolvar_server_gui/general_config.h"

namespace {

// These are the stored names: after a rename, a value saved under the old key is no longer found
// and the default applies.
const QLatin1String StartAtSystemStartupKey("m_startAtSystemStartup");
const QLatin1String StartMinimizedKey("m_startMinimized");
const QLatin1String CloseToTrayKey("m_closeToTray");
const QLatin1String ShowCloseToTrayNotificationKey("m_showCloseToTrayNotification");

} // namespace

GeneralConfig::GeneralConfig()
    : TypedConfigSection(QStringLiteral("general"))
{
    // An empty map gives each flag its default, so construction and loading share one set of
    // defaults.
    GeneralConfig::fromStringMap(StringToStringSerialMap());
}

StringToStringSerialMap GeneralConfig::toStringMap() const
{
    StringToStringSerialMap map;
    map.setBool(StartAtSystemStartupKey, m_startAtSystemStartup);
    map.setBool(StartMinimizedKey, m_startMinimized);
    map.setBool(CloseToTrayKey, m_closeToTray);
    map.setBool(ShowCloseToTrayNotificationKey, m_showCloseToTrayNotification);
    return map;
}

void GeneralConfig::fromStringMap(const StringToStringSerialMap &map)
{
    m_startAtSystemStartup = map.boolValue(StartAtSystemStartupKey, false);
    m_startMinimized = map.boolValue(StartMinimizedKey, false);
    m_closeToTray = map.boolValue(CloseToTrayKey, true);
    m_showCloseToTrayNotification = map.boolValue(ShowCloseToTrayNotificationKey, true);
}

// The cast is unchecked, so other must be a GeneralConfig; the same holds for assign.
bool GeneralConfig::equals(const ConfigSection &other) const
{
    const auto &o = static_cast<const GeneralConfig &>(other);
    return m_startAtSystemStartup == o.m_startAtSystemStartup && m_startMinimized == o.m_startMinimized
           && m_closeToTray == o.m_closeToTray && m_showCloseToTrayNotification == o.m_showCloseToTrayNotification;
}

void GeneralConfig::assign(const ConfigSection &other)
{
    if (&other == this)
        return;
    const auto &o = static_cast<const GeneralConfig &>(other);
    m_startAtSystemStartup = o.m_startAtSystemStartup;
    m_startMinimized = o.m_startMinimized;
    m_closeToTray = o.m_closeToTray;
    m_showCloseToTrayNotification = o.m_showCloseToTrayNotification;
}
