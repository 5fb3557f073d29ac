/*
 * Declares the event that carries the complete self-registration options as one blob, in the same
 * field form as UserSelfRegistrationOptionsResponse.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_self_registration_options.h"

namespace client_server_protocol {

// The self-registration options after a change.
class UserSelfRegistrationOptionsChangedEvent : public NetworkMessage {
// The entry gives the field's name, the label for its text and its wire type; a change of wire
// type here changes the format for both sender and receiver.
#define USER_SELF_REGISTRATION_OPTIONS_CHANGED_EVENT_FIELDS(F) \
    F(userSelfRegistrationOptions, "m_userSelfRegistrationOptions", wire::BlobAfterReads<UserSelfRegistrationOptions>)
    TOLVAR_EVENT(UserSelfRegistrationOptionsChangedEvent, USER_SELF_REGISTRATION_OPTIONS_CHANGED_EVENT_FIELDS,
                 MessageOption::None)
};

} // namespace client_server_protocol
