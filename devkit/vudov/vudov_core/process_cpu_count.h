#pragma once

#include <QByteArray>
#include <QtGlobal>

// The CPUs this process may run on, for sizing its thread groups: a machine
// of 15 CPUs that runs the process under a 9-CPU affinity mask or a cgroup
// quota of 4 CPUs gives it 9 or 4, not 15. Threads counted from the machine
// would wait for one another (and the main thread behind them) in the run
// queue.
namespace ProcessCpuCount {

// The CPUs of the process's affinity mask (the machine's when it cannot be
// read), lowered to its cgroup's CPU quota where one is set, the quota
// rounded up: cgroup v2 "cpu.max" or v1 "cpu.cfs_quota_us" over
// "cpu.cfs_period_us", of the process's cgroup and the ones above it. At
// least 1. Read anew at every call; never logs.
int current();

// The CPUs that a quota of `quotaUs` in every `periodUs` allows, rounded up
// (150000 in 100000 gives 2); 0 for no quota (a negative quota, as v1 writes
// it, or a period that is not positive).
int fromQuota(qint64 quotaUs, qint64 periodUs);

// The CPUs of a cgroup v2 "cpu.max" text ("<quota> <period>", "max" for no
// quota, the period optional as it may be written): 0 for no quota and for a
// text that is not one.
int fromCgroupCpuMax(const QByteArray &text);

} // namespace ProcessCpuCount
