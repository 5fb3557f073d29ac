/*
 * Defines the reaction request and its response; the request is read and printed by hand, while
 * its argument list and its copy come from the macros.
 */
#include "client_server_protocol/set_text_message_user_reaction_request.h"

#include "vudov_core/arg_reader.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_TO_ARGS(SetTextMessageUserReactionRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(SetTextMessageUserReactionRequest)
TOLVAR_DEFINE_MESSAGE(SetTextMessageUserReactionResponse)

SetTextMessageUserReactionRequest SetTextMessageUserReactionRequest::fromArgs(const ArgList &args)
{
    // The reads must follow the sending order: request id, message id, reaction. The error is
    // checked once after all three, so no value is used before that check.
    ArgReader reader(args);
    const qint32 requestId = reader.readInt32();
    const qint64 textMessageId = reader.readInt64();
    const QString reactionUnicodeText = reader.readString();
    if (reader.hasError()) {
        qCritical() << qUtf8Printable(reader.errorText());
        // A refused list gives the caller a default-constructed request, so failure shows in the
        // result and not as an exception.
        return SetTextMessageUserReactionRequest();
    }
    return SetTextMessageUserReactionRequest(requestId, textMessageId, reactionUnicodeText);
}

// Prints its request id as the member it is.
QString SetTextMessageUserReactionRequest::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_requestId"), requestId());
    builder.addInt64(QStringLiteral("m_textMessageId"), m_textMessageId);
    builder.addString(QStringLiteral("m_reactionUnicodeText"), m_reactionUnicodeText);
    return builder.toString();
}
} // namespace client_server_protocol
