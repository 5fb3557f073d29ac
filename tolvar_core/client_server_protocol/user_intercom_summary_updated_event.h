#pragma once

#include "client_server_protocol/impl/user_intercom_summary_codec.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user's intercom summary changed; the summary spreads over five elements.
class UserIntercomSummaryUpdatedEvent : public NetworkMessage {
#define USER_INTERCOM_SUMMARY_UPDATED_EVENT_FIELDS(F) \
    F(userIntercomSummary, "m_userIntercomSummary.toString()", wire::UserIntercomSummaryElements)
    TOLVAR_EVENT(UserIntercomSummaryUpdatedEvent, USER_INTERCOM_SUMMARY_UPDATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
