#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// How many bytes of an attachment a client has hashed so far.
class AttachmentChecksumCalculationProgressBroadcast : public NetworkMessage {
#define ATTACHMENT_CHECKSUM_CALCULATION_PROGRESS_BROADCAST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(numberOfBytesDone, "m_numberOfBytesDone", wire::Int64)
    TOLVAR_EVENT(AttachmentChecksumCalculationProgressBroadcast,
                 ATTACHMENT_CHECKSUM_CALCULATION_PROGRESS_BROADCAST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
