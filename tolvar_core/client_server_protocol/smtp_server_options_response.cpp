#include "client_server_protocol/smtp_server_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SmtpServerOptionsResponse)
} // namespace client_server_protocol
