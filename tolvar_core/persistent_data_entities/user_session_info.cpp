/*
 * Fills a session record in one step and prints it for logs. The four-argument constructor alone
 * clears the null flag, and there are no setters, so a filled record changes only by assigning
 * another over it.
 */
#include "persistent_data_entities/user_session_info.h"

#include "vudov_core/to_string_builder.h"
#include "vudov_network/network_util.h"

UserSessionInfo::UserSessionInfo(const QByteArray &userSessionIdHash, qint64 userSessionCreatedUtcInMillis,
                                 quint32 clientIpV4Address, ClientOsType clientOsType)
    : m_isNull(false)
    , m_userSessionIdHash(userSessionIdHash)
    , m_userSessionCreatedUtcInMillis(userSessionCreatedUtcInMillis)
    , m_clientIpV4Address(clientIpV4Address)
    , m_clientOsType(clientOsType)
{
}

QString UserSessionInfo::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    // The hash is raw bytes, so it is printed as hex: bytes 0A FF come out as "0aff".
    builder.addString(QStringLiteral("m_userSessionIdHash"), QString::fromLatin1(m_userSessionIdHash.toHex()));
    builder.addInt64(QStringLiteral("m_userSessionCreatedUtcInMillis"), m_userSessionCreatedUtcInMillis);
    builder.addString(QStringLiteral("m_clientIpV4Address"), NetworkUtil::ipv4ToString(m_clientIpV4Address));
    builder.addString(QStringLiteral("m_clientOsType.name()"), m_clientOsType.name());
    return builder.toString();
}
