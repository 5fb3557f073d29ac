/*
 * Parses a multipart body as a state machine that can stop wherever input runs out and go on at
 * the next parse() call. The states run from boundary to part headers to part data and back to
 * boundary, until a closing delimiter or an error ends them. The count of consumed bytes keeps
 * reads within a declared body length and shows whether a pass made progress. Part data goes
 * through one buffer, emptied for each part, which hands its content over as a device when the
 * delimiter is found.
 */
#include "http_server_core/impl/http_multipart_body_parser.h"

#include "http_server_core/impl/http_line_reader.h"

#include <QIODevice>

namespace {

// Data is scanned for the delimiter in peeked blocks of this size.
constexpr qint64 ScanBlockBytes = 256 * 1024;

// Cuts at the first zero byte before decoding, so the bytes "a", zero, "b" give "a" and no text
// passed on holds a zero character.
QString utf8UpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

http_server_core_impl::HttpMultipartBodyParser::HttpMultipartBodyParser(const QByteArray &boundary, qint64 bodyLength,
                                                                        const HttpReadLimits &limits, QObject *parent)
    : QObject(parent)
    , m_boundary(boundary)
    , m_delimiter("\r\n--" + boundary)
    , m_bodyLength(bodyLength)
    , m_limits(limits)
    , m_dataBuffer(limits)
{
    m_result.setBoundary(utf8UpToNul(boundary));
}

qint64 http_server_core_impl::HttpMultipartBodyParser::available(QIODevice *device) const
{
    // With a declared length of 100, 90 consumed and 30 bytes waiting, 10 are available: the other
    // 20 lie past the body's end and stay in the device.
    const qint64 inDevice = device->bytesAvailable();
    return m_bodyLength < 0 ? inDevice : qMin(inDevice, m_bodyLength - m_consumed);
}

QByteArray http_server_core_impl::HttpMultipartBodyParser::read(QIODevice *device, qint64 count)
{
    const QByteArray bytes = device->read(qMin(count, available(device)));
    m_consumed += bytes.size();
    return bytes;
}

void http_server_core_impl::HttpMultipartBodyParser::fail(HttpReadError error)
{
    m_state = Failed;
    m_error = error;
    // The parts read so far and their temporary files go at once.
    m_result.parts().clear();
    m_dataBuffer.clear();
}

bool http_server_core_impl::HttpMultipartBodyParser::parse(QIODevice *device)
{
    for (;;) {
        const State before = m_state;
        const qint64 consumedBefore = m_consumed;
        switch (m_state) {
        case Start:
            m_state = Boundary;
            readBoundary(device);
            break;
        case Boundary:
            readBoundary(device);
            break;
        case PartHeaders:
            readPartHeaders(device);
            break;
        case PartData:
            if (readPartData(device))
                readBoundary(device);
            break;
        case Finished:
        case Failed:
            return true;
        }
        if (m_state == Finished || m_state == Failed)
            return true;
        // A pass that changed neither the state nor the count is waiting for input, and another
        // would do the same. Both are compared, as leaving Start changes the state without
        // consuming a byte.
        if (m_state == before && m_consumed == consumedBefore)
            break;
    }
    if (m_bodyLength >= 0) {
        const qint64 left = m_bodyLength - m_consumed;
        // More bytes than the body has left, or all of them here and still no
        // closing delimiter: no further input can complete it.
        if (device->bytesAvailable() >= left) {
            fail(MalformedRequest);
            return true;
        }
    } else if (m_consumed > m_limits.maxMultipartBodyBytes) {
        fail(BodyTooLarge);
        return true;
    }
    return false;
}

void http_server_core_impl::HttpMultipartBodyParser::readBoundary(QIODevice *device)
{
    // The 4 bytes are the "--" before the boundary and the two after it, "--" or a line end. A
    // 10-byte boundary thus waits for 14 bytes, so a delimiter is never half consumed.
    if (available(device) < m_boundary.size() + 4)
        return;
    if (read(device, m_boundary.size() + 2) != "--" + m_boundary) {
        fail(MalformedRequest);
        return;
    }
    const QByteArray end = read(device, 2);
    if (end == "--") {
        m_state = Finished;
        return;
    }
    if (end != "\r\n") {
        fail(MalformedRequest);
        return;
    }
    // The part is added before its headers are read: the header and content steps both work on the
    // last part of the result.
    m_result.parts().append(HttpMultipartPart());
    m_partHeaderLines = 0;
    m_state = PartHeaders;
    readPartHeaders(device);
}

void http_server_core_impl::HttpMultipartBodyParser::readPartHeaders(QIODevice *device)
{
    QByteArray line;
    for (;;) {
        const LineRead result = readBoundedLine(device, available(device), m_limits.maxLineBytes, &line);
        if (result == LineRead::NeedMore)
            return;
        m_consumed += line.size();
        if (result == LineRead::Truncated) {
            fail(MalformedRequest);
            return;
        }
        // The blank line that ends the headers counts as well: at a limit of 100, 99 headers and
        // the blank line pass.
        if (result == LineRead::TooLong || ++m_partHeaderLines > m_limits.maxHeaderLines) {
            fail(BodyTooLarge);
            return;
        }
        if (line == "\r\n") {
            m_dataBuffer.clear();
            // Chosen once per part, from what earlier parts hold in memory. With the defaults,
            // eight parts of 1 MiB each reach the 8 MiB share, and the ninth goes to a file from
            // its first byte.
            m_dataBuffer.setSpillAtOnce(m_memoryBytes >= m_limits.requestMemoryBytes);
            m_state = PartData;
            break;
        }
        const int colon = line.indexOf(':');
        if (colon < 0) {
            fail(MalformedRequest);
            return;
        }
        m_result.parts().last().addHeader(
            HttpHeader(utf8UpToNul(line.left(colon).trimmed()), utf8UpToNul(line.mid(colon + 1).trimmed())));
    }
    if (readPartData(device))
        readBoundary(device);
}

// Moves data to the buffer until a delimiter is found or too little input is left to tell. With an
// 8-byte delimiter and 100 bytes peeked without a match, 93 are stored and 7 stay in the device,
// since they may be the start of a delimiter; the next pass then returns false and waits.
bool http_server_core_impl::HttpMultipartBodyParser::readPartData(QIODevice *device)
{
    const qint64 delimiterSize = m_delimiter.size();
    // The block grows with the delimiter, so that even a very long boundary fits into one peek and
    // can be found.
    const qint64 blockSize = qMax(ScanBlockBytes, 2 * delimiterSize);
    if (m_scanBuffer.size() < blockSize)
        m_scanBuffer.resize(int(blockSize));
    for (;;) {
        const qint64 availableBytes = available(device);
        if (availableBytes < delimiterSize)
            return false;
        // Peeked bytes are scanned and stored from the scan buffer, then
        // skipped in the device: one copy per byte.
        const qint64 peeked = device->peek(m_scanBuffer.data(), qMin(availableBytes, blockSize));
        if (peeked < delimiterSize) {
            fail(MalformedRequest);
            return false;
        }
        const int found = QByteArray::fromRawData(m_scanBuffer.constData(), int(peeked)).indexOf(m_delimiter);
        // Bytes before a delimiter are data; without one, all but the tail
        // that may begin a delimiter completed by later input.
        const qint64 dataSize = found >= 0 ? found : peeked - delimiterSize + 1;
        if (device->skip(dataSize) != dataSize) {
            fail(MalformedRequest);
            return false;
        }
        m_consumed += dataSize;
        if (!m_dataBuffer.append(m_scanBuffer.constData(), dataSize)) {
            fail(m_dataBuffer.error());
            return false;
        }
        // Once the line end is skipped, the device stands at "--" and the boundary, just as at the
        // start of the body, so readBoundary() serves both places.
        if (found >= 0) {
            read(device, 2); // the "\r\n" belongs to the delimiter
            endPart();
            // endPart() can fail on the temporary file; false then keeps the caller from reading a
            // boundary in the Failed state.
            return m_state != Failed;
        }
    }
}

void http_server_core_impl::HttpMultipartBodyParser::endPart()
{
    // Asked before takeDevice(), which gives the file away and would make every part look as if it
    // were in memory.
    const bool inMemory = m_dataBuffer.isInMemory();
    std::shared_ptr<QIODevice> device = m_dataBuffer.takeDevice();
    if (!device) {
        fail(m_dataBuffer.error());
        return;
    }
    if (inMemory)
        m_memoryBytes += device->size();
    m_result.parts().last().setContent(HttpPartContent(device));
    m_state = Boundary;
}
