#pragma once

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The layout of both id to last-modified answers, with the range's and the
// map's field names and labels: the room, the requested range as two ids, and
// the room's entries inside it as 16-byte records.
#define TOLVAR_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS(F, range, rangeLabel, map, mapLabel) \
    F(roomId, "m_roomId", wire::Int64) \
    F(range, rangeLabel, wire::EntityIdRangeElements) \
    F(map, mapLabel, wire::Entity<EntityIdToLastModifiedMap, client_server_protocol_impl::NetworkMessageUtil>)

// The text messages of one room whose ids lie in the requested range, with
// their last-modified times. No error element on the wire.
class TextMessageIdToLastModifiedResponse : public Response {
#define TEXT_MESSAGE_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS(F) \
    TOLVAR_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS(F, requestedTextMessageIdRange, "m_requestedTextMessageIdRange", \
                                               textMessageIdToLastModifiedMap, "m_textMessageIdToLastModifiedMap")
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(TextMessageIdToLastModifiedResponse,
                                          TEXT_MESSAGE_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
