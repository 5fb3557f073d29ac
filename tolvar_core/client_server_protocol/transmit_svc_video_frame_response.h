#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The server's time stamp for a frame it has taken. No error element on the
// wire, so a response read from bytes never has an error.
class TransmitSvcVideoFrameResponse : public Response {
#define TRANSMIT_SVC_VIDEO_FRAME_RESPONSE_FIELDS(F) \
    F(serverUtcTimestampInMillis, "m_serverUtcTimestampInMillis", wire::Int64)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(TransmitSvcVideoFrameResponse, TRANSMIT_SVC_VIDEO_FRAME_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
