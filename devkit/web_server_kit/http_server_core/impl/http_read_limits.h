#pragma once

#include <QtGlobal>

namespace http_server_core_impl {

// The bounds of reading one request. Bodies and headers arrive before anyone
// is authenticated, so every buffer a client can grow has one. Tests lower
// them.
struct HttpReadLimits {
    static constexpr qint64 DefaultMaxPlainBodyBytes = 52428800;
    static constexpr qint64 DefaultMaxLineBytes = 64 * 1024;
    static constexpr int DefaultMaxHeaderLines = 100;
    static constexpr qint64 DefaultPartMemoryThresholdBytes = 1048576;
    static constexpr qint64 DefaultRequestMemoryBytes = 8 * 1024 * 1024;
    static constexpr qint64 DefaultMaxMultipartBodyBytes = 2147483647;
    static constexpr qint64 DefaultSpillCapBytes = qint64(4) * 1024 * 1024 * 1024;

    qint64 maxPlainBodyBytes = DefaultMaxPlainBodyBytes;
    // A request, header or part header line without its line end.
    qint64 maxLineBytes = DefaultMaxLineBytes;
    int maxHeaderLines = DefaultMaxHeaderLines;
    // A part larger than this goes to a temporary file.
    qint64 partMemoryThresholdBytes = DefaultPartMemoryThresholdBytes;
    // Once a request's parts in memory reach this, later parts go to files.
    qint64 requestMemoryBytes = DefaultRequestMemoryBytes;
    qint64 maxMultipartBodyBytes = DefaultMaxMultipartBodyBytes;
    // The bytes of all requests in flight together in temporary files.
    qint64 spillCapBytes = DefaultSpillCapBytes;
};

// The status a refused request is answered with.
enum HttpReadError {
    NoReadError = 0,
    MalformedRequest = 400,
    BodyTooLarge = 413,
    RequestLineTooLong = 414,
    HeaderSectionTooLarge = 431,
    TransferCodingNotImplemented = 501,
    PartNotStored = 500,
    SpillCapReached = 503,
};

// Bytes that requests in flight hold in temporary files, process-wide.
qint64 spilledBytesInFlight();

} // namespace http_server_core_impl
