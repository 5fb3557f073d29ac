/*
 * Describes which issues a chart covers: six lists of accepted values and a flag for issues
 * without assignees. matches() tests a single issue against them, while equality and qHash work on
 * the lists themselves. The fields are set at construction and change only when a whole filter is
 * assigned.
 */
#pragma once

#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/text_message_priority.h"
#include "persistent_data_entities/text_message_properties.h"

// The question of the issue chart query. An empty vector does not restrict by
// its field. Computed charts are cached by filter, hence equality and the hash.
class IssueFilter {
public:
    // Lists empty and flag false, so matches() accepts every issue.
    IssueFilter() = default;
    // Keeps the lists in the order given. Since matches() ignores order, {1, 2} and {2, 1} accept
    // the same issues yet are unequal filters.
    IssueFilter(const QVector<qint64> &authorUserIds, const QVector<qint64> &roomIds,
                const QVector<qint64> &issueAssigneesUserIds, const QVector<IssueType> &issueTypes,
                const QVector<IssueStatus> &issueStatuses, const QVector<TextMessagePriority> &priorities,
                bool includeIssuesWithoutAssignees);

    const QVector<qint64> &authorUserIds() const { return m_authorUserIds; }
    const QVector<qint64> &roomIds() const { return m_roomIds; }
    const QVector<qint64> &issueAssigneesUserIds() const { return m_issueAssigneesUserIds; }
    const QVector<IssueType> &issueTypes() const { return m_issueTypes; }
    const QVector<IssueStatus> &issueStatuses() const { return m_issueStatuses; }
    const QVector<TextMessagePriority> &priorities() const { return m_priorities; }
    bool includeIssuesWithoutAssignees() const { return m_includeIssuesWithoutAssignees; }

    bool matches(qint64 authorUserId, qint64 roomId, const TextMessageProperties &properties) const;

    // Vectors compared element by element in order.
    bool operator==(const IssueFilter &other) const;
    bool operator!=(const IssueFilter &other) const { return !(*this == other); }

private:
    QVector<qint64> m_authorUserIds;
    QVector<qint64> m_roomIds;
    QVector<qint64> m_issueAssigneesUserIds;
    QVector<IssueType> m_issueTypes;
    QVector<IssueStatus> m_issueStatuses;
    QVector<TextMessagePriority> m_priorities;
    // When true, the assignee field restricts even with an empty list: only unassigned issues then
    // pass.
    bool m_includeIssuesWithoutAssignees = false;
};

uint qHash(const IssueFilter &filter, uint seed = 0);
