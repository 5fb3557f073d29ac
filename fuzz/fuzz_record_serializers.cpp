#include "client_server_protocol/impl/server_health_serializer.h"
#include "client_server_protocol/impl/svc_video_frame_serializer.h"
#include "client_server_protocol/impl/user_session_info_serializer.h"
#include "client_server_protocol/impl/user_to_import_serializer.h"
#include "serializer_round_trip.h"

#include <cstdint>

using serializer_fuzzing::roundTrip;

// The first byte chooses the record reader: 0 video frame, 1 health sample,
// 2 session list, 3 import list; the rest are its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const serializer_fuzzing::Reader readers[] = {
        &roundTrip<client_server_protocol_impl::SvcVideoFrameSerializer, SvcVideoFrame>,
        &roundTrip<client_server_protocol::ServerHealthSerializer, TolvarServerHealth>,
        &roundTrip<client_server_protocol_impl::UserSessionInfoSerializer, UserSessionInfoList>,
        &roundTrip<client_server_protocol_impl::UserToImportSerializer, client_server_protocol_impl::UserToImportList>,
    };
    return serializer_fuzzing::feedChosenReader(data, size, readers);
}
