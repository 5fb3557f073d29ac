/*
 * Defines the issue-status request and its response, with no hand-written methods.
 */
#include "client_server_protocol/set_issue_status_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetIssueStatusRequest)
TOLVAR_DEFINE_MESSAGE(SetIssueStatusResponse)
} // namespace client_server_protocol
