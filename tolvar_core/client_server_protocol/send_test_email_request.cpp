/*
 * Generates the request's message code from its one field, the recipient's address.
 */
#include "client_server_protocol/send_test_email_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SendTestEmailRequest)
} // namespace client_server_protocol
