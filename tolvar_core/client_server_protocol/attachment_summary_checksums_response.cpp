/*
 * Defines AttachmentSummaryChecksumsResponse's members, with a handwritten text form.
 */
#include "client_server_protocol/attachment_summary_checksums_response.h"

namespace client_server_protocol {
// The parts are named one by one because toString() is written by hand below.
TOLVAR_DEFINE_MESSAGE_FROM_ARGS(AttachmentSummaryChecksumsResponse)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(AttachmentSummaryChecksumsResponse)
TOLVAR_DEFINE_MESSAGE_CLONE(AttachmentSummaryChecksumsResponse)

QString AttachmentSummaryChecksumsResponse::toString() const
{
    // The helper gets the message as well as its map.
    return client_server_protocol_impl::summaryChecksumsText(*this, m_roomIdToChecksumMap);
}
} // namespace client_server_protocol
