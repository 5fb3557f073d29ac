#include "tolvar_server_core/tcp_socket_receiver.h"

#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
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

// Hands the socket over one event-loop turn after the receiver is gone, so
// that nothing of the receiver is connected to the socket any more and the
// new owner sees the socket as it was accepted.
class TcpSocketGuider : public QObject {
public:
    TcpSocketGuider(QTcpSocket *socket, bool isHttp, TolvarServer *server, PreLoginConnectionLimiter::Slot slot)
        : QObject(server)
        , m_socket(socket)
        , m_isHttp(isHttp)
        , m_server(server)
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
            // The web API bounds its own requests.
            m_slot.release();
            emit m_server->httpRequest(socket);
        } else {
            m_server->connectionPool()->createConnection(socket, std::move(m_slot));
        }
        deleteLater();
    }

private:
    QTcpSocket *m_socket;
    bool m_isHttp;
    TolvarServer *m_server;
    PreLoginConnectionLimiter::Slot m_slot;
};

} // namespace

TcpSocketReceiver::TcpSocketReceiver(QTcpSocket *socket, TolvarServer *server, int timeoutMs,
                                     PreLoginConnectionLimiter::Slot slot)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
    , m_slot(std::move(slot))
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpSocketReceiver::onSocketReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpSocketReceiver::onSocketDisconnected);
    QTimer::singleShot(timeoutMs, Qt::CoarseTimer, this, &TcpSocketReceiver::onTimeout);
}

TcpSocketReceiver::~TcpSocketReceiver()
{
    if (m_socket == nullptr)
        return;
    // A socket that closes as it goes says so to nobody.
    disconnect(m_socket, nullptr, this, nullptr);
    delete m_socket;
}

void TcpSocketReceiver::onSocketReadyRead()
{
    if (m_socket == nullptr)
        return;
    const bool isHttp = beginsWithHttpMethod(m_socket->peek(PeekedByteCount));
    auto *guider = new TcpSocketGuider(m_socket, isHttp, m_server, std::move(m_slot));
    connect(this, &QObject::destroyed, guider,
            [guider] { QTimer::singleShot(0, Qt::PreciseTimer, guider, [guider] { guider->guide(); }); });
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket = nullptr;
    deleteLater();
}

void TcpSocketReceiver::onSocketDisconnected()
{
    qDebug() << "Disconnected";
    deleteLater();
}

void TcpSocketReceiver::onTimeout()
{
    // The time-out may come between the hand-over and the deletion.
    if (m_socket == nullptr)
        return;
    qDebug() << "Timed out";
    deleteLater();
}
