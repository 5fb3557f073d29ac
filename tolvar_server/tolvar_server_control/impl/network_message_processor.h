#pragma once

#include <QObject>

namespace tolvar_server_control_protocol {
class NetworkMessage;
class ServerErrorEvent;
class ServerInitialInfoRequest;
class CreateOrUpdateAdminAccountCommand;
} // namespace tolvar_server_control_protocol

namespace tolvar_server_control_executor_impl {

class TolvarServerControlExecutorImpl;

// The dispatcher of what the control server sends, by message type. Not the
// client protocol's dispatcher of the same short name.
class NetworkMessageProcessor : public QObject {
    Q_OBJECT

public:
    explicit NetworkMessageProcessor(TolvarServerControlExecutorImpl *executor);

public slots:
    void processNetworkMessage(const tolvar_server_control_protocol::NetworkMessage *networkMessage);

private:
    void handleServerErrorEvent(const tolvar_server_control_protocol::ServerErrorEvent &event);
    void handleServerInitialInfoRequest(const tolvar_server_control_protocol::ServerInitialInfoRequest &request);
    // Never answered.
    void handleCreateOrUpdateAdminAccountCommand(
        const tolvar_server_control_protocol::CreateOrUpdateAdminAccountCommand &command);

    TolvarServerControlExecutorImpl *m_executor;
};

} // namespace tolvar_server_control_executor_impl
