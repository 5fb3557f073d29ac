/*
 * Supplies the message code for requesting intercom summaries; it carries no fields of its own.
 */
#include "client_server_protocol/user_intercom_summaries_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserIntercomSummariesRequest)
} // namespace client_server_protocol
