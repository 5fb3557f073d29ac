/*
 * Generates the members of PushNotificationOptionsRequest, which has no fields of its own.
 */
#include "client_server_protocol/push_notification_options_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PushNotificationOptionsRequest)
} // namespace client_server_protocol
