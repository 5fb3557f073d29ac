/*
 * Adds to a plain QList of messages the extraction of their ids, sorting by meeting start, and a
 * text form made by EntityText.
 */
#include "persistent_data_entities/text_message_list.h"

#include "persistent_data_entities/entity_text.h"
#include "vudov_core/function_name.h"

#include <algorithm>

QVector<qint64> TextMessageList::textMessageIds() const
{
    QVector<qint64> result;
    result.reserve(size());
    for (const TextMessage &textMessage : *this)
        result.append(textMessage.textMessageId());
    return result;
}

void TextMessageList::sort()
{
    // begin() detaches, so other holders of the shared data keep their order.
    std::sort(begin(), end(), [](const TextMessage &a, const TextMessage &b) {
        // The comparison must stay strict: with <=, equal starts would break the ordering
        // std::sort requires and make its behaviour undefined.
        return a.properties().dateTimeDuration().dateTimeUtcMillis()
               < b.properties().dateTimeDuration().dateTimeUtcMillis();
    });
}

QString TextMessageList::toString() const
{
    return EntityText::list(VUDOV_SHORT_CLASS_NAME, *this);
}
