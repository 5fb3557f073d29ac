#pragma once

#include <QHash>

#include "engine/engine_event.h"
#include "engine/user_picture_engine.h"
#include "engine/user_thumbnail.h"

class Engine;
class Storage;

namespace engine_impl {

class UserPictureEngineImpl : public UserPictureEngine {
    Q_OBJECT

public:
    // The engine is the parent; neither it nor the storage is owned. Tests
    // lower the pixel limit of the thumbnails' sources.
    UserPictureEngineImpl(Storage *storage, Engine *engine, qint64 maxPicturePixels = DefaultMaxUserPicturePixels);

    void setUserPicture(const UserPicture &picture) override;
    void setUserPictureData(qint64 userId, const QByteArray &imageData,
                            const UserPictureProperties &properties) override;
    void deleteUserPictureByUserId(qint64 userId) override;
    UserPicture findUserPictureByUserId(qint64 userId) override;
    QByteArray userThumbnailByUserId(qint64 userId) override;
    QByteArray usersPicturesChecksumByUsersIds(const QVector<qint64> &userIds) override;
    qint64 userPictureLastModifiedUtcMillisByUserId(qint64 userId) override;
    qint64 userPictureCount() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
    qint64 m_maxPicturePixels;
    // An empty entry: the user has no usable picture.
    QHash<qint64, QByteArray> m_thumbnails;
};

} // namespace engine_impl
