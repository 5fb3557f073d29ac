/*
 * Keeps at most one picture per user and makes thumbnails from the pictures on demand. Thumbnails
 * are remembered in memory, and every path that changes a picture drops the user's entry before
 * the change event goes out, so a listener that asks again gets one made from the new data. The
 * other queries go straight to the storage.
 */
#include "engine/impl/user_picture_engine_impl.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/user_engine.h"
#include "storage/storage.h"
#include "storage/user_dao.h"
#include "storage/user_picture_dao.h"

#include <QDateTime>
#include <QDebug>

engine_impl::UserPictureEngineImpl::UserPictureEngineImpl(Storage *storage, Engine *engine, qint64 maxPicturePixels)
    : UserPictureEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
    , m_maxPicturePixels(maxPicturePixels)
{
}

// Inserts or updates depending on whether the user already has a picture. The times inside the
// picture are passed on as the caller set them; setUserPictureData is the way to have them filled
// in.
void engine_impl::UserPictureEngineImpl::setUserPicture(const UserPicture &picture)
{
    m_thumbnails.remove(picture.userId());
    if (m_storage->userDao()->findUserByUserId(picture.userId()).isNull()) {
        qCritical() << userNotFoundText(picture.userId());
        return;
    }
    UserPictureDao *pictures = m_storage->userPictureDao();
    if (pictures->findUserPictureByUserId(picture.userId()).isNull())
        pictures->insertUserPicture(picture);
    else
        pictures->updateUserPicture(picture);
    emit engineEvent(UserPictureChangedEngineEvent(picture.userId()));
}

void engine_impl::UserPictureEngineImpl::setUserPictureData(qint64 userId, const QByteArray &imageData,
                                                            const UserPictureProperties &properties)
{
    m_thumbnails.remove(userId);
    if (m_storage->userDao()->findUserByUserId(userId).isNull()) {
        qCritical() << userNotFoundText(userId);
        return;
    }
    const UserPicture stored = m_storage->userPictureDao()->findUserPictureByUserId(userId);
    // Read once, so a first picture gets equal times. Replacing a picture keeps its creation time:
    // one created at 1000 and replaced at 5000 is passed on with 1000 and 5000, while a first
    // picture at 5000 gets 5000 twice.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    setUserPicture(UserPicture(userId, imageData, properties, stored.isNull() ? now : stored.createdUtcMillis(), now));
}

// Neither the user nor a picture is looked up first, and the event goes out either way, so it does
// not prove that there was a picture.
void engine_impl::UserPictureEngineImpl::deleteUserPictureByUserId(qint64 userId)
{
    m_thumbnails.remove(userId);
    m_storage->userPictureDao()->deleteUserPictureByUserId(userId);
    emit engineEvent(UserPictureDeletedEngineEvent(userId));
}

UserPicture engine_impl::UserPictureEngineImpl::findUserPictureByUserId(qint64 userId)
{
    return m_storage->userPictureDao()->findUserPictureByUserId(userId);
}

QByteArray engine_impl::UserPictureEngineImpl::userThumbnailByUserId(qint64 userId)
{
    // Tested by iterator, not by an empty value, because an empty array is a valid remembered
    // answer.
    const auto cached = m_thumbnails.constFind(userId);
    if (cached != m_thumbnails.constEnd())
        return cached.value();
    // Not remembered: a user made later with a picture gets a thumbnail at once.
    if (m_engine->userEngine()->findUserByUserId(userId).isNull())
        return QByteArray();
    const UserPicture picture = findUserPictureByUserId(userId);
    const QByteArray thumbnail =
        picture.isNull() ? QByteArray() : makeUserThumbnail(picture.imageData(), m_maxPicturePixels);
    // Remembered even when empty, so a missing or unusable picture is not read and processed again
    // on each call. The next change of the picture through this engine drops the entry.
    m_thumbnails.insert(userId, thumbnail);
    return thumbnail;
}

QByteArray engine_impl::UserPictureEngineImpl::usersPicturesChecksumByUsersIds(const QVector<qint64> &userIds)
{
    return m_storage->userPictureDao()->usersPicturesChecksumByUsersIds(userIds);
}

qint64 engine_impl::UserPictureEngineImpl::userPictureLastModifiedUtcMillisByUserId(qint64 userId)
{
    return m_storage->userPictureDao()->userPictureLastModifiedUtcMillisByUserId(userId);
}

qint64 engine_impl::UserPictureEngineImpl::userPictureCount()
{
    return m_storage->userPictureDao()->userPictureCount();
}
