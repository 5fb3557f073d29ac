#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/user_picture_properties.h"

namespace client_server_protocol {

// Sets an account's picture; empty picture data removes it. The text shows
// the data's size only.
class SetUserPictureRequest : public Request {
#define SET_USER_PICTURE_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(userPictureData, "m_userPictureData.size()", wire::Length<wire::ByteArray>) \
    F(userPictureProperties, "m_userPictureProperties", wire::Blob<UserPictureProperties>)
    TOLVAR_REQUEST(SetUserPictureRequest, SET_USER_PICTURE_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

// The request id and the error alone; defined in the request's source file.
class SetUserPictureResponse : public Response {
    TOLVAR_RESPONSE(SetUserPictureResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
