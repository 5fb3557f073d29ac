/*
 * Supplies the message code for the notice that a user's picture has changed.
 */
#include "client_server_protocol/user_picture_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UserPictureChangedEvent)
} // namespace client_server_protocol
