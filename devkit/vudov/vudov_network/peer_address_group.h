#pragma once

#include <QHostAddress>
#include <QString>

// The peers that the server's per-peer bounds (connections before login,
// password checks, verification mails, log lines) count as one: an IPv4
// address on its own, and an IPv6 address by its /64, since one host or one
// office is handed a whole /64 and can pick any address in it. An
// IPv4-mapped IPv6 address counts as its IPv4 address.
class PeerAddressGroup {
public:
    static constexpr int Ipv6PrefixLength = 64;

    // The group's key ("192.0.2.7", "2001:db8:1:2::/64"); empty for a null
    // address. Never logs.
    static QString keyOf(const QHostAddress &address);
};
