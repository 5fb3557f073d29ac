#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for one checksum per room over pages of this many text messages; 10
// unless the list has exactly two elements.
class TextMessageSummaryChecksumsRequest : public Request {
#define TEXT_MESSAGE_SUMMARY_CHECKSUMS_REQUEST_FIELDS(F) \
    F(textMessagesPerPage, "m_textMessagesPerPage", wire::Optional<wire::Int32, wire::IfCountIs<2>, wire::Fixed<10>>)
    TOLVAR_REQUEST(TextMessageSummaryChecksumsRequest, TEXT_MESSAGE_SUMMARY_CHECKSUMS_REQUEST_FIELDS,
                   MessageOption::IsNullCallInText)
};

} // namespace client_server_protocol
