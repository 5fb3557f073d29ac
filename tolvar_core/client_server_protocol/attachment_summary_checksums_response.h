#pragma once

#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/text_message_summary_checksums_response.h"

namespace client_server_protocol {

// Room id to the room's summary checksum of its attachments, for every room
// of the requester. No error element on the wire.
class AttachmentSummaryChecksumsResponse : public Response {
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(AttachmentSummaryChecksumsResponse, ROOM_ID_TO_CHECKSUM_MAP_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
