#include "vudov_core/container_util.h"

#include <algorithm>

bool ContainerUtil::intersects(const QVector<qint64> &first, const QVector<qint64> &second)
{
    // The vectors are short (a session's rooms), so a plain search beats sorting.
    for (const qint64 value : first) {
        if (std::find(second.cbegin(), second.cend(), value) != second.cend())
            return true;
    }
    return false;
}
