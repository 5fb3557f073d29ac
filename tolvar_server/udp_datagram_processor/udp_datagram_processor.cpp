/*
 * Carries calls from the caller's thread over to the thread that owns the relay's connections, so
 * that their state is touched without locks here. Public methods capture their arguments by value
 * in a lambda and post it to the implementation object through queue. From there the call goes on
 * to the listener, the connection pool or the dispatcher. Per-session setters take one more step,
 * finding the connection by session id. A session therefore has to be announced before its key,
 * echo flag or intercom summary is set.
 */
#include "udp_datagram_processor/udp_datagram_processor.h"

#include "udp_datagram_processor/impl/udp_connection.h"
#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "udp_datagram_processor/impl/udp_datagram_dispatcher.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_thread.h"

#include <QMetaObject>

using udp_datagram_processor_impl::UdpConnection;
using udp_datagram_processor_impl::UdpDatagramProcessorImpl;

namespace {

// Queues the call into the relay thread.
template <typename Function>
void queue(udp_datagram_processor_impl::UdpDatagramProcessorThread *thread, Function function)
{
    UdpDatagramProcessorImpl *impl = thread->udpDatagramProcessorImpl();
    // The implementation object is also the context: Qt runs the lambda in that object's thread
    // and drops it if the object is destroyed first. The explicit queued type keeps the call
    // deferred even when the caller is already in that thread.
    QMetaObject::invokeMethod(
        impl, [impl, function] { function(impl); }, Qt::QueuedConnection);
}

// Queues the call for the session's UdpConnection, if there is one then.
template <typename Function>
void queueForSession(udp_datagram_processor_impl::UdpDatagramProcessorThread *thread, const QByteArray &userSessionId,
                     Function function)
{
    queue(thread, [userSessionId, function](UdpDatagramProcessorImpl *impl) {
        // The lookup waits until the call runs, so no connection pointer crosses threads. With
        // create, set key and destroy queued in that order, the key still finds its connection; a
        // setter queued after the destroy finds none and is dropped, not kept for later.
        if (UdpConnection *connection = impl->udpConnectionPool()->udpConnectionByUserSessionId(userSessionId))
            function(connection);
    });
}

} // namespace

UdpDatagramProcessor::UdpDatagramProcessor(QObject *parent, const UdpRelayLimits &limits)
    : QObject(parent)
    , m_thread(new udp_datagram_processor_impl::UdpDatagramProcessorThread(limits, parent))
{
}

UdpDatagramProcessor::~UdpDatagramProcessor()
{
    // Deleting a QObject takes it off its parent's child list, so the parent does not delete the
    // thread again.
    delete m_thread;
}

void UdpDatagramProcessor::restart(const QHostAddress &address, quint16 port)
{
    queue(m_thread, [address, port](UdpDatagramProcessorImpl *impl) { impl->restartUdpListener(address, port); });
}

void UdpDatagramProcessor::onUserSessionCreated(qint64 userId, const QByteArray &userSessionId,
                                                const QByteArray &userSessionIdHash)
{
    queue(m_thread, [userId, userSessionId, userSessionIdHash](UdpDatagramProcessorImpl *impl) {
        impl->udpConnectionPool()->createUdpConnection(userId, userSessionId, userSessionIdHash);
    });
}

void UdpDatagramProcessor::onUserSessionIsAboutToBeDestroyed(const QByteArray &userSessionId)
{
    // The session may be gone when this runs, so the lambda holds a copy of the id and nothing of
    // the session itself.
    queue(m_thread, [userSessionId](UdpDatagramProcessorImpl *impl) {
        impl->udpConnectionPool()->deleteUdpConnectionByUserSessionId(userSessionId);
    });
}

void UdpDatagramProcessor::setVoiceEchoEnabled(const QByteArray &userSessionId, bool isVoiceEchoEnabled)
{
    queueForSession(m_thread, userSessionId, [isVoiceEchoEnabled](UdpConnection *connection) {
        connection->setVoiceEchoEnabled(isVoiceEchoEnabled);
    });
}

void UdpDatagramProcessor::setUdpCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey)
{
    queueForSession(m_thread, userSessionId,
                    [udpCryptKey](UdpConnection *connection) { connection->setUdpCryptKey(udpCryptKey); });
}

void UdpDatagramProcessor::setUserIntercomSummary(const QByteArray &userSessionId,
                                                  const UserIntercomSummary &userIntercomSummary)
{
    queueForSession(m_thread, userSessionId, [userIntercomSummary](UdpConnection *connection) {
        connection->setUserIntercomSummary(userIntercomSummary);
    });
}

void UdpDatagramProcessor::setUserToRoomRelations(const UserToRoomRelationMap &userToRoomRelations)
{
    // The copy of the rooms is made here, so the relay thread gets a
    // structure of its own.
    const QMap<qint64, QVector<qint64>> userIdsByRoomId = userToRoomRelations.userIdsByRoomId();
    queue(m_thread, [userIdsByRoomId](UdpDatagramProcessorImpl *impl) {
        impl->udpDatagramDispatcher()->setUserIdsByRoomId(userIdsByRoomId);
    });
}
