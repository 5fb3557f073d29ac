#include "client_server_protocol/impl/attachment_serializer.h"

#include <QtDebug>

#include "client_server_protocol/impl/entity_list_form.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

namespace client_server_protocol {

using client_server_protocol_impl::EntityListRead;

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, Attachment *out)
{
    if (bytes.isEmpty()) {
        *out = Attachment();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 attachmentId = reader.readInt64();
    const qint64 textMessageId = reader.readInt64();
    const qint64 roomId = reader.readInt64();
    const quint8 attachmentState = quint8(reader.readInt8());
    const QString fileName = reader.readString();
    const qint64 fileSize = reader.readInt64();
    const QByteArray fileChecksum = reader.readByteArray();
    const QByteArray properties = reader.readByteArray();
    const qint64 createdUtcMillis = reader.readInt64();
    const qint64 lastModifiedUtcMillis = reader.readInt64();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return false;
    }
    *out = Attachment(attachmentId, textMessageId, roomId, AttachmentState::fromInt(attachmentState), fileName,
                      fileSize, fileChecksum, AttachmentProperties::fromByteArray(properties), createdUtcMillis,
                      lastModifiedUtcMillis);
    return true;
}

QByteArray AttachmentSerializer::toByteArray(const Attachment &attachment)
{
    if (attachment.isNull())
        return QByteArray();
    ArgList args;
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
    return args.toByteArray();
}

bool AttachmentSerializer::fromByteArray(const QByteArray &bytes, AttachmentList *out)
{
    const EntityListRead read =
        client_server_protocol_impl::readEntityList(bytes, out, &AttachmentSerializer::fromByteArray);
    if (!read.readerError.isEmpty())
        qCritical().noquote() << read.readerError;
    return read.ok;
}

QByteArray AttachmentSerializer::toByteArray(const AttachmentList &attachments)
{
    return client_server_protocol_impl::writeEntityList(attachments, &AttachmentSerializer::toByteArray);
}

} // namespace client_server_protocol
