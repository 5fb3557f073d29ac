/*
 * Declares the message pair that moves an issue to another status.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/issue_status.h"

namespace client_server_protocol {

// The new status of an issue.
class SetIssueStatusRequest : public Request {
// The message id starts at -1; the status travels as an 8-bit number but shows as its name.
#define SET_ISSUE_STATUS_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::StartsAt<wire::Int64, -1>) \
    F(issueStatus, "m_issueStatus.name()", wire::Int8Enum<IssueStatus>)
    TOLVAR_REQUEST(SetIssueStatusRequest, SET_ISSUE_STATUS_REQUEST_FIELDS, MessageOption::NoNullInText)
};

// The request id and the error alone.
class SetIssueStatusResponse : public Response {
    TOLVAR_RESPONSE(SetIssueStatusResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
