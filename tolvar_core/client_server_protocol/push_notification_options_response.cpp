/*
 * Generates the members of PushNotificationOptionsResponse, whose one field holds the options.
 */
#include "client_server_protocol/push_notification_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PushNotificationOptionsResponse)
} // namespace client_server_protocol
