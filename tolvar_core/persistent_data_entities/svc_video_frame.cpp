/*
 * Builds layered video frames from ready-made layers and describes them in a short text.
 */
#include "persistent_data_entities/svc_video_frame.h"

#include "vudov_core/to_string_builder.h"

SvcVideoFrameLayer::SvcVideoFrameLayer(const QSize &size, qint32 value, const QByteArray &data)
    : m_size(size)
    , m_value(value)
    , m_data(data)
{
}

// A frame built here is non-null even with sequence 0 and no layers. Neither the layer sizes nor
// their order is checked against originalSize.
SvcVideoFrame::SvcVideoFrame(qint32 sequenceNumber, bool isKeyFrame, const QList<SvcVideoFrameLayer> &layers,
                             const QSize &originalSize)
    : m_isNull(false)
    , m_sequenceNumber(sequenceNumber)
    , m_isKeyFrame(isKeyFrame)
    , m_layers(layers)
    , m_originalSize(originalSize)
{
}

QString SvcVideoFrame::toString() const
{
    // No null pair: a null frame prints its default values.
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_sequenceNumber"), m_sequenceNumber);
    builder.addBool(QStringLiteral("m_isKeyFrame"), m_isKeyFrame);
    // Just the number of layers is printed, which keeps the encoded data out of the text.
    builder.addInt(QStringLiteral("m_layers.size()"), m_layers.size());
    builder.addSize(QStringLiteral("m_originalSize"), m_originalSize);
    return builder.toString();
}
