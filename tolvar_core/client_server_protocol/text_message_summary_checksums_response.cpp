/*
 * Defines the checksum response through the shared macro and builds the text for each response
 * that the macro defines. The macro's toString passes its own map to summaryChecksumsText, which
 * answers a null response early and otherwise joins one entry per room.
 */
#include "client_server_protocol/text_message_summary_checksums_response.h"

#include <QStringList>

namespace client_server_protocol {
TOLVAR_DEFINE_SUMMARY_CHECKSUMS_RESPONSE(TextMessageSummaryChecksumsResponse)
} // namespace client_server_protocol

namespace client_server_protocol_impl {

QString summaryChecksumsText(const client_server_protocol::Response &response,
                             const client_server_protocol::RoomIdToChecksumMap &roomIdToChecksumMap)
{
    const QString head = response.type().name() + QLatin1Char('[');
    if (response.isNull())
        return head + QLatin1String("Null]");
    QStringList entries;
    // QMap iterates by ascending key, so equal maps give equal text. toHex writes two lowercase
    // digits per byte; an empty checksum leaves just "3:" for room 3.
    for (auto it = roomIdToChecksumMap.cbegin(); it != roomIdToChecksumMap.cend(); ++it)
        entries << QString::number(it.key()) + QLatin1Char(':') + QString::fromLatin1(it.value().toHex());
    return head + QLatin1String("m_requestId=") + QString::number(response.requestId()) + QLatin1String(", m_error=")
           + response.error().toString() + QLatin1String(", m_roomIdToChecksumMap{") + entries.join(QLatin1String(", "))
           + QLatin1String("}]");
}

} // namespace client_server_protocol_impl
