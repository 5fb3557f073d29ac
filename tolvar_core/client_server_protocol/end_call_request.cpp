/*
 * Defines the functions of the call-ending request and its field-less response.
 */
#include "client_server_protocol/end_call_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(EndCallRequest)
TOLVAR_DEFINE_MESSAGE(EndCallResponse)
} // namespace client_server_protocol
