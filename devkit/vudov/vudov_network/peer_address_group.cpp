/*
 * Reduces a peer's address to a text key, so that two peers count as one when their keys are
 * equal; the IPv4 form is tried before the IPv6 prefix.
 */
#include "vudov_network/peer_address_group.h"

QString PeerAddressGroup::keyOf(const QHostAddress &address)
{
    if (address.isNull())
        return QString();
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(ipv4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address.toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // Clears bytes 8 to 15, so 2001:db8:1:2::1 becomes 2001:db8:1:2::.
    for (int i = Ipv6PrefixLength / 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/%1").arg(Ipv6PrefixLength);
}
