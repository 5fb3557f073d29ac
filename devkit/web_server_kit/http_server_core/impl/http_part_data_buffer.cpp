/*
 * Collects the bytes of one part, moves them to a temporary file when they outgrow the memory
 * threshold, and hands them out as a read-only device. All buffers share one count of bytes in
 * temporary files: a file adds to it before each write and gives its total back when destroyed.
 * The count therefore covers files already handed out, for as long as a reader holds them.
 */
#include "http_server_core/impl/http_part_data_buffer.h"

#include <QBuffer>
#include <QDebug>
#include <QTemporaryFile>

#include <atomic>

namespace {

std::atomic<qint64> s_spilledBytes {0};

// A temporary file that gives its bytes back to the process-wide count when
// it goes.
class SpillFile : public QTemporaryFile {
public:
    ~SpillFile() override { s_spilledBytes -= m_accounted; }

    bool account(qint64 size, qint64 cap)
    {
        // Adds first and tests the sum, so two threads cannot both take the same remaining room.
        // With a cap of 100 and 90 in flight, 10 more fit; 20 would make 110, so they are taken
        // back and refused.
        if (s_spilledBytes.fetch_add(size) + size > cap) {
            s_spilledBytes -= size;
            return false;
        }
        m_accounted += size;
        return true;
    }

private:
    qint64 m_accounted = 0;
};

} // namespace

qint64 http_server_core_impl::spilledBytesInFlight()
{
    return s_spilledBytes.load();
}

http_server_core_impl::HttpPartDataBuffer::HttpPartDataBuffer(const HttpReadLimits &limits)
    : m_limits(limits)
{
    m_memory.reserve(int(qMin<qint64>(m_limits.partMemoryThresholdBytes, 1 << 20)));
}

http_server_core_impl::HttpPartDataBuffer::~HttpPartDataBuffer()
{
    clear();
}

bool http_server_core_impl::HttpPartDataBuffer::writeToFile(const char *data, qint64 size)
{
    if (m_file == nullptr) {
        auto *file = new SpillFile;
        if (!file->open()) {
            qCritical() << "Cannot create a temporary file for an uploaded part:" << file->errorString();
            delete file;
            m_error = PartNotStored;
            return false;
        }
        m_file = file;
    }
    // The file exists by now even if there is nothing to write: takeDevice() needs one for an
    // empty part that has to spill.
    if (size == 0)
        return true;
    // The cast holds because m_file is only ever set to a SpillFile, just above.
    if (!static_cast<SpillFile *>(m_file)->account(size, m_limits.spillCapBytes)) {
        qCritical() << "Uploads in flight would pass" << m_limits.spillCapBytes << "bytes on disk";
        m_error = SpillCapReached;
        return false;
    }
    if (m_file->write(data, size) != size) {
        qCritical() << "Cannot write an uploaded part to its temporary file:" << m_file->errorString();
        m_error = PartNotStored;
        return false;
    }
    return true;
}

bool http_server_core_impl::HttpPartDataBuffer::append(const char *data, qint64 size)
{
    // Memory is written out before the new bytes to keep their order; once it is empty, flush()
    // writes nothing.
    if (m_spillAtOnce || m_file != nullptr)
        return flush() && writeToFile(data, size);
    while (size > 0) {
        // With a threshold of 10 and 8 bytes held, appending 5 fills memory with 2, then writes
        // those 10 and the last 3 to the file. A part of exactly 10 bytes stays in memory.
        if (m_memory.size() >= m_limits.partMemoryThresholdBytes)
            return flush() && writeToFile(data, size);
        const qint64 take = qMin<qint64>(size, m_limits.partMemoryThresholdBytes - m_memory.size());
        m_memory.append(data, int(take));
        data += take;
        size -= take;
    }
    return true;
}

bool http_server_core_impl::HttpPartDataBuffer::flush()
{
    const bool written = writeToFile(m_memory.constData(), m_memory.size());
    m_memory.clear();
    return written;
}

std::shared_ptr<QIODevice> http_server_core_impl::HttpPartDataBuffer::takeDevice()
{
    if (m_file == nullptr && !m_spillAtOnce) {
        auto *buffer = new QBuffer;
        buffer->setData(m_memory);
        buffer->open(QIODevice::ReadOnly);
        m_memory.clear();
        return std::shared_ptr<QIODevice>(buffer);
    }
    if (!flush())
        return nullptr;
    QTemporaryFile *file = m_file;
    // From here the file belongs to this method, so clear() cannot delete it under a reader; each
    // failure below has to delete it.
    m_file = nullptr;
    // Buffered bytes are written here, where a failure can still be reported, as close() returns
    // nothing.
    if (!file->flush()) {
        m_error = PartNotStored;
        delete file;
        return nullptr;
    }
    // Readers get the file read-only from its start.
    file->close();
    // QTemporaryFile's open() with a mode is protected, so it is called through QFile.
    if (!static_cast<QFile *>(file)->open(QIODevice::ReadOnly)) {
        qCritical() << "Cannot reopen an uploaded part's temporary file:" << file->errorString();
        m_error = PartNotStored;
        delete file;
        return nullptr;
    }
    return std::shared_ptr<QIODevice>(file);
}

void http_server_core_impl::HttpPartDataBuffer::clear()
{
    m_memory.clear();
    delete m_file;
    m_file = nullptr;
}
