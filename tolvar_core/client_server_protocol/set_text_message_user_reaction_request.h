#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The requester's own reaction to a text message, as Unicode text. Read in
// order; a refused list logs the reader's own text alone.
class SetTextMessageUserReactionRequest : public Request {
#define SET_TEXT_MESSAGE_USER_REACTION_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::StartsAt<wire::Int64, -1>) \
    F(reactionUnicodeText, "m_reactionUnicodeText", wire::String)
    TOLVAR_REQUEST(SetTextMessageUserReactionRequest, SET_TEXT_MESSAGE_USER_REACTION_REQUEST_FIELDS,
                   MessageOption::NoNullInText)
};

class SetTextMessageUserReactionResponse : public Response {
    TOLVAR_RESPONSE(SetTextMessageUserReactionResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
