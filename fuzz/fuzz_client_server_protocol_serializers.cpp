/*
 * Runs raw bytes through one of four list serializers, each paired with its list type in a
 * round-trip template. The entry point only builds the table of readers; choosing one and running
 * it is left to the shared harness.
 */
#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/impl/room_serializer.h"
#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/impl/user_serializer.h"
#include "serializer_round_trip.h"

#include <cstdint>

using serializer_fuzzing::roundTrip;

// The first byte chooses the list reader: 0 text messages, 1 attachments,
// 2 users, 3 rooms; the rest are its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Position is meaning here: moving an entry sends saved inputs to another reader.
    static const serializer_fuzzing::Reader readers[] = {
        &roundTrip<client_server_protocol::TextMessageSerializer, TextMessageList>,
        &roundTrip<client_server_protocol::AttachmentSerializer, AttachmentList>,
        &roundTrip<client_server_protocol_impl::UserSerializer, UserList>,
        &roundTrip<client_server_protocol_impl::RoomSerializer, RoomList>,
    };
    return serializer_fuzzing::feedChosenReader(data, size, readers);
}
