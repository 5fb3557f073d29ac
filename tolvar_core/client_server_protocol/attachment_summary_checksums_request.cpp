/*
 * Defines AttachmentSummaryChecksumsRequest's members, with the page size as sole field.
 */
#include "client_server_protocol/attachment_summary_checksums_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AttachmentSummaryChecksumsRequest)
} // namespace client_server_protocol
