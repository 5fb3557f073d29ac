/*
 * Converts attachments and lists of them to and from message bytes, giving the shared entity
 * templates only the field order. The reader and the writer must name the same fields in the same
 * order, since the reads go by position.
 */
#include "client_server_protocol/impl/attachment_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol {

using client_server_protocol_impl::readEntity;
using client_server_protocol_impl::writeEntity;

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, Attachment *out)
{
    return TOLVAR_REPORTED(readEntity(bytes, out, [](ArgReader &reader) {
        const qint64 attachmentId = reader.readInt64();
        const qint64 textMessageId = reader.readInt64();
        const qint64 roomId = reader.readInt64();
        // The state travels as a signed byte; the cast back restores values above 127, so 200 is
        // written as -56 and read as 200 again.
        const quint8 attachmentState = quint8(reader.readInt8());
        const QString fileName = reader.readString();
        const qint64 fileSize = reader.readInt64();
        const QByteArray fileChecksum = reader.readByteArray();
        const QByteArray properties = reader.readByteArray();
        const qint64 createdUtcMillis = reader.readInt64();
        const qint64 lastModifiedUtcMillis = reader.readInt64();
        // Captures by copy because readEntity calls this after the enclosing lambda has returned
        // and its locals are gone.
        return [=] {
            return Attachment(attachmentId, textMessageId, roomId, AttachmentState::fromInt(attachmentState), fileName,
                              fileSize, fileChecksum, AttachmentProperties::fromByteArray(properties), createdUtcMillis,
                              lastModifiedUtcMillis);
        };
    }));
}

QByteArray AttachmentSerializer::toByteArray(const Attachment &attachment)
{
    // The writer lambda runs only for a non-null attachment; a null one gives empty bytes.
    return writeEntity(attachment, [&](ArgList &args) {
        args.appendInt64(attachment.attachmentId());
        args.appendInt64(attachment.textMessageId());
        args.appendInt64(attachment.roomId());
        args.appendInt8(qint8(attachment.attachmentState().value()));
        args.appendString(attachment.fileName());
        args.appendInt64(attachment.fileSize());
        args.appendByteArray(attachment.fileChecksum());
        args.appendByteArray(attachment.properties().toByteArray());
        args.appendInt64(attachment.createdUtcMillis());
        args.appendInt64(attachment.lastModifiedUtcMillis());
    });
}

// The list functions call the entity functions above for each element; one refused element fails
// the whole list.
TOLVAR_DEFINE_ENTITY_LIST_READER(AttachmentSerializer, AttachmentList)
TOLVAR_DEFINE_ENTITY_LIST_WRITER(AttachmentSerializer, AttachmentList)

} // namespace client_server_protocol
