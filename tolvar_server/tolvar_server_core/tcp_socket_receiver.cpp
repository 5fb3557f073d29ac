#include "tolvar_server_core/tcp_socket_receiver.h"

#include "http_server_core/http_server.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/impl/owned_single_shot.h"
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/peer_log_bounds.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_network/tls_socket_face.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <utility>

namespace {

constexpr qint64 PeekedByteCount = 8;

const QList<QByteArray> &httpMethodNames()
{
    static const QList<QByteArray> names {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                          "CONNECT", "OPTIONS", "TRACE", "PATCH"};
    return names;
}

bool beginsWithHttpMethod(const QByteArray &firstBytes)
{
    for (const QByteArray &name : httpMethodNames()) {
        if (firstBytes.startsWith(name))
            return true;
    }
    return false;
}

bool hasLoginInFlight(QObject *connection)
{
    const LoginQueue *queue = LoginQueue::of(connection);
    return queue->isRunning() || queue->waitingCount() > 0;
}

// Keeps an HTTP connection's slot for as long as its socket lives, and lets
// the limiter close the connection while it waits between requests.
class HttpSlotKeeper : public QObject {
public:
    HttpSlotKeeper(QTcpSocket *socket, PreLoginConnectionLimiter::Slot slot)
        : QObject(socket)
        , m_slot(std::move(slot))
    {
        m_slot.setClosing(
            this, [socket] { return HttpServer::isAwaitingRequest(socket) && !hasLoginInFlight(socket); },
            [socket] { socket->abort(); });
    }

private:
    PreLoginConnectionLimiter::Slot m_slot;
};

// Hands the socket over one event-loop turn after the receiver is gone, so
// that nothing of the receiver is connected to the socket any more and the
// new owner sees the socket as it was accepted.
class TcpSocketGuider : public QObject {
public:
    TcpSocketGuider(QTcpSocket *socket, bool isHttp, ConnectionPool *connectionPool,
                    TcpSocketReceiver::HttpRequestTaker takeHttpRequest, QObject *server,
                    PreLoginConnectionLimiter::Slot slot)
        : QObject(server)
        , m_socket(socket)
        , m_isHttp(isHttp)
        , m_connectionPool(connectionPool)
        , m_takeHttpRequest(std::move(takeHttpRequest))
        , m_slot(std::move(slot))
    {
    }

    // A server that ends before the hand-over takes the socket along.
    ~TcpSocketGuider() override { delete m_socket; }

    void guide()
    {
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        if (m_isHttp) {
            new HttpSlotKeeper(socket, std::move(m_slot));
            m_takeHttpRequest(socket);
        } else {
            // Closable until its login, unless a login is in flight.
            auto connection = std::make_shared<QPointer<Connection>>();
            m_slot.setClosing(
                parent(), [connection] { return *connection && !hasLoginInFlight(*connection); },
                [connection] {
                    if (*connection == nullptr)
                        return;
                    TcpSocketWorker *worker = (*connection)->tcpSocketWorker();
                    QMetaObject::invokeMethod(worker, [worker] { worker->abortConnection(); });
                });
            *connection = m_connectionPool->createConnection(socket, std::move(m_slot));
        }
        deleteLater();
    }

private:
    QTcpSocket *m_socket;
    bool m_isHttp;
    ConnectionPool *m_connectionPool;
    TcpSocketReceiver::HttpRequestTaker m_takeHttpRequest;
    PreLoginConnectionLimiter::Slot m_slot;
};

} // namespace

// What the main thread and the worker thread share: the receiver while it
// takes news, and the socket once the worker has moved it to the main thread
// and until the receiver takes it.
struct TcpSocketReceiver::HandOver {
    QMutex mutex;
    TcpSocketReceiver *receiver = nullptr;
    QTcpSocket *socketOnMainThread = nullptr;
};

// The receiver's part on the worker thread: makes the socket, watches it
// until its first bytes (or its end) and moves it to the main thread. Tells
// the receiver by calls queued to it; deleted only at the receiver's end.
class TcpSocketReceiver::Sniffer : public QObject {
public:
    Sniffer(qintptr socketDescriptor, TcpListener::ServerSocketMaker makeSocket, std::shared_ptr<HandOver> handOver,
            QThread *mainThread)
        : m_socketDescriptor(socketDescriptor)
        , m_makeSocket(std::move(makeSocket))
        , m_handOver(std::move(handOver))
        , m_mainThread(mainThread)
    {
    }

    // A socket still here lives on this thread.
    ~Sniffer() override
    {
        if (m_socket == nullptr)
            return;
        // A socket that closes as it goes says so to nobody.
        disconnect(m_socket, nullptr, this, nullptr);
        delete m_socket;
    }

    void start()
    {
        m_socket = m_makeSocket(m_socketDescriptor);
        if (m_socket == nullptr) {
            tell([](TcpSocketReceiver *receiver) { receiver->onSocketNotMade(); });
            return;
        }
        connect(m_socket, &QTcpSocket::readyRead, this, &Sniffer::onSocketReadyRead);
        connect(m_socket, &QTcpSocket::disconnected, this, &Sniffer::onSocketDisconnected);
        // The server's first flight goes out once the whole ClientHello is
        // in; a plain socket waits for no hello.
        if (tls_socket_face::isEncryptedConnection(m_socket)) {
            tls_socket_face::connectEncryptedBytesWritten(m_socket, this, &Sniffer::onEncryptedBytesWritten);
            connect(m_socket, &QAbstractSocket::errorOccurred, this, &Sniffer::onSocketError);
        } else
            tell([](TcpSocketReceiver *receiver) { receiver->onClientHelloAnswered(); });
    }

private:
    void onEncryptedBytesWritten()
    {
        if (m_isClientHelloAnswered)
            return;
        m_isClientHelloAnswered = true;
        tell([](TcpSocketReceiver *receiver) { receiver->onClientHelloAnswered(); });
    }

    // Told to the receiver, which logs it within the peer's bound.
    void onSocketError(QAbstractSocket::SocketError error)
    {
        if (error != QAbstractSocket::SslHandshakeFailedError)
            return;
        const QString text = m_socket->errorString();
        tell([text](TcpSocketReceiver *receiver) { receiver->onHandshakeFailed(text); });
    }

    void onSocketReadyRead()
    {
        m_isHttp = beginsWithHttpMethod(m_socket->peek(PeekedByteCount));
        disconnect(m_socket, nullptr, this, nullptr);
        // Moved in an event-loop turn of its own: the socket is still inside
        // its emission here.
        QMetaObject::invokeMethod(
            this, [this] { moveSocketToMainThread(); }, Qt::QueuedConnection);
    }

    void onSocketDisconnected()
    {
        disconnect(m_socket, nullptr, this, nullptr);
        tell([](TcpSocketReceiver *receiver) { receiver->onSocketDisconnected(); });
    }

    void moveSocketToMainThread()
    {
        QMutexLocker locker(&m_handOver->mutex);
        TcpSocketReceiver *receiver = m_handOver->receiver;
        // With the receiver gone, this object's end closes the socket here.
        if (receiver == nullptr)
            return;
        m_socket->moveToThread(m_mainThread);
        m_handOver->socketOnMainThread = std::exchange(m_socket, nullptr);
        const bool isHttp = m_isHttp;
        QMetaObject::invokeMethod(
            receiver, [receiver, isHttp] { receiver->onSniffed(isHttp); }, Qt::QueuedConnection);
    }

    // Under the lock, so that the receiver cannot go between the check and
    // the call; a receiver that goes later drops the queued call itself.
    template <typename Call>
    void tell(Call call)
    {
        QMutexLocker locker(&m_handOver->mutex);
        if (TcpSocketReceiver *receiver = m_handOver->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver, call] { call(receiver); }, Qt::QueuedConnection);
    }

    qintptr m_socketDescriptor;
    TcpListener::ServerSocketMaker m_makeSocket;
    std::shared_ptr<HandOver> m_handOver;
    QThread *m_mainThread;
    QTcpSocket *m_socket = nullptr;
    bool m_isHttp = false;
    bool m_isClientHelloAnswered = false;
};

TcpSocketReceiver::TcpSocketReceiver(qintptr socketDescriptor, TcpListener::ServerSocketMaker makeSocket,
                                     ConnectionPool *connectionPool, HttpRequestTaker takeHttpRequest,
                                     PeerLogBounds *peerLogBounds, QObject *parent, int timeoutMs,
                                     PreLoginConnectionLimiter::Slot slot, int clientHelloTimeoutMs,
                                     const QHostAddress &peerAddress)
    : QObject(parent)
    , m_connectionPool(connectionPool)
    , m_takeHttpRequest(std::move(takeHttpRequest))
    , m_peerLogBounds(peerLogBounds)
    , m_peerAddress(peerAddress)
    , m_slot(std::move(slot))
    , m_handOver(std::make_shared<HandOver>())
    , m_sniffer(new Sniffer(socketDescriptor, std::move(makeSocket), m_handOver, thread()))
{
    m_handOver->receiver = this;
    m_slot.setClosing(
        this, [] { return true; }, [this] { onClosedForNewcomer(); });
    // The handshake's work and temporaries stay off this thread and its heap.
    m_sniffer->moveToThread(randomHandshakeThread());
    QMetaObject::invokeMethod(m_sniffer, &Sniffer::start, Qt::QueuedConnection);
    tolvar_server_core_impl::startOwnedSingleShot(this, timeoutMs, &TcpSocketReceiver::onTimeout);
    tolvar_server_core_impl::startOwnedSingleShot(this, clientHelloTimeoutMs, &TcpSocketReceiver::onClientHelloTimeout);
}

TcpSocketReceiver::~TcpSocketReceiver()
{
    QTcpSocket *untaken = nullptr;
    {
        QMutexLocker locker(&m_handOver->mutex);
        m_handOver->receiver = nullptr;
        untaken = std::exchange(m_handOver->socketOnMainThread, nullptr);
    }
    // Moved here for a hand-over that a time-out or the server's end
    // overtook.
    delete untaken;
    // Asked in its own thread: deleteLater() from here would mark the object
    // while its thread reads it. Its end there closes a socket still there.
    QMetaObject::invokeMethod(m_sniffer, &QObject::deleteLater);
}

void TcpSocketReceiver::onSniffed(bool isHttp)
{
    if (m_isDone)
        return;
    m_isDone = true;
    // In the hand-over's turn the socket is nobody's to close.
    m_slot.clearClosing();
    QTcpSocket *socket = nullptr;
    {
        QMutexLocker locker(&m_handOver->mutex);
        socket = std::exchange(m_handOver->socketOnMainThread, nullptr);
    }
    auto *guider =
        new TcpSocketGuider(socket, isHttp, m_connectionPool, m_takeHttpRequest, parent(), std::move(m_slot));
    connect(this, &QObject::destroyed, guider,
            [guider] { QTimer::singleShot(0, Qt::PreciseTimer, guider, [guider] { guider->guide(); }); });
    deleteLater();
}

void TcpSocketReceiver::onSocketDisconnected()
{
    if (m_isDone)
        return;
    m_isDone = true;
    qDebug() << "Disconnected";
    deleteLater();
}

void TcpSocketReceiver::onHandshakeFailed(const QString &errorText)
{
    if (m_isDone)
        return;
    m_isDone = true;
    // Its two lines are one failure of the peer's, which may repeat it in
    // a loop.
    if (m_peerLogBounds->admit(m_peerAddress, PeerLogBounds::FailedTlsHandshake)) {
        qDebug().noquote() << errorText;
        qDebug() << "Disconnected";
    }
    deleteLater();
}

void TcpSocketReceiver::onSocketNotMade()
{
    // The listener's socket maker has logged why.
    m_isDone = true;
    deleteLater();
}

void TcpSocketReceiver::onTimeout()
{
    // The time-out may come between the hand-over and the deletion.
    if (m_isDone)
        return;
    m_isDone = true;
    qDebug() << "Timed out";
    deleteLater();
}

void TcpSocketReceiver::onClientHelloTimeout()
{
    if (m_isDone || m_isClientHelloAnswered)
        return;
    m_isDone = true;
    qDebug() << "Timed out";
    deleteLater();
}

void TcpSocketReceiver::onClosedForNewcomer()
{
    // The limiter has taken the slot back and logs the closings.
    if (m_isDone)
        return;
    m_isDone = true;
    deleteLater();
}
