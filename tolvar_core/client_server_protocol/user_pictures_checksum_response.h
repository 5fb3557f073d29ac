#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Two checksums over user pictures: of the users who share a room with the
// requester, and of all users (absent in older answers: then empty). No
// error element on the wire.
class UserPicturesChecksumResponse : public Response {
#define USER_PICTURES_CHECKSUM_RESPONSE_FIELDS(F) \
    F(byMutualRoomsUserPicturesChecksum, "m_byMutualRoomsUserPicturesChecksum", wire::ByteArray) \
    F(allUserPicturesChecksum, "m_allUserPicturesChecksum", wire::Optional<wire::ByteArray>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UserPicturesChecksumResponse, USER_PICTURES_CHECKSUM_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
