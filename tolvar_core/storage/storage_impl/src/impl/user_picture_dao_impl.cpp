/*
 * Keeps users' pictures in table USER_PICTURE, addressed by user id, and answers cheaper questions
 * about them without loading the image: when one was last modified, how many there are, and a
 * checksum over several users' pictures. Values travel through the shared DaoImplNeeds, and full
 * rows come back through readUserPicture. The table has to exist first, which init sees to.
 */
#include "storage/storage_impl/src/impl/user_picture_dao_impl.h"

#include "persistent_data_entities/user_picture.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"

// Depends on the table's column order, since SELECT * is read by number: the image is number 1,
// the serialized properties number 2.
UserPicture storage_impl::readUserPicture(const QSqlQuery &query)
{
    return UserPicture(query.value(0).toLongLong(), query.value(1).toByteArray(),
                       UserPictureProperties::fromByteArray(query.value(2).toByteArray()), query.value(3).toLongLong(),
                       query.value(4).toLongLong());
}

storage_impl::UserPictureDaoImpl::UserPictureDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::UserPictureDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateUserPictureTable));
}

void storage_impl::UserPictureDaoImpl::insertUserPicture(const UserPicture &userPicture)
{
    m_daoImplNeeds->run("INSERT INTO USER_PICTURE (USER_ID, IMAGE_DATA, PROPERTIES, CREATED_UTC_MILLIS, "
                        "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)",
                        STORAGE_IMPL_SITE, userPicture.userId(), userPicture.imageData(),
                        userPicture.properties().toByteArray(), userPicture.createdUtcMillis(),
                        userPicture.lastModifiedUtcMillis());
}

// The values follow the question marks, so the user id, first in the insert, comes last here. For
// a user without a row the statement changes nothing, and SQL does not count that as an error.
void storage_impl::UserPictureDaoImpl::updateUserPicture(const UserPicture &userPicture)
{
    m_daoImplNeeds->run("UPDATE USER_PICTURE SET IMAGE_DATA = ?, PROPERTIES = ?, CREATED_UTC_MILLIS = ?, "
                        "LAST_MODIFIED_UTC_MILLIS = ? WHERE USER_ID = ?",
                        STORAGE_IMPL_SITE, userPicture.imageData(), userPicture.properties().toByteArray(),
                        userPicture.createdUtcMillis(), userPicture.lastModifiedUtcMillis(), userPicture.userId());
}

void storage_impl::UserPictureDaoImpl::deleteUserPictureByUserId(qint64 userId)
{
    m_daoImplNeeds->run("DELETE FROM USER_PICTURE WHERE USER_ID = ?", STORAGE_IMPL_SITE, userId);
}

UserPicture storage_impl::UserPictureDaoImpl::findUserPictureByUserId(qint64 userId)
{
    return m_daoImplNeeds->readOne<UserPicture>("SELECT * FROM USER_PICTURE WHERE USER_ID = ?", STORAGE_IMPL_SITE,
                                                readUserPicture, userId);
}

// Hashes user ids and modification times, not image bytes: a picture replaced under an unchanged
// time leaves the checksum as it was. Users without a picture add nothing. With pictures for 3 and
// 7, the ids {7, 3} are hashed as 3, its time, 7, its time. With no rows the result is the SHA-1
// of empty input, 20 bytes long, not an empty array.
QByteArray storage_impl::UserPictureDaoImpl::usersPicturesChecksumByUsersIds(const QVector<qint64> &usersIds)
{
    using Row = QPair<qint64, qint64>;
    // The chunks' rows come ascending by user id already (sorted id list,
    // ORDER BY over it), so their concatenation is the whole ordered result.
    const QVector<Row> rows =
        m_daoImplNeeds->inListRead<Row>("SELECT USER_ID, LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE WHERE USER_ID IN (",
                                        usersIds, ") ORDER BY USER_ID ASC", readInt64Pair, STORAGE_IMPL_SITE);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const Row &row : rows) {
        // The fixed byte order gives the same checksum on every machine; changing it or the order
        // of the two values changes all checksums.
        addLittleEndian(&hash, row.first);
        addLittleEndian(&hash, row.second);
    }
    return hash.result();
}

// Gives -1 for a user without a picture. The id is bound beforehand because the last argument of
// this readOne form is that fallback, not a value to bind.
qint64 storage_impl::UserPictureDaoImpl::userPictureLastModifiedUtcMillisByUserId(qint64 userId)
{
    return DaoImplNeeds::readOne<qint64>(
        m_daoImplNeeds->bound("SELECT LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE WHERE USER_ID = ?", userId),
        STORAGE_IMPL_SITE, readInt64, qint64(-1));
}

// COUNT yields one row even for an empty table, then holding 0, so no fallback is passed.
qint64 storage_impl::UserPictureDaoImpl::userPictureCount()
{
    return m_daoImplNeeds->readOne<qint64>("SELECT COUNT (*) FROM USER_PICTURE", STORAGE_IMPL_SITE, readInt64);
}
