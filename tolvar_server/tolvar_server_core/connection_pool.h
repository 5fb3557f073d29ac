#pragma once

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QObject>

#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/tcp_socket_worker.h"

class QTcpSocket;

namespace client_server_protocol {
class NetworkMessage;
}

// Every live client connection, indexed by its id and by its user session,
// with their messages and life-cycle events passed on for the whole server.
class ConnectionPool : public QObject {
    Q_OBJECT

public:
    explicit ConnectionPool(QObject *parent = nullptr);
    ~ConnectionPool() override;

    // Wraps the socket in a new Connection, indexes it and announces it.
    void createConnection(QTcpSocket *socket);
    // Newest binding first; empty when none.
    ConnectionList connectionsByUserSessionId(const QByteArray &userSessionId) const;
    int connectionCount() const { return m_connectionsById.size(); }

    // The inactivity time-out of the connections created from now on.
    void setPingTimeoutMs(qint64 pingTimeoutMs) { m_pingTimeoutMs = pingTimeoutMs; }

signals:
    void connectionCreated(Connection *connection);
    void userSessionIdSet(Connection *connection);
    // The connection is still in both indexes.
    void connectionIsAboutToBeDestroyed(Connection *connection);
    // The connection has left them.
    void connectionDestroyed();
    void networkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *signalSender);

private slots:
    void onUserSessionIdSet(Connection *signalSender);
    void onConnectionIsAboutToBeDestroyed(Connection *connection);

private:
    QHash<QByteArray, Connection *> m_connectionsById;
    QMultiHash<QByteArray, Connection *> m_connectionsByUserSessionId;
    qint64 m_pingTimeoutMs = TcpSocketWorker::DefaultPingTimeoutMs;
};
