#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The temporary password in clear text (empty with an error); the text shows
// its length only.
class ForceUserToChangeItsPasswordResponse : public Response {
#define FORCE_USER_TO_CHANGE_ITS_PASSWORD_RESPONSE_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(newTemporaryPassword, "m_newTemporaryPassword.length()", wire::SecretLength<wire::String>)
    TOLVAR_RESPONSE(ForceUserToChangeItsPasswordResponse, FORCE_USER_TO_CHANGE_ITS_PASSWORD_RESPONSE_FIELDS,
                    MessageOption::None)
};

} // namespace client_server_protocol
