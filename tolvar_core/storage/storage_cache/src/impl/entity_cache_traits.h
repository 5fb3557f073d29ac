#pragma once

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "storage/attachment_dao.h"
#include "storage/text_message_dao.h"

#include <QMap>
#include <QVector>

namespace storage_cache_impl {

// What the shared building blocks (the LRU hash, the per-room id maps and the
// checksums) need to know of the two entity kinds they serve: the DAO, the
// list type, the id and the room of an entity, and the DAO's queries by id
// and by room.
template <typename Entity>
struct EntityCacheTraits;

template <>
struct EntityCacheTraits<TextMessage> {
    using Dao = TextMessageDao;
    using List = TextMessageList;
    static qint64 id(const TextMessage &textMessage) { return textMessage.textMessageId(); }
    static qint64 roomId(const TextMessage &textMessage) { return textMessage.roomId(); }
    static TextMessage find(Dao *dao, qint64 id) { return dao->findTextMessageByTextMessageId(id); }
    static EntityIdToLastModifiedMap idToLastModifiedMap(Dao *dao, qint64 roomId)
    {
        return dao->textMessageIdToLastModifiedMap(roomId);
    }
};

template <>
struct EntityCacheTraits<Attachment> {
    using Dao = AttachmentDao;
    using List = AttachmentList;
    static qint64 id(const Attachment &attachment) { return attachment.attachmentId(); }
    static qint64 roomId(const Attachment &attachment) { return attachment.roomId(); }
    static Attachment find(Dao *dao, qint64 id) { return dao->findAttachmentByAttachmentId(id); }
    static EntityIdToLastModifiedMap idToLastModifiedMap(Dao *dao, qint64 roomId)
    {
        return dao->attachmentIdToLastModifiedMap(roomId);
    }
};

} // namespace storage_cache_impl
