/*
 * Defines the SMTP options request together with its response, which has a separate header.
 */
#include "client_server_protocol/set_smtp_server_options_request.h"

#include "client_server_protocol/set_smtp_server_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetSmtpServerOptionsRequest)
TOLVAR_DEFINE_MESSAGE(SetSmtpServerOptionsResponse)
} // namespace client_server_protocol
