#pragma once

#include <QObject>
#include <QString>

class UserDao;
class UserPictureDao;
class RoomDao;
class UserToRoomRelationDao;
class TextMessageDao;
class AttachmentDao;
class AttachmentUploadTaskDao;
class AttachmentDownloadTaskDao;
class LocalDataItemDao;
class ServerPropertyDao;

// The only way to the database: hands out the DAOs, which it owns. Every call
// of a getter returns the same object for the lifetime of the storage.
class Storage : public QObject {
public:
    explicit Storage(QObject *parent)
        : QObject(parent)
    {
    }

    virtual UserDao *userDao() = 0;
    virtual UserPictureDao *userPictureDao() = 0;
    virtual RoomDao *roomDao() = 0;
    virtual UserToRoomRelationDao *userToRoomRelationDao() = 0;
    virtual TextMessageDao *textMessageDao() = 0;
    virtual AttachmentDao *attachmentDao() = 0;
    virtual AttachmentUploadTaskDao *attachmentUploadTaskDao() = 0;
    virtual AttachmentDownloadTaskDao *attachmentDownloadTaskDao() = 0;
    virtual LocalDataItemDao *localDataItemDao() = 0;
    virtual ServerPropertyDao *serverPropertyDao() = 0;
    // The path given to init; empty before it.
    virtual const QString &databaseFilePathName() = 0;
};
