/*
 * Decides whether one issue passes a filter, and compares and hashes filters so that they can
 * serve as keys. The fields are joined with AND and the values within a field with OR; the first
 * field that fails ends the check. Whatever enters the hash must also enter operator==, or equal
 * filters could hash differently.
 */
#include "persistent_data_entities/issue_filter.h"

namespace {

uint hashOf(qint64 value)
{
    // Shifting by 31 brings bits 32 to 62 into the result, which plain truncation would drop: 2^32
    // gives 2 here instead of 0.
    const quint64 bits = quint64(value);
    return uint((bits >> 31) ^ bits);
}

template <typename Enum>
uint hashOfEnum(Enum value)
{
    return uint(quint8(value.value()));
}

template <typename T, typename Hash>
uint rangeHash(const QVector<T> &values, uint seed, Hash hash)
{
    // Each step mixes in the hash so far, so order counts, as it does in operator==. An empty
    // vector returns the seed; with seed 0 the vector {1} gives 0x9E3779BA.
    uint h = seed;
    for (const T &value : values)
        h ^= hash(value) + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

template <typename T>
bool containsValue(const QVector<T> &values, const T &value)
{
    return values.contains(value);
}

} // namespace

IssueFilter::IssueFilter(const QVector<qint64> &authorUserIds, const QVector<qint64> &roomIds,
                         const QVector<qint64> &issueAssigneesUserIds, const QVector<IssueType> &issueTypes,
                         const QVector<IssueStatus> &issueStatuses, const QVector<TextMessagePriority> &priorities,
                         bool includeIssuesWithoutAssignees)
    : m_authorUserIds(authorUserIds)
    , m_roomIds(roomIds)
    , m_issueAssigneesUserIds(issueAssigneesUserIds)
    , m_issueTypes(issueTypes)
    , m_issueStatuses(issueStatuses)
    , m_priorities(priorities)
    , m_includeIssuesWithoutAssignees(includeIssuesWithoutAssignees)
{
}

bool IssueFilter::matches(qint64 authorUserId, qint64 roomId, const TextMessageProperties &properties) const
{
    if (!m_authorUserIds.isEmpty() && !m_authorUserIds.contains(authorUserId))
        return false;
    if (!m_roomIds.isEmpty() && !m_roomIds.contains(roomId))
        return false;
    // The flag alone also turns this check on. With an empty list and the flag set, only
    // unassigned issues pass, because an assigned one finds no listed id. With the list {7} and no
    // flag, an issue assigned to 7 and 9 passes and an unassigned one is refused.
    if (!m_issueAssigneesUserIds.isEmpty() || m_includeIssuesWithoutAssignees) {
        const QVector<qint64> &assignees = properties.issueAssignees();
        if (assignees.isEmpty()) {
            if (!m_includeIssuesWithoutAssignees)
                return false;
        } else {
            bool anyListed = false;
            for (const qint64 assignee : assignees) {
                if (m_issueAssigneesUserIds.contains(assignee)) {
                    anyListed = true;
                    break;
                }
            }
            if (!anyListed)
                return false;
        }
    }
    if (!m_issueTypes.isEmpty() && !containsValue(m_issueTypes, properties.issueType()))
        return false;
    if (!m_issueStatuses.isEmpty() && !containsValue(m_issueStatuses, properties.issueStatus()))
        return false;
    if (!m_priorities.isEmpty() && !containsValue(m_priorities, properties.priority()))
        return false;
    return true;
}

bool IssueFilter::operator==(const IssueFilter &other) const
{
    return m_authorUserIds == other.m_authorUserIds && m_roomIds == other.m_roomIds
           && m_issueAssigneesUserIds == other.m_issueAssigneesUserIds && m_issueTypes == other.m_issueTypes
           && m_issueStatuses == other.m_issueStatuses && m_priorities == other.m_priorities
           && m_includeIssuesWithoutAssignees == other.m_includeIssuesWithoutAssignees;
}

uint qHash(const IssueFilter &filter, uint seed)
{
    // Unsigned arithmetic: the sum wraps modulo 2^32 as intended.
    uint sum = 0;
    sum += rangeHash(filter.authorUserIds(), seed, hashOf);
    sum += rangeHash(filter.roomIds(), seed, hashOf);
    sum += rangeHash(filter.issueAssigneesUserIds(), seed, hashOf);
    sum += rangeHash(filter.issueTypes(), seed, hashOfEnum<IssueType>);
    sum += rangeHash(filter.issueStatuses(), seed, hashOfEnum<IssueStatus>);
    sum += rangeHash(filter.priorities(), seed, hashOfEnum<TextMessagePriority>);
    // The two constants are bitwise complements, so for a given seed the flag flips all 32 bits of
    // this term.
    sum += filter.includeIssuesWithoutAssignees() ? (seed ^ 0xAAAAAAAAu) : (seed ^ 0x55555555u);
    return sum;
}
