/*
 * Pairs each entry's id, as decimal text, with its vector of times, so an id with two sessions
 * appears twice.
 */
#include "persistent_data_entities/ping_times.h"

#include "vudov_core/to_string_builder.h"

QString PingTimes::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    for (auto it = cbegin(); it != cend(); ++it)
        builder.addInt16Vector(QString::number(it.key()), it.value());
    return builder.toString();
}
