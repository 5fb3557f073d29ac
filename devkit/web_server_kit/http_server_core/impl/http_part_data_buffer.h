#pragma once

#include "http_server_core/impl/http_read_limits.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

class QTemporaryFile;

namespace http_server_core_impl {

// The data of the part being read: in memory up to the threshold, then all
// of it in a temporary file (0600, in the system's temporary folder, gone
// with its object).
class HttpPartDataBuffer {
public:
    explicit HttpPartDataBuffer(const HttpReadLimits &limits);
    ~HttpPartDataBuffer();

    // False when the bytes could not be stored: a file that cannot be made
    // or written (PartNotStored), or the process-wide cap (SpillCapReached).
    bool append(const char *data, qint64 size);
    bool flush();
    // The part's data as a read-only device; the buffer starts empty again.
    std::shared_ptr<QIODevice> takeDevice();
    void clear();
    // Later parts of a request whose memory share is spent go to a file at once.
    void setSpillAtOnce(bool spillAtOnce) { m_spillAtOnce = spillAtOnce; }
    bool isInMemory() const { return m_file == nullptr; }
    HttpReadError error() const { return m_error; }

private:
    bool writeToFile(const char *data, qint64 size);

    HttpReadLimits m_limits;
    QByteArray m_memory;
    QTemporaryFile *m_file = nullptr;
    bool m_spillAtOnce = false;
    HttpReadError m_error = NoReadError;
};

} // namespace http_server_core_impl
