#pragma once

#include "client_server_protocol/impl/user_picture_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether a user has a picture and whether it changed, with the picture when
// it did. No error element on the wire. The status byte is cast only after
// the picture has decoded, so a refused picture logs no status line.
class UserPictureResponse : public Response {
public:
    enum Status : qint8 {
        StatusNotFound = 0,
        StatusNotModified = 1,
        CreatedOrUpdated = 2,
    };

    // The name of the value; another number logs "Unexpected status:" and
    // gives the number.
    static QString displayName(Status status);
    // 0, 1 and 2 map to themselves; any other number logs
    // "Unexpected statusValue:" and gives StatusNotModified.
    static Status castToStatus(qint8 statusValue);

#define USER_PICTURE_RESPONSE_FIELDS(F) \
    F(status, "displayName(m_status)", \
      wire::NamedBy< \
          wire::ConvertedAfterReads<wire::CastInt8<Status, &UserPictureResponse::castToStatus, StatusNotModified>>, \
          &UserPictureResponse::displayName>) \
    F(userId, "m_userId", wire::Int64) \
    F(userPicture, "m_userPicture", wire::Entity<UserPicture, client_server_protocol_impl::UserPictureSerializer>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UserPictureResponse, USER_PICTURE_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
