#include "persistent_data_entities/issue_type.h"

#include <QDebug>

IssueType IssueType::fromInt(int intValue)
{
    switch (intValue) {
    case Task:
    case Subtask:
    case Bug:
    case Epic:
    case Story:
    case FeatureRequest:
    case MergeRequest:
        return IssueType(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected value:" << intValue;
    return IssueType(Task);
}

QString IssueType::name() const
{
    switch (m_value) {
    case Task:
        return QStringLiteral("Task");
    case Subtask:
        return QStringLiteral("Subtask");
    case Bug:
        return QStringLiteral("Bug");
    case Epic:
        return QStringLiteral("Epic");
    case Story:
        return QStringLiteral("Story");
    case FeatureRequest:
        return QStringLiteral("FeatureRequest");
    case MergeRequest:
        return QStringLiteral("MergeRequest");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}

const QVector<IssueType> &IssueType::values()
{
    static const QVector<IssueType> all{Task, Subtask, Bug, Epic, Story, FeatureRequest, MergeRequest};
    return all;
}
