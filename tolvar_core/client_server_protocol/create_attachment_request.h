#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Creates the record of an attachment that the client is about to upload. A
// text message id of -1 stands for the requester's latest text message in the
// room and travels as it is. Its text shows the text message before the room.
class CreateAttachmentRequest : public Request {
#define CREATE_ATTACHMENT_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(textMessageId, "m_textMessageId", wire::Int64) \
    F(fileName, "m_fileName", wire::String) \
    F(fileSize, "m_fileSize", wire::Int64)
    TOLVAR_REQUEST(CreateAttachmentRequest, CREATE_ATTACHMENT_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
