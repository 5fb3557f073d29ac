#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

using RoomIdToChecksumMap = QMap<qint64, QByteArray>;

// Room id to the room's summary checksum of its text messages, for every room
// of the requester. No error element on the wire. Its layout and text are
// also those of AttachmentSummaryChecksumsResponse.
class TextMessageSummaryChecksumsResponse : public Response {
#define ROOM_ID_TO_CHECKSUM_MAP_FIELDS(F) \
    F(roomIdToChecksumMap, "m_roomIdToChecksumMap", \
      wire::Entity<RoomIdToChecksumMap, client_server_protocol_impl::NetworkMessageUtil>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(TextMessageSummaryChecksumsResponse, ROOM_ID_TO_CHECKSUM_MAP_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol

namespace client_server_protocol_impl {

// "<type name>[Null]", or "<type name>[m_requestId=5, m_error=<error text>,
// m_roomIdToChecksumMap{3:ab12, 7:cd34}]" with the rooms ascending.
QString summaryChecksumsText(const client_server_protocol::Response &response,
                             const client_server_protocol::RoomIdToChecksumMap &roomIdToChecksumMap);

} // namespace client_server_protocol_impl

// Defines a summary checksum response declared with ROOM_ID_TO_CHECKSUM_MAP_FIELDS,
// in its own source file inside namespace client_server_protocol.
#define TOLVAR_DEFINE_SUMMARY_CHECKSUMS_RESPONSE(Class) \
    TOLVAR_DEFINE_MESSAGE_FROM_ARGS(Class) \
    TOLVAR_DEFINE_MESSAGE_TO_ARGS(Class) \
    TOLVAR_DEFINE_MESSAGE_CLONE(Class) \
    QString Class::toString() const \
    { \
        return client_server_protocol_impl::summaryChecksumsText(*this, m_roomIdToChecksumMap); \
    }
