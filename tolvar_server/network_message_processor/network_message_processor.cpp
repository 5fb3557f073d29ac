/*
 * Passes requests and socket messages on to one NetworkMessageProcessorImpl, which does the
 * dispatching. What is added here is the setup of the code mail limits, the measuring of socket
 * messages and the wait for pool threads at the end. Requests that come through the other entry
 * points bypass the measuring.
 */
#include "network_message_processor/network_message_processor.h"

#include <QThreadPool>

#include "client_server_protocol/network_message.h"
#include "network_message_processor/impl/email_address_verification_data_pool.h"
#include "network_message_processor/impl/network_message_processor_impl.h"
#include "network_message_processor/impl/network_message_processor_stats.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tolvar_server.h"

NetworkMessageProcessor::NetworkMessageProcessor(TolvarServer *server, QObject *parent,
                                                 const TolvarServerSettings::CodeMailLimits &codeMailLimits)
    : QObject(parent)
    , m_server(server)
    , m_impl(new network_message_processor_impl::NetworkMessageProcessorImpl(server, parent != nullptr ? parent : this))
{
    // The pool is looked up by server, so a null server leaves the limits unapplied.
    if (server != nullptr)
        network_message_processor_impl::EmailAddressVerificationDataPool::instance(server)->setCodeMailLimits(
            codeMailLimits);
}

NetworkMessageProcessor::~NetworkMessageProcessor()
{
    // Blocks without a timeout. A parentless processor still has its Impl here, as QObject deletes
    // children only after this body.
    QThreadPool::globalInstance()->waitForDone();
    // A separate pool, which the wait above does not cover.
    PasswordCheckPool::waitForDone();
}

NetworkMessageProcessor::Dispatch NetworkMessageProcessor::handleRequest(const client_server_protocol::Request &request,
                                                                         qint64 userId, HandlerKinds kinds,
                                                                         QObject *replyContext,
                                                                         const RequestReplyCallback &reply,
                                                                         const AsyncHandlerFactory &factory)
{
    // The caller must look at the result: on NoHandler nothing has answered, so it has to reply
    // itself.
    return m_impl->dispatch(request, userId, kinds, replyContext, reply, factory);
}

AsyncRequestHandler *NetworkMessageProcessor::createAsyncRequestHandler(const client_server_protocol::Request &request,
                                                                        qint64 userId)
{
    return m_impl->createAsyncRequestHandler(request, userId);
}

void NetworkMessageProcessor::onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage,
                                               Connection *connection)
{
    // Start and finish must stay paired around the call. The span ends when processNetworkMessage
    // returns, so what an asynchronous handler does later on a pool is not in it.
    m_impl->stats()->onProcessingStarted();
    m_impl->processNetworkMessage(networkMessage, connection);
    m_impl->stats()->onProcessingFinished(networkMessage.type());
}

RequestResult NetworkMessageProcessor::handleStatelessRequest(const client_server_protocol::Request &request,
                                                              qint64 userId)
{
    // The result is the return value, with no callback to deliver a later one; a request answered
    // asynchronously has to go through handleRequest.
    return m_impl->handleStatelessRequest(request, userId);
}
