#include "client_server_protocol/smtp_server_options_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SmtpServerOptionsChangedEvent)
} // namespace client_server_protocol
