/*
 * Defines the issue-assignees request and its response; neither has hand-written methods.
 */
#include "client_server_protocol/set_issue_assignees_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetIssueAssigneesRequest)
TOLVAR_DEFINE_MESSAGE(SetIssueAssigneesResponse)
} // namespace client_server_protocol
