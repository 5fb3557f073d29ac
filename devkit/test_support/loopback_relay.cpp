/*
 * Passes bytes between each accepted client and a connection of its own to the target. Incoming
 * data first goes into the buffers of its Link, and forward() alone writes it out, so holding, a
 * target not yet connected and the closing condition are all handled in one place. Links stay in
 * the list after their sockets close and are freed by the destructor.
 */
#include "test_support/loopback_relay.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace test_support {

LoopbackRelay::LoopbackRelay(const QString &targetHost, quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetHost(targetHost)
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRelay::onNewConnection);
}

LoopbackRelay::~LoopbackRelay()
{
    // Disconnected first, because deleting an open socket emits signals whose lambdas would use
    // the link. The clients are children of m_server, so they are deleted here, before that member
    // goes.
    for (Link *link : qAsConst(m_links)) {
        link->client->disconnect(this);
        link->target->disconnect(this);
        delete link->client;
        delete link->target;
        delete link;
    }
}

bool LoopbackRelay::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void LoopbackRelay::setHolding(bool holding)
{
    m_holding = holding;
    if (!holding) {
        // Bytes that arrived during the hold get no further readyRead, so they are sent from here.
        for (Link *link : m_links)
            forward(link);
    }
}

void LoopbackRelay::setCloseWhen(const Condition &condition)
{
    m_closeWhen = condition;
}

void LoopbackRelay::setTargetRewrite(const Rewrite &rewrite)
{
    m_targetRewrite = rewrite;
}

int LoopbackRelay::openConnectionCount() const
{
    int count = 0;
    // Closed links are still in the list, hence the check of the state.
    for (const Link *link : m_links)
        count += link->client->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void LoopbackRelay::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_acceptedCount;
        auto *link = new Link;
        link->client = client;
        link->target = new QTcpSocket;
        m_links.append(link);
        connect(client, &QTcpSocket::readyRead, this, [this, link] {
            const QByteArray bytes = link->client->readAll();
            m_clientByteCount += bytes.size();
            link->sentByClient += bytes;
            link->toTarget += bytes;
            forward(link);
        });
        connect(link->target, &QTcpSocket::connected, this, [this, link] {
            link->targetConnected = true;
            forward(link);
        });
        connect(link->target, &QTcpSocket::readyRead, this, [this, link] {
            if (m_targetRewrite) {
                // The rewrite removes what it has used; an incomplete rest waits here for more
                // bytes.
                link->fromTarget += link->target->readAll();
                link->toClient += m_targetRewrite(&link->fromTarget);
            } else {
                link->toClient += link->target->readAll();
            }
            forward(link);
        });
        // Either side going closes the other, as a real network path would.
        connect(client, &QTcpSocket::disconnected, this, [this, link] { close(link); });
        connect(link->target, &QTcpSocket::disconnected, this, [this, link] { close(link); });
        connect(link->target, &QTcpSocket::errorOccurred, this, [this, link] { close(link); });
        link->target->connectToHost(m_targetHost, m_targetPort);
    }
}

void LoopbackRelay::forward(Link *link)
{
    // Returning early loses nothing: the bytes stay in the link's buffers for the next call.
    if (m_holding || !link->targetConnected || link->client->state() != QAbstractSocket::ConnectedState)
        return;
    // Noted before the buffer is cleared, so that data from the target alone does not trigger the
    // condition.
    const bool clientSent = !link->toTarget.isEmpty();
    link->target->write(link->toTarget);
    link->toTarget.clear();
    link->client->write(link->toClient);
    link->toClient.clear();
    // Tests all the client has sent so far, so a text split over two reads is still found.
    if (clientSent && m_closeWhen && m_closeWhen(link->sentByClient)) {
        link->target->flush();
        close(link);
    }
}

void LoopbackRelay::close(Link *link)
{
    // Sockets go later: this may run inside one of their signals.
    link->client->disconnectFromHost();
    link->target->disconnectFromHost();
}

} // namespace test_support
