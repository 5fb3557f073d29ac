#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/user_picture.h"
#include "persistent_data_entities/user_picture_properties.h"

// One picture per user, and a small JPEG thumbnail of it made once and kept
// in memory until the next write for that user.
class UserPictureEngine : public QObject {
public:
    explicit UserPictureEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~UserPictureEngine() override = default;

    // Stored with the times the caller put in it; refused when the user is missing.
    virtual void setUserPicture(const UserPicture &picture) = 0;
    // Keeps the stored creation time and stamps last-modified now.
    virtual void setUserPictureData(qint64 userId, const QByteArray &imageData,
                                    const UserPictureProperties &properties) = 0;
    // Announced also when there was no picture.
    virtual void deleteUserPictureByUserId(qint64 userId) = 0;
    virtual UserPicture findUserPictureByUserId(qint64 userId) = 0;
    // Empty when the user has no usable picture, or no user has the id.
    virtual QByteArray userThumbnailByUserId(qint64 userId) = 0;
    virtual QByteArray usersPicturesChecksumByUsersIds(const QVector<qint64> &userIds) = 0;
    // -1 when the user has no picture.
    virtual qint64 userPictureLastModifiedUtcMillisByUserId(qint64 userId) = 0;
    virtual qint64 userPictureCount() = 0;
};
