#pragma once

#include <QByteArray>

// The transport frame of every byte stream: signature, payload length,
// payload checksum and payload, all integers signed 32-bit little-endian.
class DataFrame {
public:
    static constexpr char Signature[] = "DODEVIR:";
    static constexpr int SignatureSize = 8;
    // Signature, length and checksum.
    static constexpr int HeaderSize = 16;

    // The null frame: no frame.
    DataFrame() = default;
    explicit DataFrame(const QByteArray &data);

    bool isNull() const { return m_isNull; }
    QByteArray data() const { return m_data; }

    QByteArray toByteArray() const;

    // Takes one frame off the front of *buffer, or gives a null frame. Bytes
    // before a signature are dropped, a length above maxDataLength costs the
    // signature and the search goes on, a frame with a wrong checksum is
    // dropped; an incomplete frame stays in the buffer. Without a signature
    // all but the last 7 bytes are dropped.
    static DataFrame readFrom(QByteArray *buffer, int maxDataLength);

    // The same over buffer from *position on: *position advances by exactly
    // the bytes the other form would remove. A receiver that reads many frames
    // out of one buffer uses this and drops the consumed bytes once, instead
    // of moving the rest of the buffer after every frame.
    static DataFrame readFrom(const QByteArray &buffer, int *position, int maxDataLength);

    // Takes every complete frame off the front of *buffer in one pass and
    // gives each good one to onFrame(const DataFrame &), in order. A frame
    // dropped for its checksum does not end the pass: the frames behind it
    // are handled now. The consumed bytes are removed once, at the end; what
    // stays is at most one incomplete frame, or the last 7 bytes of a
    // remainder without a signature.
    template <typename OnFrame>
    static void takeFrames(QByteArray *buffer, int maxDataLength, OnFrame onFrame)
    {
        int position = 0;
        for (;;) {
            const int before = position;
            const DataFrame frame = readFrom(*buffer, &position, maxDataLength);
            if (!frame.isNull())
                onFrame(frame);
            else if (position == before)
                break;
        }
        buffer->remove(0, position);
    }

    // h = h * 31 + each byte taken as signed 8-bit, wrapping modulo 2^32.
    static qint32 checksum(const QByteArray &data);

private:
    bool m_isNull = true;
    QByteArray m_data;
};
