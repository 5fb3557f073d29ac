#pragma once

#include "client_server_protocol/impl/user_picture_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user's picture after it was created, changed or deleted (a null picture).
class UserPictureChangedEvent : public NetworkMessage {
#define USER_PICTURE_CHANGED_EVENT_FIELDS(F) \
    F(userPicture, "m_userPicture", wire::Entity<UserPicture, client_server_protocol_impl::UserPictureSerializer>)
    TOLVAR_EVENT(UserPictureChangedEvent, USER_PICTURE_CHANGED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
