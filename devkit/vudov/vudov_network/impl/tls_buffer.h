#pragma once

#include <QByteArray>

namespace vudov_network_impl {

// A byte queue whose storage goes back to IdleCapacity or less once it has
// drained: a connection that is idle keeps nothing, and a few bytes left
// over keep no large block.
class TlsBuffer {
public:
    static constexpr int IdleCapacity = 4096;

    int size() const { return m_bytes.size() - m_head; }
    bool isEmpty() const { return size() == 0; }
    int capacity() const { return m_bytes.capacity(); }
    const char *data() const { return m_bytes.constData() + m_head; }
    void append(const char *data, int size);
    int take(char *data, int maxSize);
    void drop(int size);
    int indexOf(char c) const;
    void clear();

private:
    void releaseIdle();

    QByteArray m_bytes;
    int m_head = 0;
};

} // namespace vudov_network_impl
