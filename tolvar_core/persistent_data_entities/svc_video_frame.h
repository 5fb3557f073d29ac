#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>

// One layer of a layered video frame; the middle number travels unchanged.
class SvcVideoFrameLayer {
public:
    SvcVideoFrameLayer() = default;
    SvcVideoFrameLayer(const QSize &size, qint32 value, const QByteArray &data);

    const QSize &size() const { return m_size; }
    qint32 value() const { return m_value; }
    const QByteArray &data() const { return m_data; }

private:
    QSize m_size;
    qint32 m_value = 0;
    QByteArray m_data;
};

// One frame of layered (scalable) video; a receiver gets the first n layers.
class SvcVideoFrame {
public:
    // The null frame: sequence 0, no key frame, no layers, size (-1, -1).
    SvcVideoFrame() = default;
    SvcVideoFrame(qint32 sequenceNumber, bool isKeyFrame, const QList<SvcVideoFrameLayer> &layers,
                  const QSize &originalSize);

    bool isNull() const { return m_isNull; }
    qint32 sequenceNumber() const { return m_sequenceNumber; }
    bool isKeyFrame() const { return m_isKeyFrame; }
    const QList<SvcVideoFrameLayer> &layers() const { return m_layers; }
    const QSize &originalSize() const { return m_originalSize; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint32 m_sequenceNumber = 0;
    bool m_isKeyFrame = false;
    QList<SvcVideoFrameLayer> m_layers;
    QSize m_originalSize;
};
