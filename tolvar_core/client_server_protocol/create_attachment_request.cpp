/*
 * Defines the attachment request's functions one by one rather than with the single combined
 * macro, because its text is written by hand.
 */
#include "client_server_protocol/create_attachment_request.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE_FROM_ARGS(CreateAttachmentRequest)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(CreateAttachmentRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(CreateAttachmentRequest)

// Written by hand: the text order differs from the wire order.
QString CreateAttachmentRequest::toString() const
{
    // The wire puts the room id first, so a field reordered in the header's list does not move
    // here, and a new field needs its own line.
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt(QStringLiteral("requestId()"), m_requestId);
    builder.addInt64(QStringLiteral("m_textMessageId"), m_textMessageId);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addString(QStringLiteral("m_fileName"), m_fileName);
    builder.addInt64(QStringLiteral("m_fileSize"), m_fileSize);
    return builder.toString();
}

} // namespace client_server_protocol
