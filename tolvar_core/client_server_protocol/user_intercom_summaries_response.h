#pragma once

#include "client_server_protocol/impl/user_intercom_summary_codec.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The intercom summaries that concern the asking client, one per user, each
// as five elements after the request id, with no count. No error element on
// the wire. Its text is built from the type's name, not by the builder.
class UserIntercomSummariesResponse : public Response {
#define USER_INTERCOM_SUMMARIES_RESPONSE_FIELDS(F) \
    F(userIntercomSummaries, "m_userIntercomSummaries", wire::RepeatedToEnd<wire::UserIntercomSummaryElements>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(UserIntercomSummariesResponse, USER_INTERCOM_SUMMARIES_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
