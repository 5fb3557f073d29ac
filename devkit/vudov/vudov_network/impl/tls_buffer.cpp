#include "vudov_network/impl/tls_buffer.h"

#include <cstring>

namespace vudov_network_impl {

void TlsBuffer::append(const char *data, int size)
{
    if (m_head > 0 && m_head >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_head);
        m_head = 0;
    }
    m_bytes.append(data, size);
}

int TlsBuffer::take(char *data, int maxSize)
{
    const int taken = qMin(maxSize, size());
    if (taken > 0)
        std::memcpy(data, this->data(), size_t(taken));
    drop(taken);
    return taken;
}

void TlsBuffer::drop(int size)
{
    m_head += size;
    releaseIdle();
}

int TlsBuffer::indexOf(char c) const
{
    const void *found = size() > 0 ? std::memchr(data(), c, size_t(size())) : nullptr;
    return found == nullptr ? -1 : int(static_cast<const char *>(found) - data());
}

void TlsBuffer::clear()
{
    m_bytes = QByteArray();
    m_head = 0;
}

void TlsBuffer::releaseIdle()
{
    // A drained buffer keeps nothing: an idle connection would otherwise hold
    // its capacity for ever, and refilling costs one allocation per read.
    if (isEmpty()) {
        clear();
        return;
    }
    // A large capacity kept for a few bytes is the same waste.
    if (m_bytes.capacity() <= IdleCapacity)
        return;
    if (size() <= IdleCapacity) {
        m_bytes = QByteArray(data(), size());
        m_head = 0;
    }
}

} // namespace vudov_network_impl
