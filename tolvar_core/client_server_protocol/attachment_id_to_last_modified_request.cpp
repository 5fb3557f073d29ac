/*
 * Defines AttachmentIdToLastModifiedRequest's members: a room id, then an id range.
 */
#include "client_server_protocol/attachment_id_to_last_modified_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentIdToLastModifiedRequest)
} // namespace client_server_protocol
