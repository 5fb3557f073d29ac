/*
 * Generates the members of PushNotificationOptionsChangedEvent, whose one field holds the options.
 */
#include "client_server_protocol/push_notification_options_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PushNotificationOptionsChangedEvent)
} // namespace client_server_protocol
