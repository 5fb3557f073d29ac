#include "storage/storage_cache/src/impl/text_message_hash.h"

#include "storage/text_message_dao.h"

namespace storage_cache_impl {

TextMessageHash::TextMessageHash(TextMessageDao *textMessageDao)
    : m_textMessageDao(textMessageDao)
    , m_hash(MaxSize)
{
}

TextMessage TextMessageHash::findTextMessageByTextMessageId(qint64 textMessageId)
{
    return findThroughLruHash(&m_hash, m_textMessageDao, textMessageId);
}

TextMessageList TextMessageHash::selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds)
{
    return selectThroughLruHash(&m_hash, m_textMessageDao, textMessageIds);
}

bool TextMessageHash::containsAll(const QVector<qint64> &textMessageIds) const
{
    for (const qint64 id : textMessageIds) {
        if (!m_hash.contains(id))
            return false;
    }
    return true;
}

void TextMessageHash::take(const TextMessageList &textMessages)
{
    for (const TextMessage &textMessage : textMessages)
        m_hash.insert(textMessage.textMessageId(), textMessage);
}

void TextMessageHash::remove(const TextMessage &textMessage)
{
    m_hash.remove(textMessage.textMessageId());
}

void TextMessageHash::remove(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    remove(oldTextMessage);
    remove(newTextMessage);
}

void TextMessageHash::clear()
{
    m_hash.clear();
}

int TextMessageHash::size() const
{
    return m_hash.size();
}

} // namespace storage_cache_impl
