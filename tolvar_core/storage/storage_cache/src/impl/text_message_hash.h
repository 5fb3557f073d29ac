#pragma once

#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "storage/storage_cache/src/impl/entity_lru_hash.h"

#include <QVector>

class TextMessageDao;

namespace storage_cache_impl {

// The text message cache's by-id cache: an LRU hash of text messages that
// falls back to the DAO. Written messages are never taken in: a write drops
// the id, and the next find fetches the row.
class TextMessageHash {
public:
    static constexpr int MaxSize = 10240;

    explicit TextMessageHash(TextMessageDao *textMessageDao);

    // A null answer is not remembered.
    TextMessage findTextMessageByTextMessageId(qint64 textMessageId);
    // Ascending id, each once, ids without a message skipped; missing
    // messages are fetched one at a time.
    TextMessageList selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds);

    bool containsAll(const QVector<qint64> &textMessageIds) const;
    // Keeps messages just read from the DAO, as a find does.
    void take(const TextMessageList &textMessages);

    // After an insert or a delete.
    void remove(const TextMessage &textMessage);
    // After an update: the old message's id, then the new one's.
    void remove(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void clear();
    int size() const;

private:
    TextMessageDao *m_textMessageDao;
    EntityLruHash<TextMessage> m_hash;
};

} // namespace storage_cache_impl
