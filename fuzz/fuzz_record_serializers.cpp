#include "client_server_protocol/impl/server_health_serializer.h"
#include "client_server_protocol/impl/svc_video_frame_serializer.h"
#include "client_server_protocol/impl/user_session_info_serializer.h"
#include "client_server_protocol/impl/user_to_import_serializer.h"
#include "serializer_round_trip.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>

using serializer_fuzzing::dropLogLine;
using serializer_fuzzing::roundTrip;

// The first byte chooses the record reader; the rest are its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(dropLogLine);
    Q_UNUSED(previous)
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0] % 4) {
    case 0:
        roundTrip<client_server_protocol_impl::SvcVideoFrameSerializer, SvcVideoFrame>(bytes);
        break;
    case 1:
        roundTrip<client_server_protocol::ServerHealthSerializer, TolvarServerHealth>(bytes);
        break;
    case 2:
        roundTrip<client_server_protocol_impl::UserSessionInfoSerializer, UserSessionInfoList>(bytes);
        break;
    default:
        roundTrip<client_server_protocol_impl::UserToImportSerializer, client_server_protocol_impl::UserToImportList>(
            bytes);
        break;
    }
    return 0;
}
