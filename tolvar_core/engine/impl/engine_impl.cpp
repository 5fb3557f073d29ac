/*
 * Builds the sub-engines over one shared storage, hands them out through getters and funnels their
 * events into a single signal. The constructor adopts the storage and then creates the sub-engines
 * one after another; the destructor takes everything down with the storage last. Work on data
 * happens in the sub-engines, which reach one another through the getters here.
 */
#include "engine/impl/engine_impl.h"

#include "engine/impl/attachment_engine_impl.h"
#include "engine/impl/attachment_upload_task_engine_impl.h"
#include "engine/impl/local_data_item_engine_impl.h"
#include "engine/impl/room_engine_impl.h"
#include "engine/impl/server_property_engine_impl.h"
#include "engine/impl/text_message_engine_impl.h"
#include "engine/impl/user_picture_engine_impl.h"
#include "engine/impl/user_to_room_relation_engine_impl.h"
#include "storage/storage.h"

// Extra arguments follow the storage and the engine:
// createSubEngine<UserEngineImpl>(userDeletionDelayMs) runs new UserEngineImpl(m_storage, this,
// userDeletionDelayMs).
template <class SubEngine, class... Extra>
SubEngine *engine_impl::EngineImpl::createSubEngine(Extra... extra)
{
    auto *subEngine = new SubEngine(m_storage, this, extra...);
    // The connection follows the construction, so an event emitted inside a sub-engine's
    // constructor would not be relayed.
    connect(subEngine, &SubEngine::engineEvent, this, &EngineImpl::emitEngineEvent);
    return subEngine;
}

engine_impl::EngineImpl::EngineImpl(Storage *storage, QObject *parent, int downloadTaskCleanupIntervalMs,
                                    int userDeletionDelayMs, qint64 maxUserPicturePixels)
    : Engine(parent)
    , m_storage(storage)
{
    // The member pointers below are set one at a time and hold no value before that: a
    // sub-engine's constructor must not ask the engine for one that is created after it.
    m_storage->setParent(this);
    m_userEngine = createSubEngine<UserEngineImpl>(userDeletionDelayMs);
    m_userPictureEngine = createSubEngine<UserPictureEngineImpl>(maxUserPicturePixels);
    m_roomEngine = createSubEngine<RoomEngineImpl>();
    m_userToRoomRelationEngine = createSubEngine<UserToRoomRelationEngineImpl>();
    m_textMessageEngine = createSubEngine<TextMessageEngineImpl>();
    m_attachmentEngine = createSubEngine<AttachmentEngineImpl>();
    m_attachmentUploadTaskEngine = createSubEngine<AttachmentUploadTaskEngineImpl>();
    m_attachmentDownloadTaskEngine = createSubEngine<AttachmentDownloadTaskEngineImpl>(downloadTaskCleanupIntervalMs);
    m_localDataItemEngine = createSubEngine<LocalDataItemEngineImpl>();
    m_serverPropertyEngine = createSubEngine<ServerPropertyEngineImpl>();
}

engine_impl::EngineImpl::~EngineImpl()
{
    // By QObject order the storage, the first child, would go first and
    // leave the others pointing at it.
    delete m_userEngine;
    delete m_userPictureEngine;
    delete m_roomEngine;
    delete m_userToRoomRelationEngine;
    delete m_textMessageEngine;
    delete m_attachmentEngine;
    delete m_attachmentUploadTaskEngine;
    delete m_attachmentDownloadTaskEngine;
    delete m_localDataItemEngine;
    delete m_serverPropertyEngine;
    // The children added later (the watchers), in the order they came; one
    // at a time, since a child's end may take others with it.
    for (;;) {
        // The search starts afresh after each deletion because a deleted child leaves the list
        // being walked. With children storage, A and B, the passes delete A, then B, and the third
        // finds only the storage and ends the loop.
        QObject *next = nullptr;
        for (QObject *child : children()) {
            if (child != m_storage) {
                next = child;
                break;
            }
        }
        if (next == nullptr)
            break;
        delete next;
    }
    // A deleted QObject leaves its parent's child list, so the QObject destructor that runs after
    // this finds none of these objects to delete again.
    delete m_storage;
}

UserEngine *engine_impl::EngineImpl::userEngine()
{
    return m_userEngine;
}

UserPictureEngine *engine_impl::EngineImpl::userPictureEngine()
{
    return m_userPictureEngine;
}

RoomEngine *engine_impl::EngineImpl::roomEngine()
{
    return m_roomEngine;
}

UserToRoomRelationEngine *engine_impl::EngineImpl::userToRoomRelationEngine()
{
    return m_userToRoomRelationEngine;
}

TextMessageEngine *engine_impl::EngineImpl::textMessageEngine()
{
    return m_textMessageEngine;
}

AttachmentEngine *engine_impl::EngineImpl::attachmentEngine()
{
    return m_attachmentEngine;
}

AttachmentUploadTaskEngine *engine_impl::EngineImpl::attachmentUploadTaskEngine()
{
    return m_attachmentUploadTaskEngine;
}

AttachmentDownloadTaskEngine *engine_impl::EngineImpl::attachmentDownloadTaskEngine()
{
    return m_attachmentDownloadTaskEngine;
}

LocalDataItemEngine *engine_impl::EngineImpl::localDataItemEngine()
{
    return m_localDataItemEngine;
}

const QString &engine_impl::EngineImpl::databaseFilePathName()
{
    return m_storage->databaseFilePathName();
}

ServerPropertyEngine *engine_impl::EngineImpl::serverPropertyEngine()
{
    return m_serverPropertyEngine;
}

// The target of each connection made in createSubEngine. It is a public slot, so other code can
// put an event on the same signal too.
void engine_impl::EngineImpl::emitEngineEvent(const EngineEvent &event)
{
    emit engineEvent(event);
}
