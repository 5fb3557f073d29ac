#pragma once

#include <QByteArray>
#include <QString>

// Readings of the Linux /proc files that stand in for the system calls of
// processor times and memory status.
namespace system_info_kit_impl {

// Processor times in 100-ns units, the unit the percentage formulas use.
// The kernel time of the whole system includes its idle time.
struct SystemCpuTimes {
    qint64 idle = 0;
    qint64 kernel = 0;
    qint64 user = 0;
};

struct TaskCpuTimes {
    qint64 kernel = 0;
    qint64 user = 0;
};

// The whole file; empty when it cannot be read.
QByteArray readProcFile(const QString &path);

// Clock ticks per second (sysconf(_SC_CLK_TCK)).
qint64 clockTicksPerSecond();

// The "cpu" line of /proc/stat.
bool parseSystemTimes(const QByteArray &procStat, qint64 ticksPerSecond, SystemCpuTimes *times);
// utime and stime of /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat.
bool parseTaskTimes(const QByteArray &stat, qint64 ticksPerSecond, TaskCpuTimes *times);
// MemTotal and MemAvailable of /proc/meminfo, in bytes.
bool parseMemInfo(const QByteArray &memInfo, qint64 *totalBytes, qint64 *availableBytes);
// VmRSS of /proc/<pid>/status, in bytes.
bool parseResidentSet(const QByteArray &status, qint64 *residentBytes);
// The value of the first "model name" line of /proc/cpuinfo, trimmed.
bool parseCpuModelName(const QByteArray &cpuInfo, QString *name);
// /proc/<pid>/comm without its line feed; empty for an empty file.
QString parseProcessName(const QByteArray &comm);
// The target of a symbolic link such as /proc/<pid>/exe; empty when it
// cannot be read (a kernel thread, another user's process).
QByteArray readProcLink(const QString &path);
// A process's executable name, whole (comm holds only 15 characters): the
// file name of the /proc/<pid>/exe target without the kernel's " (deleted)"
// mark; without one, that of the first word of /proc/<pid>/cmdline; without
// either, comm.
QString processName(const QByteArray &exeTarget, const QByteArray &cmdline, const QByteArray &comm);

} // namespace system_info_kit_impl
