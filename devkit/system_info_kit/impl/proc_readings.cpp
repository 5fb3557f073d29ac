/*
 * Turns the text of Linux /proc files into numbers and names. Reading and parsing are kept apart:
 * readProcFile and readProcLink fetch raw bytes, and the parsers work on those bytes alone, so
 * they can be run on made-up text. A failed read arrives as an empty array, for which the parsers
 * that return bool give false. Processor times come out in 100-ns units and memory sizes in bytes.
 */
#include "system_info_kit/impl/proc_readings.h"

#include <QFile>
#include <QList>

#include <climits>
#include <unistd.h>

namespace system_info_kit_impl {

namespace {

constexpr qint64 kHundredNsPerSecond = 10000000;

// Ticks to 100-ns units without losing the remainder of a second.
qint64 ticksTo100Ns(qint64 ticks, qint64 ticksPerSecond)
{
    // Whole seconds and the rest are converted apart, which keeps the products small: 250 ticks at
    // 100 per second give 2 * 10000000 + 50 * 10000000 / 100 = 25000000. The divisor must not be
    // zero; both callers check it first.
    return ticks / ticksPerSecond * kHundredNsPerSecond + ticks % ticksPerSecond * kHundredNsPerSecond / ticksPerSecond;
}

// The number of kB on the line "Name:   1234 kB", as bytes.
bool kiloBytesField(const QByteArray &text, const QByteArray &name, qint64 *bytes)
{
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        // The colon is part of the match, so a longer key that begins with the same letters is
        // passed over.
        if (!line.startsWith(name + ':'))
            continue;
        const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        // The first line with the key decides. A missing unit is accepted, another unit than kB is
        // not; "2048 kB" gives 2097152 bytes.
        if (!ok || value < 0 || (parts.size() > 1 && parts.at(1) != "kB"))
            return false;
        *bytes = value * 1024;
        return true;
    }
    return false;
}

// The part after the last "/".
QByteArray fileName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

qint64 clockTicksPerSecond()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    // The fallback keeps the result positive, as the time parsers refuse a rate of zero or less.
    return ticks > 0 ? qint64(ticks) : 100;
}

bool parseSystemTimes(const QByteArray &procStat, qint64 ticksPerSecond, SystemCpuTimes *times)
{
    // The blank after "cpu" tells the total line from the per-processor lines such as "cpu0".
    if (ticksPerSecond <= 0 || !procStat.startsWith("cpu "))
        return false;
    const int end = procStat.indexOf('\n');
    const QList<QByteArray> fields = procStat.left(end < 0 ? procStat.size() : end).simplified().split(' ');
    // cpu user nice system idle iowait irq softirq steal [guest guest_nice];
    // guest time is already part of user time.
    if (fields.size() < 5)
        return false;
    // Columns missing from a shorter line stay zero; only the first four are required.
    qint64 values[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (i + 1 >= fields.size())
            break;
        bool ok = false;
        values[i] = fields.at(i + 1).toLongLong(&ok);
        if (!ok || values[i] < 0)
            return false;
    }
    const qint64 user = values[0] + values[1];
    const qint64 idle = values[3] + values[4];
    // Idle time is added to kernel time, so kernel + user is the whole. For "cpu 10 5 20 100 4 1 2
    // 3", user is 15, idle 104 and kernel 20 + 1 + 2 + 3 + 104 = 130 ticks.
    const qint64 kernel = values[2] + values[5] + values[6] + values[7] + idle;
    times->idle = ticksTo100Ns(idle, ticksPerSecond);
    times->kernel = ticksTo100Ns(kernel, ticksPerSecond);
    times->user = ticksTo100Ns(user, ticksPerSecond);
    return true;
}

bool parseTaskTimes(const QByteArray &stat, qint64 ticksPerSecond, TaskCpuTimes *times)
{
    // "pid (comm) state ppid ..."; comm may hold blanks and parentheses, so
    // the fields start after the last ')'.
    const int close = stat.lastIndexOf(')');
    if (ticksPerSecond <= 0 || close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // fields[0] is the state (field 3); utime and stime are fields 14 and 15.
    if (fields.size() < 13)
        return false;
    bool userOk = false;
    bool kernelOk = false;
    // The index is the field number less 3, so fields 14 and 15 are at 11 and 12.
    const qint64 user = fields.at(11).toLongLong(&userOk);
    const qint64 kernel = fields.at(12).toLongLong(&kernelOk);
    if (!userOk || !kernelOk || user < 0 || kernel < 0)
        return false;
    times->user = ticksTo100Ns(user, ticksPerSecond);
    times->kernel = ticksTo100Ns(kernel, ticksPerSecond);
    return true;
}

bool parseMemInfo(const QByteArray &memInfo, qint64 *totalBytes, qint64 *availableBytes)
{
    // When only the second field fails, the total has already been written; use the outputs only
    // after true.
    return kiloBytesField(memInfo, "MemTotal", totalBytes) && kiloBytesField(memInfo, "MemAvailable", availableBytes);
}

bool parseResidentSet(const QByteArray &status, qint64 *residentBytes)
{
    return kiloBytesField(status, "VmRSS", residentBytes);
}

bool parseCpuModelName(const QByteArray &cpuInfo, QString *name)
{
    for (const QByteArray &line : cpuInfo.split('\n')) {
        const int colon = line.indexOf(':');
        // The key must match whole once trimmed. Only the first colon splits the line, so a name
        // may contain colons.
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        *name = QString::fromUtf8(line.mid(colon + 1).trimmed());
        return true;
    }
    return false;
}

QString parseProcessName(const QByteArray &comm)
{
    QByteArray name = comm;
    if (name.endsWith('\n'))
        name.chop(1);
    return QString::fromUtf8(name);
}

QByteArray readProcLink(const QString &path)
{
    char target[PATH_MAX];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    if (size <= 0)
        return QByteArray();
    // readlink adds no terminating NUL, so the length has to be passed on.
    return QByteArray(target, int(size));
}

QString processName(const QByteArray &exeTarget, const QByteArray &cmdline, const QByteArray &comm)
{
    static const QByteArray DeletedMark(" (deleted)");
    QByteArray exe = exeTarget;
    if (exe.endsWith(DeletedMark))
        exe.chop(DeletedMark.size());
    QByteArray name = fileName(exe);
    if (name.isEmpty()) {
        // Arguments end with a NUL; a program that rewrote its title may
        // have put blanks into the first.
        QByteArray word = cmdline;
        // Both cuts come before the file name is taken: in "sshd: admin@pts/0" the last "/"
        // belongs to a later word and would give "0" instead of "sshd:".
        for (const char end : {'\0', ' '}) {
            const int at = word.indexOf(end);
            if (at >= 0)
                word.truncate(at);
        }
        name = fileName(word);
    }
    if (name.isEmpty())
        return parseProcessName(comm);
    return QString::fromUtf8(name);
}

} // namespace system_info_kit_impl
