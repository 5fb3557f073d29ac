/*
 * Converts raw numbers to issue types, with Task as the fallback, and supplies names and the full
 * list.
 */
#include "persistent_data_entities/issue_type.h"

#include "vudov_core/meta_enum_util.h"

IssueType IssueType::fromInt(int intValue)
{
    return MetaEnumUtil::fromInt<Value>(intValue, Task, VUDOV_LOGGER_HERE, "Unexpected value:");
}

QString IssueType::name() const
{
    return MetaEnumUtil::nameOrNumber<Value>(int(m_value), VUDOV_LOGGER_HERE);
}

const QVector<IssueType> &IssueType::values()
{
    // Built on the first call; a type added to the enum must be added here too.
    static const QVector<IssueType> all {Task, Subtask, Bug, Epic, Story, FeatureRequest, MergeRequest};
    return all;
}
