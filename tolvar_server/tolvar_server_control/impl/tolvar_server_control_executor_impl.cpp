/*
 * Ties the connection to the control server to the code that handles its messages. Incoming
 * payloads are parsed in onIncomingMessage and emitted as messages to the processor, while
 * outgoing messages are serialized in sendToServer and handed to the connection. A ping goes out
 * on every new connection and at each tick of a timer. The constructor does all the wiring, but no
 * connection is attempted until start() is called.
 */
#include "tolvar_server_control/impl/tolvar_server_control_executor_impl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QSslCertificate>

#include "tolvar_server_control/impl/client_connection.h"
#include "tolvar_server_control/impl/network_message_processor.h"
#include "tolvar_server_control/ping_request.h"
#include "vudov_core/file_util.h"

namespace tolvar_server_control_executor_impl {

namespace {

using tolvar_server_control_protocol::NetworkMessage;

// The certificates of the controlServerCertificate file. Without one the
// default CA set verifies the control server on its own; no TLS error is
// ever ignored either way.
QList<QSslCertificate> controlServerCaCertificates(const QString &path)
{
    // An unset path is a normal setup, so it is logged as information and not as an error.
    if (path.isEmpty()) {
        qInfo() << "controlServerCertificate is not set: the control server is verified against the default CA "
                   "certificates only";
        return {};
    }
    // A file that cannot be read gives the same empty list as an unset path: start-up goes on with
    // the default CA set.
    QByteArray pem;
    if (!FileUtil::readAll(path, &pem))
        return {};
    // A PEM file may hold several certificates, and all of them are returned. Text without any
    // gives an empty list, which is reported but not fatal.
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    if (certificates.isEmpty())
        qCritical() << "No PEM certificate in the controlServerCertificate file:" << path;
    return certificates;
}

} // namespace

TolvarServerControlExecutorImpl::TolvarServerControlExecutorImpl(Engine *engine, const HostPort &controlServerHostPort,
                                                                 const HostPort &serverHostPort,
                                                                 const TolvarServerControlSettings &settings,
                                                                 QObject *parent)
    : TolvarServerControlExecutor(parent)
    , m_engine(engine)
    , m_connection(new ClientConnection(controlServerHostPort,
                                        controlServerCaCertificates(settings.controlServerCertificate),
                                        settings.reconnectDelayStepMs, settings.writeRetryIntervalMs))
    , m_serverHostPort(serverHostPort)
    , m_processor(new NetworkMessageProcessor(this))
    , m_pingTimer(new QTimer(this))
{
    // Connected before start() can run, so no payload or connection event is missed.
    connect(m_connection.get(), &ClientConnection::incomingMessage, this,
            &TolvarServerControlExecutorImpl::onIncomingMessage);
    connect(m_connection.get(), &ClientConnection::connectedToServer, this,
            &TolvarServerControlExecutorImpl::onConnectedToServer);
    // The connection must be direct: the message is destroyed as soon as the emit returns, so a
    // queued call would get a dangling pointer.
    connect(this, &TolvarServerControlExecutorImpl::incomingMessage, m_processor,
            &NetworkMessageProcessor::processNetworkMessage, Qt::DirectConnection);
    connect(m_pingTimer, &QTimer::timeout, this, &TolvarServerControlExecutorImpl::sendPingRequestToServer);
    // The timer runs from construction on and is not tied to the connection's state; a ping that
    // falls due while there is no connection is dropped by ClientConnection.
    m_pingTimer->start(settings.pingIntervalMs);
}

// Defined here and not in the header because deleting m_connection needs the complete
// ClientConnection type.
TolvarServerControlExecutorImpl::~TolvarServerControlExecutorImpl() = default;

void TolvarServerControlExecutorImpl::start()
{
    m_connection->start();
}

void TolvarServerControlExecutorImpl::sendToServer(const NetworkMessage &networkMessage)
{
    m_connection->sendToServer(networkMessage.toByteArray());
}

void TolvarServerControlExecutorImpl::onIncomingMessage(const QByteArray &payload)
{
    // Owns the parsed message until the end of this function, also on the early return.
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::fromByteArray(payload));
    // A payload that does not parse is dropped alone; the connection stays up and the next payload
    // is handled as usual.
    if (!message) {
        qCritical() << "Cannot create Message from QByteArray";
        return;
    }
    emit incomingMessage(message.get());
}

void TolvarServerControlExecutorImpl::onConnectedToServer()
{
    // Pings at once, so the control server need not wait up to a full timer interval for the first
    // one.
    sendPingRequestToServer();
}

void TolvarServerControlExecutorImpl::sendPingRequestToServer()
{
    // The id is drawn even when the ping cannot go out.
    sendToServer(tolvar_server_control_protocol::PingRequest(tolvar_server_control_protocol::nextRequestId(),
                                                             QDateTime::currentMSecsSinceEpoch(),
                                                             QCoreApplication::applicationPid()));
}

} // namespace tolvar_server_control_executor_impl
