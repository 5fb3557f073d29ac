#pragma once

// Sample records and their byte forms built by hand from the element tables,
// for the record serializer and message tests; never through the serializers.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include "persistent_data_entities/svc_video_frame.h"
#include "persistent_data_entities/tolvar_server_health.h"
#include "persistent_data_entities/user_session_info.h"
#include "vudov_core/arg_list.h"

namespace record_samples {

// Ten octets a layer, each layer's bytes its own.
inline SvcVideoFrame svcVideoFrame(int layerCount = 2, int layerBytes = 10)
{
    QList<SvcVideoFrameLayer> layers;
    for (int k = 0; k < layerCount; ++k)
        layers.append(SvcVideoFrameLayer(QSize(160 << k, 90 << k), 100 + k, QByteArray(layerBytes, char('a' + k))));
    return SvcVideoFrame(812, true, layers, QSize(1280, 720));
}

// The frame's form with a layer count of the caller's choosing.
inline QByteArray svcVideoFrameForm(const SvcVideoFrame &frame, qint32 layerCount)
{
    ArgList args;
    args.appendInt32(frame.sequenceNumber());
    args.appendBool(frame.isKeyFrame());
    args.appendInt32(layerCount);
    for (const SvcVideoFrameLayer &layer : frame.layers()) {
        args.appendSize(layer.size());
        args.appendInt32(layer.value());
        args.appendByteArray(layer.data());
    }
    args.appendSize(frame.originalSize());
    return args.toByteArray();
}

// What the text of a frame hides: each layer's size, number and bytes.
inline QString layersText(const SvcVideoFrame &frame)
{
    QStringList parts;
    for (const SvcVideoFrameLayer &layer : frame.layers())
        parts << QStringLiteral("%1x%2/%3/%4")
                     .arg(layer.size().width())
                     .arg(layer.size().height())
                     .arg(layer.value())
                     .arg(QString::fromLatin1(layer.data().toHex()));
    return parts.join(QLatin1Char(' '));
}

inline UserSessionInfo userSessionInfo(char hashByte, quint32 address = 0x0A000001)
{
    return UserSessionInfo(QByteArray(16, hashByte), 1767225600000, address, ClientOsType::Android);
}

inline QByteArray userSessionInfoForm(const UserSessionInfo &info)
{
    ArgList args;
    args.appendByteArray(info.userSessionIdHash());
    args.appendInt64(info.userSessionCreatedUtcInMillis());
    args.appendUInt32(info.clientIpV4Address());
    args.appendInt8(qint8(info.clientOsType().value()));
    return args.toByteArray();
}

inline TolvarServerHealth serverHealth()
{
    return TolvarServerHealth(86400000, 1767225600000, 500000000000, 2000000000, 30000000000, 17179869184, 8589934592,
                              268435456, 12.5, 3.25, 1.5, 1000, 2000, 3000, 4000);
}

} // namespace record_samples
