/*
 * Supplies the message code for the notice that one user's intercom summary has changed.
 */
#include "client_server_protocol/user_intercom_summary_updated_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserIntercomSummaryUpdatedEvent)
} // namespace client_server_protocol
