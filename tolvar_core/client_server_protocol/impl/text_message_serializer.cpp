/*
 * Turns text messages into ArgList bytes and back, singly or as a list. Reading goes by position:
 * the reader takes ten elements in the order the writer appends them, so a field added, moved or
 * retyped on one side needs the same change on the other. The list writer builds on the
 * single-message writer and may stop early to respect a byte limit.
 */
#include "client_server_protocol/impl/text_message_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol {

using client_server_protocol_impl::ListElementHeaderBytes;
using client_server_protocol_impl::readEntity;
using client_server_protocol_impl::writeEntity;

bool TextMessageSerializer::fromByteArray(const QByteArray &bytes, TextMessage *out)
{
    return TOLVAR_REPORTED(readEntity(bytes, out, [](ArgReader &reader) {
        const qint64 textMessageId = reader.readInt64();
        const qint64 userId = reader.readInt64();
        const qint64 roomId = reader.readInt64();
        const qint64 parentTextMessageId = reader.readInt64();
        const qint16 textMessageType = reader.readInt16();
        const qint8 textMarkupType = reader.readInt8();
        const QString text = reader.readString();
        const QByteArray properties = reader.readByteArray();
        const qint64 createdUtcMillis = reader.readInt64();
        const qint64 lastModifiedUtcMillis = reader.readInt64();
        // Captured by copy, since the locals are gone once the outer lambda returns. The
        // conversions sit in here so that none runs while elements are still being read.
        return [=] {
            return TextMessage(textMessageId, userId, roomId, parentTextMessageId,
                               TextMessageType::fromInt(textMessageType), TextMarkupType::fromInt(textMarkupType), text,
                               TextMessageProperties::fromByteArray(properties), createdUtcMillis,
                               lastModifiedUtcMillis);
        };
    }));
}

QByteArray TextMessageSerializer::toByteArray(const TextMessage &textMessage)
{
    return writeEntity(textMessage, [&](ArgList &args) {
        args.appendInt64(textMessage.textMessageId());
        args.appendInt64(textMessage.userId());
        args.appendInt64(textMessage.roomId());
        args.appendInt64(textMessage.parentTextMessageId());
        args.appendInt16(textMessage.textMessageType().value());
        args.appendInt8(textMessage.textMarkupType().value());
        args.appendString(textMessage.text());
        args.appendByteArray(textMessage.properties().toByteArray());
        args.appendInt64(textMessage.createdUtcMillis());
        args.appendInt64(textMessage.lastModifiedUtcMillis());
    });
}

TOLVAR_DEFINE_ENTITY_LIST_READER(TextMessageSerializer, TextMessageList)

QByteArray TextMessageSerializer::toByteArray(const TextMessageList &textMessages, int byteLimit, int *keptCount)
{
    // A running total of element sizes instead of re-measuring the list after
    // each append: the same prefix, in linear time.
    ArgList args;
    // 64 bits wide, so that the sum can pass the default limit, the largest int, and still compare
    // correctly.
    qint64 listBytes = 0;
    int kept = 0;
    for (const TextMessage &textMessage : textMessages) {
        const QByteArray bytes = toByteArray(textMessage);
        listBytes += ListElementHeaderBytes + bytes.size();
        // With a limit of 100 and messages of 40 and 60 bytes the total is 45, then 110, so one
        // message is kept. A total equal to the limit still fits. Stopping instead of skipping
        // makes kept also the index of the first message left out.
        if (listBytes > byteLimit)
            break;
        args.appendByteArray(bytes);
        ++kept;
    }
    if (keptCount)
        *keptCount = kept;
    return args.toByteArray();
}

} // namespace client_server_protocol
