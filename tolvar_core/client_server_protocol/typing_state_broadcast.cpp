/*
 * Writes toArgs by hand so that the last element can be left out; the macros supply the other
 * message methods.
 */
#include "client_server_protocol/typing_state_broadcast.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_FROM_ARGS(TypingStateBroadcast)
TOLVAR_DEFINE_MESSAGE_TO_STRING(TypingStateBroadcast)
TOLVAR_DEFINE_MESSAGE_CLONE(TypingStateBroadcast)

ArgList TypingStateBroadcast::toArgs() const
{
    ArgList args;
    args.appendInt64(m_userId);
    args.appendInt64(m_roomId);
    args.appendBool(m_isTyping);
    // When the id is left out, the reader's IfCountAtLeast<4> is not met and Fixed<-1> restores
    // the same value.
    if (m_editingTextMessageId != -1)
        args.appendInt64(m_editingTextMessageId);
    return args;
}
} // namespace client_server_protocol
