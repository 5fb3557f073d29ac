#pragma once

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/text_message.h"

class Engine;

namespace tolvar_server_core_impl {

// The attachment, or the null one after the critical line
// "Attachment not found by attachmentId=<id>".
Attachment findAttachment(Engine *engine, qint64 attachmentId);
// The text message, or the null one after the critical line
// "TextMessage not found by textMessageId=<id>".
TextMessage findTextMessage(Engine *engine, qint64 textMessageId);

} // namespace tolvar_server_core_impl
