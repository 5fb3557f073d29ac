/*
 * Supplies the message code for requesting the per-room text message checksums.
 */
#include "client_server_protocol/text_message_summary_checksums_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TextMessageSummaryChecksumsRequest)
} // namespace client_server_protocol
