/*
 * Builds the readable text of an id range, with the word Null in place of the bounds for a null
 * range.
 */
#include "persistent_data_entities/entity_id_range.h"

#include "vudov_core/function_name.h"

QString EntityIdRange::toString() const
{
    QString result = VUDOV_SHORT_CLASS_NAME;
    result += QLatin1Char('[');
    if (m_isNull)
        result += QStringLiteral("Null");
    else
        result += QString::number(m_firstEntityId) + QStringLiteral("..") + QString::number(m_lastEntityId);
    result += QLatin1Char(']');
    return result;
}
