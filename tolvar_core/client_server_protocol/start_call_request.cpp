#include "client_server_protocol/start_call_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(StartCallRequest)
TOLVAR_DEFINE_MESSAGE(StartCallResponse)
} // namespace client_server_protocol
