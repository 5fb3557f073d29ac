#pragma once

#include <QString>
#include <QtGlobal>

// An inclusive range of entity ids, addressing the messages or attachments
// whose ids lie between two bounds.
class EntityIdRange {
public:
    EntityIdRange() = default;
    EntityIdRange(qint64 firstEntityId, qint64 lastEntityId)
        : m_isNull(false)
        , m_firstEntityId(firstEntityId)
        , m_lastEntityId(lastEntityId)
    {
    }

    bool isNull() const { return m_isNull; }
    qint64 firstEntityId() const { return m_firstEntityId; }
    qint64 lastEntityId() const { return m_lastEntityId; }

    // Tests the bounds only, whether null or not.
    bool contains(qint64 entityId) const { return m_firstEntityId <= entityId && entityId <= m_lastEntityId; }

    // "EntityIdRange[Null]" or "EntityIdRange[5..9]".
    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_firstEntityId = 0;
    qint64 m_lastEntityId = 0;
};
