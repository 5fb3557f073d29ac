/*
 * Acts on each message the control server sends, once it has been parsed. processNetworkMessage
 * picks a handler by the message's type, and the handlers reach the engine and the outgoing
 * connection through the executor. An error report only goes to the log, an info request is
 * answered at once, and an account command creates a user or replaces a stored password. No state
 * is kept between messages, so each is handled on its own.
 */
#include "tolvar_server_control/impl/network_message_processor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>

#include "engine/engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "tolvar_server_control/create_or_update_admin_account_command.h"
#include "tolvar_server_control/impl/tolvar_server_control_executor_impl.h"
#include "tolvar_server_control/server_error_event.h"
#include "tolvar_server_control/server_initial_info_request.h"
#include "tolvar_server_control/server_initial_info_response.h"

namespace tolvar_server_control_executor_impl {

using namespace tolvar_server_control_protocol;

// The executor is also the Qt parent, which deletes this object, so m_executor needs no ownership
// here.
NetworkMessageProcessor::NetworkMessageProcessor(TolvarServerControlExecutorImpl *executor)
    : QObject(executor)
    , m_executor(executor)
{
}

// The pointer is dereferenced without a null test and is not kept: the message has to be valid
// just for the duration of the call.
void NetworkMessageProcessor::processNetworkMessage(const NetworkMessage *networkMessage)
{
    // The parser made each type's own class, so each cast holds.
    switch (networkMessage->type().value()) {
    case NetworkMessageType::ServerErrorEvent:
        handleServerErrorEvent(static_cast<const ServerErrorEvent &>(*networkMessage));
        return;
    // Nothing to do for an answered ping; the case exists so that it does not reach the critical
    // line below.
    case NetworkMessageType::PingResponse:
        return;
    case NetworkMessageType::ServerInitialInfoRequest:
        handleServerInitialInfoRequest(static_cast<const ServerInitialInfoRequest &>(*networkMessage));
        return;
    case NetworkMessageType::CreateOrUpdateAdminAccountCommand:
        handleCreateOrUpdateAdminAccountCommand(
            static_cast<const CreateOrUpdateAdminAccountCommand &>(*networkMessage));
        return;
    // PingRequest and ServerInitialInfoResponse also end here: they parse well, but they are
    // messages this side sends, not ones it handles.
    default:
        break;
    }
    qCritical().nospace() << "Unexpected NetworkMessageType: " << networkMessage->type().value();
}

void NetworkMessageProcessor::handleServerErrorEvent(const ServerErrorEvent &event)
{
    qWarning().noquote() << event.explanation();
}

void NetworkMessageProcessor::handleServerInitialInfoRequest(const ServerInitialInfoRequest &request)
{
    const HostPort &serverHostPort = m_executor->serverHostPort();
    // The response repeats the request's id so that the asker can match the two. A temporary is
    // enough, as sendToServer turns it into bytes before it returns.
    m_executor->sendToServer(ServerInitialInfoResponse(request.requestId(), QCoreApplication::applicationPid(),
                                                       QDir::currentPath(), serverHostPort.host(),
                                                       serverHostPort.port()));
}

void NetworkMessageProcessor::handleCreateOrUpdateAdminAccountCommand(const CreateOrUpdateAdminAccountCommand &command)
{
    // The control server sends the SHA-1 normal form; what is stored is its
    // derived form, like every other password. Anything else would be stored
    // as a working credential in the clear, so it is refused unseen.
    const QString normalForm = command.passwordHash().toLower();
    if (!PasswordHash::isNormalForm(normalForm)) {
        qCritical() << "CreateOrUpdateAdminAccountCommand refused: its password hash is not 40 hexadecimal digits";
        return;
    }
    UserEngine *userEngine = m_executor->engine()->userEngine();
    const User stored = userEngine->findUserByUserName(command.userName());
    // A null user means the name is not taken yet, so the command creates an active admin under
    // the name it carries.
    if (stored.isNull()) {
        UserProperties properties;
        properties.setNickname(QStringLiteral("Administrator"));
        // Read once, so that the creation and modification times are equal. The command's own time
        // is not used for a new account.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        userEngine->createUser(User(userEngine->nextUserId(), command.userName(), PasswordHash::make(normalForm),
                                    UserStatus::Active, true, properties, now, now));
        qInfo() << "Admin account created: User name: admin";
        return;
    }
    // Only a strictly newer command wins: with a stored time of 1000, a command of 1000 or 999
    // changes nothing and one of 1001 replaces the password. A repeated command therefore has no
    // second effect.
    if (command.lastModifiedUtcMillis() > stored.lastModifiedUtcMillis()) {
        // Only the password hash and the modification time change; id, name, status, admin flag,
        // properties and creation time are carried over from the stored user.
        userEngine->updateUser(User(stored.userId(), stored.userName(), PasswordHash::make(normalForm), stored.status(),
                                    stored.isAdmin(), stored.properties(), stored.createdUtcMillis(),
                                    command.lastModifiedUtcMillis()));
    }
}

} // namespace tolvar_server_control_executor_impl
