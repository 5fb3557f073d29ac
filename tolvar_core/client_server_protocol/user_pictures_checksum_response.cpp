/*
 * Supplies the message code for the reply with the two user picture checksums.
 */
#include "client_server_protocol/user_pictures_checksum_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserPicturesChecksumResponse)
} // namespace client_server_protocol
