#include "vudov_core/process_cpu_count.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <sched.h>

#include <cerrno>

#include <memory>

namespace {

// A set for this many CPUs first, larger ones while the kernel's is larger.
constexpr int FirstCpuSetSize = 1024;
constexpr int LargestCpuSetSize = 1 << 16;

int affinityCpuCount()
{
    for (int size = FirstCpuSetSize; size <= LargestCpuSetSize; size *= 2) {
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t *)> set(CPU_ALLOC(size), [](cpu_set_t *s) { CPU_FREE(s); });
        if (!set)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set.get());
        if (::sched_getaffinity(0, bytes, set.get()) == 0)
            return CPU_COUNT_S(bytes, set.get());
        if (errno != EINVAL)
            break;
    }
    return QThread::idealThreadCount();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smaller of two CPU counts where 0 stands for no bound.
int lower(int a, int b)
{
    return a == 0 ? b : b == 0 ? a : qMin(a, b);
}

// One cgroup hierarchy of the process: where it is mounted, and the
// process's cgroup in it as a path below the mount point.
struct CgroupDir {
    QString mountPoint;
    QString relativePath;
};

// The process's cgroup in the v2 hierarchy ("0::/path") or in the v1 one
// whose controllers include "cpu" ("4:cpu,cpuacct:/path"); empty when none.
QString cgroupPath(const QByteArray &cgroupText, bool isV2)
{
    for (const QByteArray &line : cgroupText.split('\n')) {
        const int first = line.indexOf(':');
        const int second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        const QByteArray hierarchy = line.left(first);
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const bool matches = isV2 ? hierarchy == "0" && controllers.isEmpty()
                                  : controllers.split(',').contains(QByteArrayLiteral("cpu"));
        if (matches)
            return QString::fromUtf8(line.mid(second + 1));
    }
    return QString();
}

// Finds the hierarchy's mount in /proc/self/mountinfo ("id parent dev root
// mount-point options ... - type source super-options").
bool findCgroupDir(const QByteArray &mountInfo, const QString &path, bool isV2, CgroupDir *out)
{
    for (const QByteArray &line : mountInfo.split('\n')) {
        const int separator = line.indexOf(" - ");
        if (separator < 0)
            continue;
        const QList<QByteArray> mount = line.left(separator).split(' ');
        const QList<QByteArray> filesystem = line.mid(separator + 3).split(' ');
        if (mount.size() < 5 || filesystem.size() < 3)
            continue;
        if (isV2 ? filesystem.at(0) != "cgroup2"
                 : filesystem.at(0) != "cgroup" || !filesystem.at(2).split(',').contains(QByteArrayLiteral("cpu")))
            continue;
        const QString root = QString::fromUtf8(mount.at(3));
        out->mountPoint = QString::fromUtf8(mount.at(4));
        // In a cgroup namespace the path may lie above the mount's root: the
        // mount point is then the nearest cgroup there is to read.
        if (root == QLatin1String("/"))
            out->relativePath = path;
        else if (path == root || path.startsWith(root + QLatin1Char('/')))
            out->relativePath = path.mid(root.size());
        else
            out->relativePath.clear();
        return true;
    }
    return false;
}

// The lowest quota of the cgroup and the ones above it, up to the mount
// point; 0 for none.
int quotaCpuCount(const QByteArray &cgroupText, const QByteArray &mountInfo, bool isV2)
{
    const QString path = cgroupPath(cgroupText, isV2);
    CgroupDir dir;
    if (path.isEmpty() || !findCgroupDir(mountInfo, path, isV2, &dir))
        return 0;
    int cpus = 0;
    QStringList parts = dir.relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (;;) {
        const QString folder = dir.mountPoint + QLatin1Char('/') + parts.join(QLatin1Char('/'));
        if (isV2) {
            cpus = lower(cpus, ProcessCpuCount::fromCgroupCpuMax(readFile(folder + QStringLiteral("/cpu.max"))));
        } else {
            bool quotaOk = false;
            bool periodOk = false;
            const qint64 quotaUs =
                readFile(folder + QStringLiteral("/cpu.cfs_quota_us")).trimmed().toLongLong(&quotaOk);
            const qint64 periodUs =
                readFile(folder + QStringLiteral("/cpu.cfs_period_us")).trimmed().toLongLong(&periodOk);
            if (quotaOk && periodOk)
                cpus = lower(cpus, ProcessCpuCount::fromQuota(quotaUs, periodUs));
        }
        if (parts.isEmpty())
            break;
        parts.removeLast();
    }
    return cpus;
}

} // namespace

namespace ProcessCpuCount {

int current()
{
    const QByteArray cgroupText = readFile(QStringLiteral("/proc/self/cgroup"));
    const QByteArray mountInfo = readFile(QStringLiteral("/proc/self/mountinfo"));
    const int quota = lower(quotaCpuCount(cgroupText, mountInfo, true), quotaCpuCount(cgroupText, mountInfo, false));
    return qMax(1, lower(affinityCpuCount(), quota));
}

} // namespace ProcessCpuCount
