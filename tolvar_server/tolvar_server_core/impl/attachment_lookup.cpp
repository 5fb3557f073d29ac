/*
 * Looks up an attachment or a text message by id through the engine and logs a critical line when
 * there is none. A miss is reported only by the returned null object, so callers must test isNull
 * before they use its fields.
 */
#include "tolvar_server_core/impl/attachment_lookup.h"

#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "engine/text_message_engine.h"

#include <QDebug>

namespace tolvar_server_core_impl {

Attachment findAttachment(Engine *engine, qint64 attachmentId)
{
    const Attachment attachment = engine->attachmentEngine()->findAttachmentByAttachmentId(attachmentId);
    // noquote keeps Qt from putting the text in quotation marks.
    if (attachment.isNull())
        qCritical().noquote() << QStringLiteral("Attachment not found by attachmentId=%1").arg(attachmentId);
    return attachment;
}

TextMessage findTextMessage(Engine *engine, qint64 textMessageId)
{
    const TextMessage textMessage = engine->textMessageEngine()->findTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        qCritical().noquote() << QStringLiteral("TextMessage not found by textMessageId=%1").arg(textMessageId);
    return textMessage;
}

} // namespace tolvar_server_core_impl
