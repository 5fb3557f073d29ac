/*
 * Converts a layered video frame to and from bytes through the shared entity helpers. The layers
 * are written inline after an explicit count, and the original size follows the last layer, so the
 * reader can find it only by consuming exactly the layers announced.
 */
#include "client_server_protocol/impl/svc_video_frame_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

bool SvcVideoFrameSerializer::fromByteArray(const QByteArray &bytes, SvcVideoFrame *out)
{
    const EntityRead read = readEntity(bytes, out, [](ArgReader &reader) {
        const qint32 sequenceNumber = reader.readInt32();
        const bool isKeyFrame = reader.readBool();
        const qint32 layerCount = reader.readInt32();
        // The count comes from the peer: it bounds the loop, never a reservation.
        QList<SvcVideoFrameLayer> layers;
        // A count of 1000 with data for two layers ends soon after the reader reports an error,
        // not after 1000 rounds. A zero or negative count gives no layers.
        for (qint32 i = 0; i < layerCount && !reader.hasError(); ++i) {
            const QSize size = reader.readSize();
            const qint32 value = reader.readInt32();
            const QByteArray data = reader.readByteArray();
            // Checked again because the error may arise inside this round, and a partly read layer
            // must not be added.
            if (!reader.hasError())
                layers.append(SvcVideoFrameLayer(size, value, data));
        }
        const QSize originalSize = reader.readSize();
        return [=] { return SvcVideoFrame(sequenceNumber, isKeyFrame, layers, originalSize); };
    });
    return read.ok;
}

QByteArray SvcVideoFrameSerializer::toByteArray(const SvcVideoFrame &frame)
{
    return writeEntity(frame, [&](ArgList &args) {
        args.appendInt32(frame.sequenceNumber());
        args.appendBool(frame.isKeyFrame());
        // Must precede the layers, as the reader needs it to know where they end.
        args.appendInt32(frame.layers().size());
        for (const SvcVideoFrameLayer &layer : frame.layers()) {
            args.appendSize(layer.size());
            args.appendInt32(layer.value());
            args.appendByteArray(layer.data());
        }
        args.appendSize(frame.originalSize());
    });
}

} // namespace client_server_protocol_impl
