/*
 * Writes toArgs by hand, since the encoding can stop before the end of the list; the macros supply
 * the other message methods.
 */
#include "client_server_protocol/text_messages_response.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE_FROM_ARGS(TextMessagesResponse)
TOLVAR_DEFINE_MESSAGE_TO_STRING(TextMessagesResponse)
TOLVAR_DEFINE_MESSAGE_CLONE(TextMessagesResponse)

ArgList TextMessagesResponse::toArgs() const
{
    // The serializer reports here how many messages it kept: with 10 in the list and 7 kept, the
    // warning counts 3.
    int keptCount = 0;
    const QByteArray textMessages =
        TextMessageSerializer::toByteArray(m_textMessages, TextMessageSerializer::MaxReplyListBytes, &keptCount);
    if (keptCount < m_textMessages.size())
        qWarning() << m_textMessages.size() - keptCount << "TextMessages were not serialized due to buffer overflow.";
    ArgList args;
    args.appendInt32(m_requestId);
    args.appendByteArray(textMessages);
    // Fills the place that FollowedByReserved declares after the messages in the field list.
    args.appendByteArray(QByteArray());
    return args;
}

} // namespace client_server_protocol
