#pragma once

#include "client_server_protocol/impl/user_session_info_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user's sessions. A session list that does not decode makes the whole
// response null (request id 0), not a response with an empty list. The text
// shows the number of sessions only.
class UserSessionInfosResponse : public Response {
#define USER_SESSION_INFOS_RESPONSE_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(userSessionInfos, "m_userSessionInfos.size()", \
      wire::Length<wire::Entity<UserSessionInfoList, client_server_protocol_impl::UserSessionInfoSerializer>>)
    TOLVAR_RESPONSE(UserSessionInfosResponse, USER_SESSION_INFOS_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
