#pragma once

#include "http_server_core/http_multipart.h"
#include "http_server_core/impl/http_part_data_buffer.h"
#include "http_server_core/impl/http_read_limits.h"

#include <QByteArray>
#include <QObject>

class QIODevice;

namespace http_server_core_impl {

// Reads a multipart/form-data body from a device as its bytes arrive: parts
// with their headers, their data in memory or, when large, in a temporary
// file. With a declared body length it never reads past the body.
class HttpMultipartBodyParser : public QObject {
    Q_OBJECT

public:
    enum State {
        Start = 0,
        Boundary = 1,
        PartHeaders = 2,
        PartData = 3,
        Finished = 4,
        Failed = 5,
    };

    // bodyLength -1: none declared.
    HttpMultipartBodyParser(const QByteArray &boundary, qint64 bodyLength, const HttpReadLimits &limits,
                            QObject *parent = nullptr);

    // Consumes what the device holds; true once Finished or Failed.
    bool parse(QIODevice *device);
    const HttpMultipartBody &result() const { return m_result; }
    State state() const { return m_state; }
    // Why it failed: the status the request is refused with.
    HttpReadError error() const { return m_error; }
    qint64 consumed() const { return m_consumed; }

private:
    qint64 available(QIODevice *device) const;
    QByteArray read(QIODevice *device, qint64 count);
    void readBoundary(QIODevice *device);
    void readPartHeaders(QIODevice *device);
    // True when it stopped on a delimiter.
    bool readPartData(QIODevice *device);
    void endPart();
    void fail(HttpReadError error);

    State m_state = Start;
    QByteArray m_boundary;
    QByteArray m_delimiter;
    QByteArray m_scanBuffer;
    qint64 m_bodyLength;
    qint64 m_consumed = 0;
    HttpReadLimits m_limits;
    HttpMultipartBody m_result;
    HttpPartDataBuffer m_dataBuffer;
    int m_partHeaderLines = 0;
    qint64 m_memoryBytes = 0;
    HttpReadError m_error = NoReadError;
};

} // namespace http_server_core_impl
