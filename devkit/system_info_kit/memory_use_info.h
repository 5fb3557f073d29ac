#pragma once

#include <QString>

// The machine's physical memory and the current process's resident set,
// read on demand.
class MemoryUseInfo {
public:
    MemoryUseInfo() = default;
    MemoryUseInfo(qint64 totalRamInBytes, qint64 freeRamInBytes, qint64 ramUsedByCurrentProcessInBytes);

    // Reads the values now, on the calling thread; a failed reading logs one
    // critical line and gives the null reading.
    static MemoryUseInfo current();

    bool isNull() const { return m_isNull; }
    qint64 totalRamInBytes() const { return m_totalRamInBytes; }
    qint64 freeRamInBytes() const { return m_freeRamInBytes; }
    qint64 ramUsedByCurrentProcessInBytes() const { return m_ramUsedByCurrentProcessInBytes; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_totalRamInBytes = 0;
    qint64 m_freeRamInBytes = 0;
    qint64 m_ramUsedByCurrentProcessInBytes = 0;
};
