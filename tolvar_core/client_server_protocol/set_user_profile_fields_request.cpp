#include "client_server_protocol/set_user_profile_fields_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserProfileFieldsRequest)
TOLVAR_DEFINE_MESSAGE(SetUserProfileFieldsResponse)
} // namespace client_server_protocol
