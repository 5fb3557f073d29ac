/*
 * Reads and raises the soft descriptor limit of the calling process through getrlimit and
 * setrlimit.
 */
#include "vudov_network/open_file_limit.h"

#include <sys/resource.h>

namespace {

qint64 figure(rlim_t value)
{
    // RLIM_INFINITY is no usable count, so it shares -1 with a failed read.
    return value == RLIM_INFINITY ? qint64(-1) : qint64(value);
}

} // namespace

namespace OpenFileLimit {

qint64 current()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return figure(limit.rlim_cur);
}

qint64 raiseToHardLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        // Only the soft value changes, which needs no privilege up to the hard limit.
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return figure(raised.rlim_cur);
    }
    return figure(limit.rlim_cur);
}

} // namespace OpenFileLimit
