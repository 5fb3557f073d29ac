#pragma once

#include <QByteArray>
#include <QIODevice>

// A sequential device whose bytes arrive when the test pushes them, each push
// one readyRead, like a socket's arrivals.
class ArrivalDevice : public QIODevice {
public:
    ArrivalDevice() { open(QIODevice::ReadOnly); }

    void push(const QByteArray &bytes)
    {
        m_data += bytes;
        emit readyRead();
    }

    bool isSequential() const override { return true; }
    bool canReadLine() const override { return m_data.indexOf('\n', int(m_position)) >= 0 || QIODevice::canReadLine(); }
    qint64 bytesAvailable() const override { return m_data.size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin<qint64>(maxSize, m_data.size() - m_position);
        if (count > 0)
            memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        // Drop what was read now and then, so long inputs stay linear.
        if (m_position > (1 << 20) && m_position * 2 > m_data.size()) {
            m_data.remove(0, int(m_position));
            m_position = 0;
        }
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
};
