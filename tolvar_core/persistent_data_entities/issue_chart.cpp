/*
 * Stores the finished parts of a chart exactly as given, without sorting or dropping repeats, so
 * the caller must pass id vectors already ascending and unique.
 */
#include "persistent_data_entities/issue_chart.h"

IssueChart::IssueChart(const QHash<IssueStatus, QVector<qint64>> &textMessageIdsByIssueStatus,
                       const QVector<qint64> &roomIds, const QVector<qint64> &authorUserIds,
                       const QVector<qint64> &issueAssigneesUserIds)
    : m_textMessageIdsByIssueStatus(textMessageIdsByIssueStatus)
    , m_roomIds(roomIds)
    , m_authorUserIds(authorUserIds)
    , m_issueAssigneesUserIds(issueAssigneesUserIds)
{
}
