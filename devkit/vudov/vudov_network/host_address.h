#pragma once

#include <QHostAddress>
#include <QString>

// The address a listening socket binds to for a host text: an IPv4 or IPv6
// literal, an IPv6 literal in brackets ("[::1]"), or "localhost" (any case)
// for 127.0.0.1. False for anything else, which must not bind: Qt binds a
// null address to every interface.
bool hostAddressFromText(const QString &host, QHostAddress *address);
