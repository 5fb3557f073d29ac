/*
 * Defines the personal room permissions request and response; only the request's text is written
 * by hand, because it names the fields in another order than they travel.
 */
#include "client_server_protocol/set_personal_room_permissions_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_FROM_ARGS(SetPersonalRoomPermissionsRequest)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(SetPersonalRoomPermissionsRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(SetPersonalRoomPermissionsRequest)
TOLVAR_DEFINE_MESSAGE(SetPersonalRoomPermissionsResponse)

QString SetPersonalRoomPermissionsRequest::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    // The request id is left out by hand here, as the request's NoRequestIdInText option asks.
    builder.addBool(QStringLiteral("m_isNull"), isNull());
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addString(QStringLiteral("m_personalRoomPermissions.toString()"), m_personalRoomPermissions.toString());
    return builder.toString();
}
} // namespace client_server_protocol
