#pragma once

#include <QByteArray>

#include "persistent_data_entities/svc_video_frame.h"

namespace client_server_protocol_impl {

// The byte form of a layered video frame in messages: empty bytes for the null
// frame, else an ArgList [Int32 sequence number, Bool key frame, Int32 layer
// count n, then n times (Size, Int32 layer number, ByteArray layer bytes),
// Size original size].
class SvcVideoFrameSerializer {
public:
    // Empty bytes give the null frame. A layer count of 0 or less reads no
    // layer; the count is never trusted beyond the layers that are there, so
    // a count past them fails the read. Never logs; on failure gives false
    // and leaves *out as it was.
    static bool fromByteArray(const QByteArray &bytes, SvcVideoFrame *out);
    static QByteArray toByteArray(const SvcVideoFrame &frame);
};

} // namespace client_server_protocol_impl
