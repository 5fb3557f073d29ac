/*
 * Holds the saved launch settings and converts them to and from a string map. fromStringMap() is
 * the one place for defaults, used by the constructor too. A new field has to be added to the map
 * functions, equals() and assign() alike.
 */
#include "tolvar_server_gui/server_launch_config.h"

#include "tolvar_server_gui/path_util.h"

namespace {

// These keys name the stored values; after a rename, values saved under the old key are no longer
// found and the defaults apply.
const QLatin1String ListenHostKey("m_listenHost");
const QLatin1String ListenPortKey("m_listenPort");
const QLatin1String StorageDirKey("m_storageDir");
const QLatin1String OtherOptionsKey("m_otherOptions");

constexpr quint16 DefaultListenPort = 7777;

} // namespace

ServerLaunchConfig::ServerLaunchConfig()
    : TypedConfigSection(QStringLiteral("server_launch"))
{
    // An empty map gives every field its default.
    ServerLaunchConfig::fromStringMap(StringToStringSerialMap());
}

StringToStringSerialMap ServerLaunchConfig::toStringMap() const
{
    StringToStringSerialMap map;
    map.setValue(ListenHostKey, m_listenHost);
    map.setQuint16(ListenPortKey, m_listenPort);
    map.setValue(StorageDirKey, m_storageDir);
    map.setValue(OtherOptionsKey, m_otherOptions);
    return map;
}

void ServerLaunchConfig::fromStringMap(const StringToStringSerialMap &map)
{
    m_listenHost = map.stringValue(ListenHostKey, QStringLiteral("127.0.0.1"));
    m_listenPort = map.quint16Value(ListenPortKey, DefaultListenPort);
    QString storageDir;
    // The default folder is worked out only when the map has no value.
    m_storageDir = map.findValue(StorageDirKey, &storageDir) ? storageDir : PathUtil::defaultStorageDir();
    m_otherOptions = map.stringValue(OtherOptionsKey, QString());
}

bool ServerLaunchConfig::equals(const ConfigSection &other) const
{
    // The cast is unchecked: other must be a ServerLaunchConfig.
    const auto &o = static_cast<const ServerLaunchConfig &>(other);
    return m_listenHost == o.m_listenHost && m_listenPort == o.m_listenPort && m_storageDir == o.m_storageDir
           && m_otherOptions == o.m_otherOptions;
}

void ServerLaunchConfig::assign(const ConfigSection &other)
{
    if (&other == this)
        return;
    const auto &o = static_cast<const ServerLaunchConfig &>(other);
    m_listenHost = o.m_listenHost;
    m_listenPort = o.m_listenPort;
    m_storageDir = o.m_storageDir;
    m_otherOptions = o.m_otherOptions;
}
