#pragma once

#include <QHash>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/issue_status.h"

// The answer of the issue chart query: matching issue ids per status, and the
// rooms, authors and assignees of those issues, each ascending and once.
class IssueChart {
public:
    IssueChart() = default;
    IssueChart(const QHash<IssueStatus, QVector<qint64>> &textMessageIdsByIssueStatus, const QVector<qint64> &roomIds,
               const QVector<qint64> &authorUserIds, const QVector<qint64> &issueAssigneesUserIds);

    const QHash<IssueStatus, QVector<qint64>> &textMessageIdsByIssueStatus() const
    {
        return m_textMessageIdsByIssueStatus;
    }
    const QVector<qint64> &roomIds() const { return m_roomIds; }
    const QVector<qint64> &authorUserIds() const { return m_authorUserIds; }
    const QVector<qint64> &issueAssigneesUserIds() const { return m_issueAssigneesUserIds; }

private:
    QHash<IssueStatus, QVector<qint64>> m_textMessageIdsByIssueStatus;
    QVector<qint64> m_roomIds;
    QVector<qint64> m_authorUserIds;
    QVector<qint64> m_issueAssigneesUserIds;
};
