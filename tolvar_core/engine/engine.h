#pragma once

#include <QObject>
#include <QString>

#include "engine/engine_event.h"

class UserEngine;
class UserPictureEngine;
class RoomEngine;
class UserToRoomRelationEngine;
class TextMessageEngine;
class AttachmentEngine;
class AttachmentUploadTaskEngine;
class AttachmentDownloadTaskEngine;
class LocalDataItemEngine;
class ServerPropertyEngine;

// The one way in which the server reads and changes its domain data. Every
// change is announced once on engineEvent, before the operation that made it
// returns; listeners run in the order they connected.
class Engine : public QObject {
    Q_OBJECT

public:
    explicit Engine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~Engine() override = default;

    // Each sub-engine is owned by the engine and alive as long as it is.
    virtual UserEngine *userEngine() = 0;
    virtual UserPictureEngine *userPictureEngine() = 0;
    virtual RoomEngine *roomEngine() = 0;
    virtual UserToRoomRelationEngine *userToRoomRelationEngine() = 0;
    virtual TextMessageEngine *textMessageEngine() = 0;
    virtual AttachmentEngine *attachmentEngine() = 0;
    virtual AttachmentUploadTaskEngine *attachmentUploadTaskEngine() = 0;
    virtual AttachmentDownloadTaskEngine *attachmentDownloadTaskEngine() = 0;
    virtual LocalDataItemEngine *localDataItemEngine() = 0;
    // The held storage's database file, asked anew on every call.
    virtual const QString &databaseFilePathName() = 0;
    virtual ServerPropertyEngine *serverPropertyEngine() = 0;

signals:
    // The event lives only for the call; a listener that needs it later copies it.
    void engineEvent(const EngineEvent &event);
};
