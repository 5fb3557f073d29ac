/*
 * Writes the reply's arguments by hand, because its two lists share one byte limit; macros supply
 * reading, text and cloning. Both lists are encoded first and their sizes summed. If the sum is
 * over the limit, a walk back from the newest message finds the tail that fits, and the ids it
 * kept then select the attachments.
 */
#include "client_server_protocol/latest_text_messages_in_room_response.h"

#include <QHash>
#include <QSet>
#include <QVector>

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol {

namespace {

using client_server_protocol_impl::ListElementHeaderBytes;

// Adds to elementBytes without resetting it, so two calls in a row give the sum over both lists.
// Element i of the result encodes entity i.
template <typename Serializer, typename List>
QVector<QByteArray> encodeEach(const List &entities, qint64 *elementBytes)
{
    QVector<QByteArray> encoded;
    encoded.reserve(entities.size());
    for (const auto &entity : entities) {
        encoded.append(Serializer::toByteArray(entity));
        *elementBytes += ListElementHeaderBytes + encoded.constLast().size();
    }
    return encoded;
}

} // namespace

TOLVAR_DEFINE_MESSAGE_FROM_ARGS(LatestTextMessagesInRoomResponse)
TOLVAR_DEFINE_MESSAGE_TO_STRING(LatestTextMessagesInRoomResponse)
TOLVAR_DEFINE_MESSAGE_CLONE(LatestTextMessagesInRoomResponse)

ArgList LatestTextMessagesInRoomResponse::toArgs() const
{
    // Every entity is encoded once; the cut works on the sizes.
    qint64 elementBytes = 0;
    const QVector<QByteArray> messages = encodeEach<TextMessageSerializer>(m_textMessages, &elementBytes);
    const QVector<QByteArray> attachments = encodeEach<AttachmentSerializer>(m_attachments, &elementBytes);

    // A sum equal to the limit still goes out whole.
    const bool cut = elementBytes > TextMessageSerializer::MaxReplyListBytes;
    // The list is in ascending id order: a cut keeps its newest end.
    int firstKept = 0;
    QSet<qint64> keptIds;
    if (cut) {
        // Summed per message, so that a message and its attachments are kept or dropped together.
        QHash<qint64, qint64> attachmentBytesByMessageId;
        for (int i = 0; i < attachments.size(); ++i)
            attachmentBytesByMessageId[m_attachments.at(i).textMessageId()] +=
                ListElementHeaderBytes + attachments.at(i).size();
        qint64 usedBytes = 0;
        // With messages of 50, 40 and 30 bytes, headers included, no attachments and a limit of
        // 80, firstKept goes 3, 2, 1 and stops there: 30 + 40 fits, 70 + 50 does not.
        for (firstKept = messages.size(); firstKept > 0; --firstKept) {
            const qint64 id = m_textMessages.at(firstKept - 1).textMessageId();
            // A message listed twice brings its attachments only once.
            const qint64 withThis = usedBytes + ListElementHeaderBytes + messages.at(firstKept - 1).size()
                                    + (keptIds.contains(id) ? 0 : attachmentBytesByMessageId.value(id));
            // Ends at the first message that does not fit, even if an older one would, so the tail
            // has no gap.
            if (withThis > TextMessageSerializer::MaxReplyListBytes)
                break;
            usedBytes = withThis;
            keptIds.insert(id);
        }
        // Can be 0 after a cut: attachments whose message is not listed may alone push the sum
        // over the limit, and then only they are dropped.
        if (firstKept > 0)
            qWarning() << firstKept << "TextMessages were not serialized due to buffer overflow.";
    }

    ArgList messageList;
    for (int i = firstKept; i < messages.size(); ++i)
        messageList.appendByteArray(messages.at(i));
    ArgList attachmentList;
    for (int i = 0; i < attachments.size(); ++i) {
        if (!cut || keptIds.contains(m_attachments.at(i).textMessageId()))
            attachmentList.appendByteArray(attachments.at(i));
    }

    // The order must match the field list, which fromArgs reads by.
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendInt64(m_roomId);
    args.appendByteArray(messageList.toByteArray());
    // Fills the place that FollowedByReserved declares; without it the attachments would move up
    // one element.
    args.appendByteArray(QByteArray());
    args.appendByteArray(attachmentList.toByteArray());
    return args;
}

} // namespace client_server_protocol
