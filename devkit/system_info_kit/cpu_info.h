#pragma once

#include <QString>

// The processor's name as the system reports it, for the crash report.
class CpuInfo {
public:
    CpuInfo() = default;
    CpuInfo(const QString &name, bool processBinaryTranslated);

    // The first "model name" of /proc/cpuinfo; none gives the null record.
    static CpuInfo current();

    bool isNull() const { return m_isNull; }
    const QString &name() const { return m_name; }
    // Always false here: nothing translates the binary on Linux.
    bool processBinaryTranslated() const { return m_processBinaryTranslated; }

    QString toString() const;

private:
    bool m_isNull = true;
    QString m_name;
    bool m_processBinaryTranslated = false;
};
