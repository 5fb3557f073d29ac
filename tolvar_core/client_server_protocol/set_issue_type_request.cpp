/*
 * Defines the issue-type request and its response, with no hand-written methods.
 */
#include "client_server_protocol/set_issue_type_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetIssueTypeRequest)
TOLVAR_DEFINE_MESSAGE(SetIssueTypeResponse)
} // namespace client_server_protocol
