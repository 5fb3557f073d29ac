/*
 * Declares the message pair that changes what type of issue a text message is.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/issue_type.h"

namespace client_server_protocol {

// The new type of an issue.
class SetIssueTypeRequest : public Request {
// The message id is -1 until set; the type goes out as an 8-bit number.
#define SET_ISSUE_TYPE_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::StartsAt<wire::Int64, -1>) \
    F(issueType, "m_issueType.name()", wire::Int8Enum<IssueType>)
    TOLVAR_REQUEST(SetIssueTypeRequest, SET_ISSUE_TYPE_REQUEST_FIELDS, MessageOption::NoNullInText)
};

// The request id and the error alone.
class SetIssueTypeResponse : public Response {
    TOLVAR_RESPONSE(SetIssueTypeResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
