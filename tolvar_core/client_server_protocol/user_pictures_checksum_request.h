#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the checksums of the user pictures that the requester sees.
class UserPicturesChecksumRequest : public Request {
    TOLVAR_REQUEST(UserPicturesChecksumRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
