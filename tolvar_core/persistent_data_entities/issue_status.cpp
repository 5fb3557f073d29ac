/*
 * Converts raw numbers to statuses, with Backlog as the fallback, and supplies names, the full
 * list and a hash.
 */
#include "persistent_data_entities/issue_status.h"

#include "vudov_core/meta_enum_util.h"

IssueStatus IssueStatus::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Backlog, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString IssueStatus::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}

QVector<IssueStatus> IssueStatus::values()
{
    // Written by hand: a status added to the enum must be added here too.
    return {Backlog, ToDo, InProgress, ToVerify, Done, Declined};
}

uint qHash(IssueStatus status, uint seed)
{
    // The same as the hash of the plain int.
    return uint(int(status.value())) ^ seed;
}
