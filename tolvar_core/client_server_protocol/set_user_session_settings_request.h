#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_session_settings.h"

namespace client_server_protocol {

// New echo switches for the sender's session. Settings bytes that cannot be
// read give the null settings (logged there); the request itself stands.
class SetUserSessionSettingsRequest : public Request {
#define SET_USER_SESSION_SETTINGS_REQUEST_FIELDS(F) \
    F(userSessionSettings, "m_userSessionSettings", wire::Blob<UserSessionSettings>)
    TOLVAR_REQUEST(SetUserSessionSettingsRequest, SET_USER_SESSION_SETTINGS_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
