#include "persistent_data_entities/issue_status.h"

#include <QDebug>

IssueStatus IssueStatus::fromInt(int intValue)
{
    switch (intValue) {
    case Backlog:
    case ToDo:
    case InProgress:
    case ToVerify:
    case Done:
    case Declined:
        return IssueStatus(Value(intValue));
    default:
        break;
    }
    qCritical() << "Unexpected value:" << intValue;
    return IssueStatus(Backlog);
}

QString IssueStatus::name() const
{
    switch (m_value) {
    case Backlog:
        return QStringLiteral("Backlog");
    case ToDo:
        return QStringLiteral("ToDo");
    case InProgress:
        return QStringLiteral("InProgress");
    case ToVerify:
        return QStringLiteral("ToVerify");
    case Done:
        return QStringLiteral("Done");
    case Declined:
        return QStringLiteral("Declined");
    default:
        break;
    }
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}

QVector<IssueStatus> IssueStatus::values()
{
    return {Backlog, ToDo, InProgress, ToVerify, Done, Declined};
}

uint qHash(IssueStatus status, uint seed)
{
    // The same as the hash of the plain int.
    return uint(int(status.value())) ^ seed;
}
