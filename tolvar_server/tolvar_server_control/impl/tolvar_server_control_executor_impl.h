/*
 * Declares the executor that links the engine, the control server connection and the message
 * processor. The processor gets back to the engine, the listening address and sendToServer through
 * the accessors here. Construction prepares everything and start() opens the link.
 */
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

#include "tolvar_server_control/tolvar_server_control_executor.h"
#include "vudov_core/host_port.h"

namespace tolvar_server_control_protocol {
class NetworkMessage;
}

namespace tolvar_server_control_executor_impl {

// Forward declarations suffice for the pointers below, as long as the destructor stays out of
// line.
class ClientConnection;
class NetworkMessageProcessor;

class TolvarServerControlExecutorImpl : public TolvarServerControlExecutor {
    Q_OBJECT

public:
    TolvarServerControlExecutorImpl(Engine *engine, const HostPort &controlServerHostPort,
                                    const HostPort &serverHostPort, const TolvarServerControlSettings &settings,
                                    QObject *parent = nullptr);
    ~TolvarServerControlExecutorImpl() override;

    void start() override;

    Engine *engine() const { return m_engine; }
    const HostPort &serverHostPort() const { return m_serverHostPort; }
    ClientConnection *connection() const { return m_connection.get(); }
    void sendToServer(const tolvar_server_control_protocol::NetworkMessage &networkMessage);

signals:
    // The message lives only for the emission.
    void incomingMessage(const tolvar_server_control_protocol::NetworkMessage *networkMessage);

public slots:
    void onIncomingMessage(const QByteArray &payload);
    void onConnectedToServer();
    void sendPingRequestToServer();

private:
    // Not owned: the destructor leaves the engine alone, so it has to outlive every message
    // handled here.
    Engine *m_engine;
    // Not a Qt child, as the link lives as long as the program; it goes with
    // the executor.
    std::unique_ptr<ClientConnection> m_connection;
    HostPort m_serverHostPort;
    // The processor and the timer are Qt children of this object and are deleted by the QObject
    // base.
    NetworkMessageProcessor *m_processor;
    QTimer *m_pingTimer;
};

} // namespace tolvar_server_control_executor_impl
