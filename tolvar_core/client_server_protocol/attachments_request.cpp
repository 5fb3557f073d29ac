/*
 * Defines AttachmentsRequest's members, with the packed id list as sole field.
 */
#include "client_server_protocol/attachments_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentsRequest)
} // namespace client_server_protocol
