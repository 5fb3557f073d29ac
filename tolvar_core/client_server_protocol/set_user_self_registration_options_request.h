#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_self_registration_options.h"

namespace client_server_protocol {

// New self-registration options; unreadable bytes give the null options in a
// request that stands.
class SetUserSelfRegistrationOptionsRequest : public Request {
#define SET_USER_SELF_REGISTRATION_OPTIONS_REQUEST_FIELDS(F) \
    F(userSelfRegistrationOptions, "m_userSelfRegistrationOptions", wire::BlobAfterReads<UserSelfRegistrationOptions>)
    TOLVAR_REQUEST(SetUserSelfRegistrationOptionsRequest, SET_USER_SELF_REGISTRATION_OPTIONS_REQUEST_FIELDS,
                   MessageOption::NoNullInText)
};

} // namespace client_server_protocol
