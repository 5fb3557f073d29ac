#include "tolvar_server_core/connection_pool.h"

#include "tolvar_server_core/connection.h"

ConnectionPool::ConnectionPool(QObject *parent)
    : QObject(parent)
{
}

ConnectionPool::~ConnectionPool()
{
    // The connections go while the indexes they leave still exist.
    const QList<Connection *> connections = m_connectionsById.values();
    qDeleteAll(connections);
}

void ConnectionPool::createConnection(QTcpSocket *socket)
{
    auto *connection = new Connection(socket, this, m_pingTimeoutMs);
    m_connectionsById.insert(connection->id(), connection);
    connect(connection, &Connection::networkMessage, this, &ConnectionPool::networkMessage);
    connect(connection, &Connection::disconnectedFromHost, connection, &QObject::deleteLater);
    connect(connection, &Connection::userSessionIdSet, this, &ConnectionPool::onUserSessionIdSet);
    connect(connection, &Connection::isAboutToBeDestroyed, this, &ConnectionPool::onConnectionIsAboutToBeDestroyed);
    emit connectionCreated(connection);
}

ConnectionList ConnectionPool::connectionsByUserSessionId(const QByteArray &userSessionId) const
{
    // QMultiHash gives the values of one key most recently inserted first.
    return ConnectionList(m_connectionsByUserSessionId.values(userSessionId));
}

void ConnectionPool::onUserSessionIdSet(Connection *signalSender)
{
    m_connectionsByUserSessionId.insert(signalSender->userSessionId(), signalSender);
    emit userSessionIdSet(signalSender);
}

void ConnectionPool::onConnectionIsAboutToBeDestroyed(Connection *connection)
{
    emit connectionIsAboutToBeDestroyed(connection);
    m_connectionsById.remove(connection->id());
    m_connectionsByUserSessionId.remove(connection->userSessionId(), connection);
    emit connectionDestroyed();
}
