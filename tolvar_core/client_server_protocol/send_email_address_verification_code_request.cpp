/*
 * Generates the request's message code from the user name and mail address.
 */
#include "client_server_protocol/send_email_address_verification_code_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SendEmailAddressVerificationCodeRequest)
} // namespace client_server_protocol
