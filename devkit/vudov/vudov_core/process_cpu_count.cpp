/*
 * Turns a cgroup CPU quota, given as numbers or as text, into a whole number of CPUs, where 0
 * stands for no usable quota.
 */
#include "vudov_core/process_cpu_count.h"

#include <QList>

#include <limits>

namespace {

// The kernel's default period, taken when "cpu.max" names the quota alone.
constexpr qint64 DefaultCpuMaxPeriodUs = 100000;

} // namespace

namespace ProcessCpuCount {

int fromQuota(qint64 quotaUs, qint64 periodUs)
{
    if (quotaUs <= 0 || periodUs <= 0)
        return 0;
    // Rounds up from the remainder; adding the period to the quota before dividing could overflow
    // for very large quotas.
    const qint64 cpus = quotaUs / periodUs + (quotaUs % periodUs != 0 ? 1 : 0);
    return int(qMin<qint64>(cpus, std::numeric_limits<int>::max()));
}

int fromCgroupCpuMax(const QByteArray &text)
{
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.isEmpty() || fields.size() > 2 || fields.first() == "max")
        return 0;
    bool quotaOk = false;
    const qint64 quotaUs = fields.first().toLongLong(&quotaOk);
    // Starts true because a text without a period is valid and takes the default.
    bool periodOk = true;
    const qint64 periodUs = fields.size() == 2 ? fields.at(1).toLongLong(&periodOk) : DefaultCpuMaxPeriodUs;
    if (!quotaOk || !periodOk)
        return 0;
    return fromQuota(quotaUs, periodUs);
}

} // namespace ProcessCpuCount
