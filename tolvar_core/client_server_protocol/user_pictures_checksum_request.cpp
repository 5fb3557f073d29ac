/*
 * Supplies the message code for requesting the user picture checksums.
 */
#include "client_server_protocol/user_pictures_checksum_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserPicturesChecksumRequest)
} // namespace client_server_protocol
