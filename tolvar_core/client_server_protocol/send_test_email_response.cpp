/*
 * Generates the response's message code; the outcome is its one text field.
 */
#include "client_server_protocol/send_test_email_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SendTestEmailResponse)
} // namespace client_server_protocol
