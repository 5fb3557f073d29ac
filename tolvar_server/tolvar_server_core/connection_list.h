#pragma once

#include <QByteArray>
#include <QList>

class Connection;

namespace client_server_protocol {
class NetworkMessage;
}

// The recipients of an event: a list of connections that can be filtered by
// protocol version, stripped of one session and sent to in one call.
class ConnectionList : public QList<Connection *> {
public:
    ConnectionList() = default;
    ConnectionList(const QList<Connection *> &connections)
        : QList<Connection *>(connections)
    {
    }

    // The connections whose client protocol version lies in the range,
    // bounds included; null entries and repeats are logged and skipped.
    ConnectionList allByClientProtocolVersionRange(short minVersion, short maxVersion) const;
    // Removes every connection of the session, and null entries (logged).
    void removeAllByUserSessionId(const QByteArray &userSessionId);
    // Sends the message to every connection that completed the handshake;
    // it is encoded and framed once, and the frame shared by all.
    void sendToClients(const client_server_protocol::NetworkMessage &networkMessage) const;

private:
    bool hasNullOrRepeatedEntries() const;
};
