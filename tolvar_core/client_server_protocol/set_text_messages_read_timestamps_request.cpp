/*
 * Defines the read-timestamps request and its response; the request is read by hand because its
 * two lists must also agree in length.
 */
#include "client_server_protocol/set_text_messages_read_timestamps_request.h"
#include "vudov_core/peer_text.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_TO_ARGS(SetTextMessagesReadTimestampsRequest)
TOLVAR_DEFINE_MESSAGE_TO_STRING(SetTextMessagesReadTimestampsRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(SetTextMessagesReadTimestampsRequest)
TOLVAR_DEFINE_MESSAGE(SetTextMessagesReadTimestampsResponse)

// Times that do not pair with the ids are refused with a line of their own.
SetTextMessagesReadTimestampsRequest SetTextMessagesReadTimestampsRequest::fromArgs(const ArgList &args)
{
    SetTextMessagesReadTimestampsRequest request;
    if (!client_server_protocol_impl::MessageAccess::read(args, &request)) {
        // noquote() keeps QDebug from putting its own quotes around text that is already quoted.
        qCritical().noquote() << "Wrong args:" << PeerText::quotedForLog(args.toString());
        return SetTextMessagesReadTimestampsRequest();
    }
    // An empty list of times is valid and means now. Otherwise the counts must match: 3 ids with 3
    // times pass, while 3 ids with 2 times, or no ids with 1 time, are refused.
    if (!request.m_readTimestamps.isEmpty() && request.m_readTimestamps.size() != request.m_textMessageIds.size()) {
        qCritical() << "Wrong readTimestamps size";
        return SetTextMessagesReadTimestampsRequest();
    }
    return request;
}
} // namespace client_server_protocol
