/*
 * Joins strings with commas and wraps them in braces.
 */
#include "persistent_data_entities/entity_text.h"

QString EntityText::stringList(const QStringList &list)
{
    return QLatin1Char('{') + list.join(QStringLiteral(", ")) + QLatin1Char('}');
}
