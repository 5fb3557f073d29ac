/*
 * Generates the usual message code piece by piece, because fromArgs is written by hand to add a
 * check: a list whose elements all read is still refused if its health bytes give a null sample.
 */
#include "client_server_protocol/server_health_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_TO_ARGS(ServerHealthResponse)
TOLVAR_DEFINE_MESSAGE_TO_STRING(ServerHealthResponse)
TOLVAR_DEFINE_MESSAGE_CLONE(ServerHealthResponse)
ServerHealthResponse ServerHealthResponse::fromArgs(const ArgList &args)
{
    ServerHealthResponse message;
    if (!client_server_protocol_impl::MessageAccess::read(args, &message)) {
        qCritical() << "Wrong args:" << args.toString();
        // A fresh response is returned, so whatever the failed read left in message is dropped.
        return ServerHealthResponse();
    }
    // The health bytes are decoded only once every element has read.
    if (message.m_tolvarServerHealth.isNull()) {
        qCritical() << "Cannot create ChatServerHealth from QByteArray";
        return ServerHealthResponse();
    }
    return message;
}
} // namespace client_server_protocol
