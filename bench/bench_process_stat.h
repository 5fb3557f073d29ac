#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace bench_process {

// User and system time of a process's main thread, in nanoseconds; -1 when
// unknown (the process gone, or /proc not readable).
inline qint64 threadCpuNs(qint64 processId, qint64 threadId)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/stat").arg(processId).arg(threadId));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // utime and stime are the 14th and 15th fields, the 12th and 13th after
    // the command's closing parenthesis.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * (1000000000 / sysconf(_SC_CLK_TCK));
}

inline qint64 mainThreadCpuNs(qint64 processId)
{
    return threadCpuNs(processId, processId);
}

// The same summed over the threads whose name (as the kernel keeps it, 15
// characters) starts with the text; -1 when unknown.
inline qint64 namedThreadsCpuNs(qint64 processId, const QByteArray &nameStart)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    if (!tasks.exists())
        return -1;
    qint64 sum = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(nameStart.left(15)))
            continue;
        const qint64 ns = threadCpuNs(processId, task.toLongLong());
        if (ns > 0)
            sum += ns;
    }
    return sum;
}

// The time a process's main thread has waited in the run queue, ready but
// not running, in nanoseconds (the second field of its schedstat); -1 when
// unknown.
inline qint64 mainThreadRunQueueWaitNs(qint64 processId)
{
    QFile schedstat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(processId));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : -1;
}

} // namespace bench_process
