#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Replaces an account's password by a temporary one that the user must change.
class ForceUserToChangeItsPasswordRequest : public Request {
#define FORCE_USER_TO_CHANGE_ITS_PASSWORD_REQUEST_FIELDS(F) F(userId, "m_userId", wire::Int64)
    TOLVAR_REQUEST(ForceUserToChangeItsPasswordRequest, FORCE_USER_TO_CHANGE_ITS_PASSWORD_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
