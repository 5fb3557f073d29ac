/*
 * Declares the message pair that assigns users to an issue, which is named by its text message id.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The complete new list of an issue's assignees.
class SetIssueAssigneesRequest : public Request {
// The list is complete, so it must also name the assignees that stay.
#define SET_ISSUE_ASSIGNEES_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::Int64) \
    F(issueAssigneesUserIds, "m_issueAssigneesUserIds", wire::Int64Vector)
    TOLVAR_REQUEST(SetIssueAssigneesRequest, SET_ISSUE_ASSIGNEES_REQUEST_FIELDS, MessageOption::None)
};

// The request id and the error alone.
class SetIssueAssigneesResponse : public Response {
    TOLVAR_RESPONSE(SetIssueAssigneesResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
