#pragma once

#include "engine/engine.h"
#include "engine/impl/attachment_download_task_engine_impl.h"
#include "engine/impl/user_engine_impl.h"
#include "engine/user_thumbnail.h"

class Storage;

namespace engine_impl {

class UserPictureEngineImpl;
class RoomEngineImpl;
class UserToRoomRelationEngineImpl;
class TextMessageEngineImpl;
class AttachmentEngineImpl;
class AttachmentUploadTaskEngineImpl;
class LocalDataItemEngineImpl;
class ServerPropertyEngineImpl;

// The engine over a storage, which it takes as its child and owns. Each
// sub-engine's events are relayed on Engine::engineEvent at once, on the
// main thread.
class EngineImpl : public Engine {
    Q_OBJECT

public:
    // Tests shorten the interval of the download tasks' clean-up and the
    // delay of a user's deletion, and lower the pictures' pixel limit.
    explicit EngineImpl(Storage *storage, QObject *parent = nullptr,
                        int downloadTaskCleanupIntervalMs = AttachmentDownloadTaskEngineImpl::DefaultCleanupIntervalMs,
                        int userDeletionDelayMs = UserEngineImpl::DefaultDeletionDelayMs,
                        qint64 maxUserPicturePixels = DefaultMaxUserPicturePixels);
    // The sub-engines and the children added later go first, then the
    // storage: they may use it up to their end.
    ~EngineImpl() override;

    UserEngine *userEngine() override;
    UserPictureEngine *userPictureEngine() override;
    RoomEngine *roomEngine() override;
    UserToRoomRelationEngine *userToRoomRelationEngine() override;
    TextMessageEngine *textMessageEngine() override;
    AttachmentEngine *attachmentEngine() override;
    AttachmentUploadTaskEngine *attachmentUploadTaskEngine() override;
    AttachmentDownloadTaskEngine *attachmentDownloadTaskEngine() override;
    LocalDataItemEngine *localDataItemEngine() override;
    const QString &databaseFilePathName() override;
    ServerPropertyEngine *serverPropertyEngine() override;

public slots:
    void emitEngineEvent(const EngineEvent &event);

private:
    // Creates the sub-engine and connects its events before the next exists.
    template <class SubEngine, class... Extra>
    SubEngine *createSubEngine(Extra... extra);

    Storage *m_storage;
    UserEngineImpl *m_userEngine;
    UserPictureEngineImpl *m_userPictureEngine;
    RoomEngineImpl *m_roomEngine;
    UserToRoomRelationEngineImpl *m_userToRoomRelationEngine;
    TextMessageEngineImpl *m_textMessageEngine;
    AttachmentEngineImpl *m_attachmentEngine;
    AttachmentUploadTaskEngineImpl *m_attachmentUploadTaskEngine;
    AttachmentDownloadTaskEngineImpl *m_attachmentDownloadTaskEngine;
    LocalDataItemEngineImpl *m_localDataItemEngine;
    ServerPropertyEngineImpl *m_serverPropertyEngine;
};

} // namespace engine_impl
