/*
 * Declares an event that carries the complete push options as a single blob field, not as a list
 * of changes.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/push_notification_options.h"

namespace client_server_protocol {

// The push options after a change.
class PushNotificationOptionsChangedEvent : public NetworkMessage {
// The entry gives the field's name, its quoted label and its wire codec.
#define PUSH_NOTIFICATION_OPTIONS_CHANGED_EVENT_FIELDS(F) \
    F(pushNotificationOptions, "m_pushNotificationOptions", wire::Blob<PushNotificationOptions>)
    TOLVAR_EVENT(PushNotificationOptionsChangedEvent, PUSH_NOTIFICATION_OPTIONS_CHANGED_EVENT_FIELDS,
                 MessageOption::None)
};

} // namespace client_server_protocol
