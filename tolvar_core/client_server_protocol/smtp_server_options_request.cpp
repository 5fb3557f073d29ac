#include "client_server_protocol/smtp_server_options_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SmtpServerOptionsRequest)
} // namespace client_server_protocol
