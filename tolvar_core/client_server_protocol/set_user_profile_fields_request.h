#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_properties.h"

namespace client_server_protocol {

// Sets the whole profile of an account. Bytes that are no property blob give
// the empty profile; the request still stands.
class SetUserProfileFieldsRequest : public Request {
#define SET_USER_PROFILE_FIELDS_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(userProfileFields, "m_userProfileFields", wire::Blob<UserProperties>)
    TOLVAR_REQUEST(SetUserProfileFieldsRequest, SET_USER_PROFILE_FIELDS_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone; defined in the request's source file.
class SetUserProfileFieldsResponse : public Response {
    TOLVAR_RESPONSE(SetUserProfileFieldsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
