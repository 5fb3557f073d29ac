/*
 * Builds a schema-9 SQLite database from the schema-8 one in the storage folder. The new tables
 * are created and filled in one transaction on a temporary file, which gets its final name only
 * after the commit. Each table's method hands copyTable a SELECT, an INSERT and a function that
 * binds one row, and two columns of packed data, profile fields and message metadata, are taken
 * apart by parsers of their own. SQL and file failures are thrown as QSqlError and end the whole
 * run, while unreadable packed data is only logged and left out.
 */
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"

#include "persistent_data_entities/attachment_properties.h"
#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/local_data_item_data_type.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_priority.h"
#include "persistent_data_entities/text_message_read_timestamps.h"
#include "persistent_data_entities/user_picture_properties.h"
#include "persistent_data_entities/user_to_room_relation_properties.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/byte_array_reader.h"
#include "vudov_core/file_util.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace {

// The start and end lines of one table's copy.
class LogTableCvt {
public:
    explicit LogTableCvt(const QString &tableName)
        : m_tableName(tableName)
    {
        qDebug("    Converting %s table...", qPrintable(m_tableName));
        m_timer.start();
    }
    // Called by hand and not from a destructor, so a copy that ends in an exception logs no "Done"
    // line.
    void end() const { qDebug("    Done converting %s table. (%lld ms)", qPrintable(m_tableName), m_timer.elapsed()); }

private:
    QString m_tableName;
    QElapsedTimer m_timer;
};

// Profile field types of schema 8: the user property keys Title to
// PostalAddresses.
enum ProfileFieldType : qint16 {
    // The numbers are stored in schema-8 data and also serve as array indexes, so the order is
    // fixed: Title is 1, DateOfBirth 6, JobDescription 9, PhoneNumbers 10 and PostalAddresses 13.
    // The parser relies on the list types being the last four.
    Title = 1,
    FirstName,
    MiddleName,
    LastName,
    Nickname,
    DateOfBirth,
    JobTitle,
    JobDepartment,
    JobDescription,
    PhoneNumbers,
    EmailAddresses,
    SocialProfileUrls,
    PostalAddresses,
};

// Keys in the packed METADATA column, 1 to 6. The parser takes the first and last entry as the
// bounds of what it accepts.
enum MetadataKey : qint8 {
    MessageTypeKey = 1,
    DateTimeDurationKey,
    IssueStatusKey,
    IssueTypeKey,
    IssueAssigneeKey,
    PropertiesKey,
};

// Keys of the list nested under PropertiesKey. They are read as 16-bit values, unlike the 8-bit
// keys of the outer list.
enum MetadataPropertyKey : qint16 {
    LastEditedKey = 1,
    ReadTimestampsKey,
    IgnoredKey,
};

// Stands for "no date" where a Julian day number is expected.
constexpr qint64 NoDateOfBirth = -1;
// Both bounds belong to the range. A content type within it keeps its number as the schema-9
// markup type.
constexpr int FirstMarkupFromV8 = TextMarkupType::TextHtml;
constexpr int LastMarkupFromV8 = TextMarkupType::TextCode;

// Gives a file failure the type of an SQL failure, so that one catch block handles and logs both.
// The path goes in as the database text, which QSqlError::text() joins to the message.
QSqlError fileError(const QString &text, const QString &path)
{
    return QSqlError(text, path, QSqlError::ConnectionError);
}

// The schema-8 CONTENT column up to its first zero byte; NULL stays a null text.
QString contentText(const QVariant &content)
{
    if (content.isNull())
        return QString();
    QByteArray bytes = content.toByteArray();
    // The cut is made on the bytes before decoding: "ab", a zero byte and "cd" give "ab". With no
    // zero byte indexOf returns -1 and the whole content is kept.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void removeFileAndJournal(const QString &path)
{
    QFile::remove(path);
    // SQLite would take a leftover journal of this name for that of the new file and try to roll
    // it back into it. A file that does not exist is no problem, as the results of both removals
    // are ignored.
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

// Returns true also when there is nothing to convert, so false means that a conversion was tried
// and failed. The schema-8 file is only read and stays in place in both cases, which lets a failed
// conversion be tried again at the next start.
bool V8ToV9DatabaseConvertor::tryToConvertIfNotExists(const QString &storageDirectory)
{
    const QDir dir(storageDirectory);
    if (!dir.exists())
        return true;
    const QString v8Path = dir.filePath(QLatin1String(V8FileName));
    if (!QFileInfo::exists(v8Path))
        return true;
    const QString v9Path = dir.filePath(QLatin1String(V9FileName));
    // Since the old file stays after a conversion, this check is what keeps later starts from
    // converting again.
    if (QFileInfo::exists(v9Path))
        return true;
    const QString convertingPath = dir.filePath(QLatin1String(ConvertingFileName));

    qDebug("Start converting database from v8 to v9...");
    QElapsedTimer timer;
    timer.start();
    try {
        // What an interrupted run left behind is half a file.
        removeFileAndJournal(convertingPath);
        // Password hashes and server secrets: owner only, before SQLite
        // creates the file (its journal takes the file's mode).
        if (!FileUtil::makePrivateFile(convertingPath))
            throw fileError(QStringLiteral("Cannot create file"), convertingPath);

        // The file paths serve as connection names, which keeps the two connections apart and
        // leaves Qt's default connection alone.
        m_v8Database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), v8Path);
        m_v8Database.setDatabaseName(v8Path);
        if (!m_v8Database.open())
            throw m_v8Database.lastError();
        // The file exists by now but is empty, which SQLite accepts as a new database.
        m_v9Database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), convertingPath);
        m_v9Database.setDatabaseName(convertingPath);
        if (!m_v9Database.open())
            throw m_v9Database.lastError();

        execOrThrow(QStringLiteral("PRAGMA foreign_keys = ON"));
        // One transaction covers the tables and all rows. Without it SQLite would commit each
        // insert separately, which is far slower.
        execOrThrow(QStringLiteral("BEGIN TRANSACTION"));
        createTables();
        convertTables();
        execOrThrow(QStringLiteral("COMMIT"));
        // Closed before the rename, so that no connection still holds the file under its old name.
        // If the rename fails, the handler below calls this again, which does no harm.
        closeDatabases();
        // Only a complete file carries the name the storage opens.
        if (!QFile::rename(convertingPath, v9Path))
            throw fileError(QStringLiteral("Cannot rename the converted file to ") + v9Path, convertingPath);
    } catch (const QSqlError &error) {
        qCritical() << "Database conversion failed:" << error.text();
        // Closing first makes SQLite roll back an unfinished transaction and let go of the files
        // that are deleted next.
        closeDatabases();
        removeFileAndJournal(convertingPath);
        return false;
    } catch (...) {
        // Catches what is not a QSqlError, such as a failed allocation, so that the caller gets
        // false here too and the temporary file does not stay behind.
        qCritical() << "Database conversion failed:"
                    << "unspecified error";
        closeDatabases();
        removeFileAndJournal(convertingPath);
        return false;
    }
    qDebug("Done converting database. (%lld ms)", timer.elapsed());
    return true;
}

// Works in any state: with both connections open, with only the first one added, or with none
// left. Queries on the connections must be gone by then; those in copyTable and execOrThrow are
// locals that end with their method, also when it throws.
void V8ToV9DatabaseConvertor::closeDatabases()
{
    for (QSqlDatabase *database : {&m_v8Database, &m_v9Database}) {
        // Read before the handle is reset, since an empty QSqlDatabase no longer knows its name.
        // The reset itself has to come before removeDatabase, which warns about a connection that
        // is still in use.
        const QString connectionName = database->connectionName();
        database->close();
        *database = QSqlDatabase();
        // A handle that was never opened, or was closed by an earlier call, has no name and
        // nothing to remove.
        if (!connectionName.isEmpty())
            QSqlDatabase::removeDatabase(connectionName);
    }
}

// Runs a statement without parameters on the new database; the old one is reached only through the
// SELECT in copyTable.
void V8ToV9DatabaseConvertor::execOrThrow(const QString &statement)
{
    QSqlQuery query(m_v9Database);
    if (!query.exec(statement))
        throw query.lastError();
}

void V8ToV9DatabaseConvertor::createTables()
{
    qDebug("  Creating tables...");
    QElapsedTimer timer;
    timer.start();
    // The statements are the storage's own, so the INSERT column lists below have to match the
    // tables defined there.
    for (const char *statement : storage_impl::CreateTableStatementsInOrder)
        execOrThrow(QString::fromLatin1(statement));
    qDebug("  Done creating tables. (%lld ms)", timer.elapsed());
}

void V8ToV9DatabaseConvertor::convertTables()
{
    qDebug("  Converting tables...");
    QElapsedTimer timer;
    timer.start();
    // The order matters because foreign keys are enforced on the new database: a row that others
    // refer to has to be there first. So rooms and users come before relations, pictures and
    // messages, messages before attachments, and attachments before their tasks.
    convertIdCounterTable();
    convertRoomTable();
    convertUserTable();
    convertUserToRoomRelationTable();
    convertUserPictureTable();
    convertTextMessageTable();
    convertAttachmentTable();
    convertAttachmentDownloadTaskTable();
    convertAttachmentUploadTaskTable();
    convertLocalDataItemTable();
    convertServerPropertyTable();
    qDebug("  Done converting tables. (%lld ms)", timer.elapsed());
}

// Copies one table row by row. bindRow gets the current source row and the prepared insert, with
// positions counted from 0 on both sides, and returns false to leave the row out. The same insert
// is used for every row, so a binder that accepts a row has to bind all its placeholders.
void V8ToV9DatabaseConvertor::copyTable(const QString &table, const QString &select, const QString &insert,
                                        const RowBinder &bindRow)
{
    const LogTableCvt log(table);
    QSqlQuery selectQuery(m_v8Database);
    // Lets Qt drop the rows already passed instead of caching them, which keeps memory use low on
    // a large message table. The rows can then be read only once and in order.
    selectQuery.setForwardOnly(true);
    if (!selectQuery.exec(select))
        throw selectQuery.lastError();
    QSqlQuery insertQuery(m_v9Database);
    if (!insertQuery.prepare(insert))
        throw insertQuery.lastError();
    selectQuery.next();
    // next() returns false both at the end of the rows and on a read error, and only lastError
    // tells which. Without this check, here and in the loop, a read error would look like the end,
    // and a cut-off table would be committed.
    if (selectQuery.lastError().isValid())
        throw selectQuery.lastError();
    // An empty table has no valid first row, so nothing is inserted and the copy still counts as
    // done.
    while (selectQuery.isValid()) {
        // A false from the binder short-circuits the condition, so the insert does not run for
        // that row.
        if (bindRow(selectQuery, &insertQuery) && !insertQuery.exec())
            throw insertQuery.lastError();
        selectQuery.next();
        if (selectQuery.lastError().isValid())
            throw selectQuery.lastError();
    }
    log.end();
}

namespace {

// Binds the first `count` selected values unchanged (type and NULL kept) to
// the first INSERT positions.
void bindCopied(const QSqlQuery &select, QSqlQuery *insert, int count)
{
    // Source position i goes to insert position i, so the SELECT and the INSERT have to begin with
    // the same columns in the same order, for at least count columns.
    for (int i = 0; i < count; ++i)
        insert->bindValue(i, select.value(i));
}

} // namespace

void V8ToV9DatabaseConvertor::convertIdCounterTable()
{
    copyTable(QStringLiteral("ID_COUNTER"), QStringLiteral("SELECT ENTITY_TYPE, NEXT_ENTITY_ID FROM ID_COUNTER"),
              QStringLiteral("INSERT INTO ID_COUNTER (ENTITY_TYPE, NEXT_ENTITY_ID) VALUES (?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  bindCopied(select, insert, 2);
                  return true;
              });
}

void V8ToV9DatabaseConvertor::convertRoomTable()
{
    copyTable(QStringLiteral("ROOM"),
              QStringLiteral("SELECT ROOM_ID, ROOM_TYPE, ROOM_NAME, LAST_MODIFIED_UTC_MILLIS FROM ROOM"),
              QStringLiteral("INSERT INTO ROOM (ROOM_ID, ROOM_TYPE, ROOM_NAME, PROPERTIES, CREATED_UTC_MILLIS, "
                             "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  bindCopied(select, insert, 3);
                  insert->bindValue(3, QByteArray());
                  // The SELECT has no creation time to offer, so the last-modified time fills both
                  // columns. The user, picture and attachment copies do the same.
                  insert->bindValue(4, select.value(3));
                  insert->bindValue(5, select.value(3));
                  return true;
              });
}

void V8ToV9DatabaseConvertor::convertUserTable()
{
    copyTable(
        QStringLiteral("USER"),
        QStringLiteral("SELECT USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, USER_ROLES, PROFILE_FIELDS, "
                       "LAST_MODIFIED_UTC_MILLIS FROM USER"),
        QStringLiteral("INSERT INTO USER (USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, "
                       "PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        [](const QSqlQuery &select, QSqlQuery *insert) {
            // The hash goes over as it is (the legacy form still
            // verifies and is upgraded at the next login).
            bindCopied(select, insert, 4);
            // Only the lowest bit of USER_ROLES makes an administrator: 1 and 3 give 1, while 2
            // gives 0. A NULL reads as 0 and gives no admin rights.
            insert->bindValue(4, (select.value(4).toLongLong() & 1) != 0 ? 1 : 0);
            // Unpacked and packed again in the schema-9 form. Fields that cannot be read are left
            // unset, and the user is still copied.
            insert->bindValue(5, userPropsFromSerializedProfileFields(select.value(5).toByteArray()).toByteArray());
            insert->bindValue(6, select.value(6));
            insert->bindValue(7, select.value(6));
            return true;
        });
}

void V8ToV9DatabaseConvertor::convertUserToRoomRelationTable()
{
    copyTable(QStringLiteral("USER_TO_ROOM_RELATION"),
              QStringLiteral("SELECT USER_ID, ROOM_ID, STATE FROM USER_TO_ROOM_RELATION"),
              QStringLiteral("INSERT INTO USER_TO_ROOM_RELATION (USER_ID, ROOM_ID, PROPERTIES) VALUES (?, ?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  bindCopied(select, insert, 2);
                  // One number holds four flags. A state of 5 is 1 + 4, so the user is a moderator
                  // and the room is pinned, but neither archived nor muted. Bits above 8 are
                  // ignored, and NULL reads as no flags.
                  const int state = select.value(2).toInt();
                  UserToRoomRelationProperties properties;
                  properties.setIsModerator((state & 1) != 0);
                  properties.setIsArchived((state & 2) != 0);
                  properties.setIsPinned((state & 4) != 0);
                  properties.setIsNotificationsMuted((state & 8) != 0);
                  insert->bindValue(2, properties.toByteArray());
                  return true;
              });
}

void V8ToV9DatabaseConvertor::convertUserPictureTable()
{
    copyTable(QStringLiteral("USER_PICTURE"),
              QStringLiteral("SELECT USER_ID, USER_PICTURE_DATA, LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE"),
              QStringLiteral("INSERT INTO USER_PICTURE (USER_ID, IMAGE_DATA, PROPERTIES, CREATED_UTC_MILLIS, "
                             "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  bindCopied(select, insert, 2);
                  // The SELECT has no column for these, so each picture gets default properties.
                  insert->bindValue(2, UserPictureProperties().toByteArray());
                  insert->bindValue(3, select.value(2));
                  insert->bindValue(4, select.value(2));
                  return true;
              });
}

void V8ToV9DatabaseConvertor::convertTextMessageTable()
{
    copyTable(QStringLiteral("TEXT_MESSAGE"),
              QStringLiteral("SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, CONTENT_TYPE, CONTENT, "
                             "PRIORITY, METADATA, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE"),
              QStringLiteral("INSERT INTO TEXT_MESSAGE (TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, "
                             "TEXT_MESSAGE_TYPE, TEXT_MARKUP_TYPE, TEXT_MESSAGE_TEXT, PROPERTIES, CREATED_UTC_MILLIS, "
                             "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  // After the four ids the positions no longer match: CONTENT_TYPE moves from 4 to
                  // 5 and CONTENT from 5 to 6, PRIORITY goes into the properties, and the message
                  // type for position 4 comes out of METADATA.
                  bindCopied(select, insert, 4);
                  TextMessageProperties properties;
                  properties.setPriority(TextMessagePriority::fromInt(select.value(6).toInt()));
                  // Stays Regular when the metadata names no type or cannot be read.
                  TextMessageType type = TextMessageType::Regular;
                  // Has to run before the type and the properties are bound, as it fills in both.
                  processSerializedTextMessageMetadata(select.value(7).toByteArray(), &type, &properties);
                  const int contentType = select.value(4).toInt();
                  const bool isKnownMarkup = contentType >= FirstMarkupFromV8 && contentType <= LastMarkupFromV8;
                  insert->bindValue(4, int(type.value()));
                  // A content type outside the known range becomes plain text, and the text itself
                  // is kept as it is.
                  insert->bindValue(5, isKnownMarkup ? contentType : int(TextMarkupType::TextPlain));
                  insert->bindValue(6, contentText(select.value(5)));
                  insert->bindValue(7, properties.toByteArray());
                  insert->bindValue(8, select.value(8));
                  insert->bindValue(9, select.value(9));
                  return true;
              });
}

void V8ToV9DatabaseConvertor::convertAttachmentTable()
{
    copyTable(QStringLiteral("ATTACHMENT"),
              QStringLiteral("SELECT ATTACHMENT_ID, TEXT_MESSAGE_ID, ROOM_ID, ATTACHMENT_STATE, FILE_NAME, FILE_SIZE, "
                             "FILE_CHECKSUM, FILE_METADATA, HAS_THUMBNAIL, LAST_MODIFIED_UTC_MILLIS FROM ATTACHMENT"),
              QStringLiteral("INSERT INTO ATTACHMENT (ATTACHMENT_ID, TEXT_MESSAGE_ID, ROOM_ID, ATTACHMENT_STATE, "
                             "FILE_NAME, FILE_SIZE, FILE_CHECKSUM, PROPERTIES, CREATED_UTC_MILLIS, "
                             "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  // FILE_METADATA (position 7) has no schema-9 place.
                  bindCopied(select, insert, 7);
                  AttachmentProperties properties;
                  // The thumbnail flag has no column of its own in the new table and moves into
                  // the packed properties; any value other than 0 counts as set.
                  properties.setHasThumbnail(select.value(8).toInt() != 0);
                  insert->bindValue(7, properties.toByteArray());
                  insert->bindValue(8, select.value(9));
                  insert->bindValue(9, select.value(9));
                  return true;
              });
}

namespace {

// Both task tables have the same columns in both schemas.
QString taskSelect(const char *table)
{
    // A table name cannot be a bound parameter, so it is joined into the statement. The callers
    // pass only literals.
    return QStringLiteral("SELECT ATTACHMENT_ID, FILE_PATH_NAME, STATE FROM ") + QLatin1String(table);
}

QString taskInsert(const char *table)
{
    return QStringLiteral("INSERT INTO ") + QLatin1String(table)
           + QStringLiteral(" (ATTACHMENT_ID, FILE_PATH_NAME, STATE) VALUES (?, ?, ?)");
}

// Has the form copyTable expects of a row binder, so the two task tables can pass it directly; the
// local data items call it for the rows they keep.
bool bindThreeCopied(const QSqlQuery &select, QSqlQuery *insert)
{
    bindCopied(select, insert, 3);
    return true;
}

} // namespace

void V8ToV9DatabaseConvertor::convertAttachmentDownloadTaskTable()
{
    copyTable(QStringLiteral("ATTACHMENT_DOWNLOAD_TASK"), taskSelect("ATTACHMENT_DOWNLOAD_TASK"),
              taskInsert("ATTACHMENT_DOWNLOAD_TASK"), &bindThreeCopied);
}

void V8ToV9DatabaseConvertor::convertAttachmentUploadTaskTable()
{
    copyTable(QStringLiteral("ATTACHMENT_UPLOAD_TASK"), taskSelect("ATTACHMENT_UPLOAD_TASK"),
              taskInsert("ATTACHMENT_UPLOAD_TASK"), &bindThreeCopied);
}

void V8ToV9DatabaseConvertor::convertLocalDataItemTable()
{
    copyTable(QStringLiteral("LOCAL_DATA_ITEM"),
              QStringLiteral("SELECT LOCAL_DATA_ITEM_ID, DATA_TYPE, DATA FROM LOCAL_DATA_ITEM"),
              QStringLiteral("INSERT INTO LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID, DATA_TYPE, DATA) VALUES (?, ?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  // A storage cache snapshot is only a cache, and its schema-8
                  // form is not the schema-9 one: the new storage starts cold.
                  if (select.value(1).toInt() == LocalDataItemDataType::StorageCache)
                      return false;
                  // Items of the other types are copied byte for byte.
                  return bindThreeCopied(select, insert);
              });
}

void V8ToV9DatabaseConvertor::convertServerPropertyTable()
{
    copyTable(QStringLiteral("SERVER_PROPERTY"), QStringLiteral("SELECT TYPE, DATA FROM SERVER_PROPERTY"),
              QStringLiteral("INSERT INTO SERVER_PROPERTY (TYPE, DATA) VALUES (?, ?)"),
              [](const QSqlQuery &select, QSqlQuery *insert) {
                  // Both columns go over as they are; DATA is not unpacked.
                  bindCopied(select, insert, 2);
                  return true;
              });
}

// The input is a list of byte arrays, each of which is itself a list with the type at 0 and the
// value at 1. If the outer list is unreadable, the result is empty properties; a bad field inside
// it costs only that field.
UserProperties V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(const QByteArray &serializedProfileFields)
{
    ArgList fields;
    if (!ArgList::fromByteArray(serializedProfileFields, &fields)) {
        qWarning() << "Invalid serialized profile fields data";
        return UserProperties();
    }
    // Texts by type (Title to JobDescription), lists by type (PhoneNumbers to
    // PostalAddresses).
    QString texts[JobDescription + 1];
    // Both arrays are indexed by the type number itself, which leaves some slots unused: texts has
    // 10 with 1 to 9 in reach, and lists has 14, of which 10 to 13 are filled.
    QStringList lists[PostalAddresses + 1];
    qint64 dateOfBirth = NoDateOfBirth;
    for (int index = 0; index < fields.count(); ++index) {
        QByteArray serializedField;
        if (!fields.getByteArray(index, &serializedField)) {
            qWarning() << "Serialized profile field at" << index << "has incorrect type";
            continue;
        }
        ArgList field;
        if (!ArgList::fromByteArray(serializedField, &field)) {
            qWarning() << "Failed to deserialize profile field at" << index;
            continue;
        }
        qint16 type = 0;
        // Besides rejecting unknown types, the range check keeps the array indexes below within
        // bounds.
        if (!field.getInt16(0, &type) || type < Title || type > PostalAddresses) {
            qWarning() << "Invalid type of profile field at" << index;
            continue;
        }
        bool isRead = false;
        // The date is tested first because its number, 6, lies among the text types. Of the rest,
        // type 11 is at least PhoneNumbers and is read into lists[11], while type 7 is read into
        // texts[7].
        if (type == DateOfBirth)
            isRead = field.getInt64(1, &dateOfBirth);
        else if (type >= PhoneNumbers)
            isRead = field.getStringList(1, &lists[type]);
        else
            isRead = field.getString(1, &texts[type]);
        // A value of the wrong kind is logged, and the loop goes on with the next field.
        if (!isRead)
            qWarning() << "Invalid value of profile field at" << index;
    }

    // Types that did not occur are still at their empty start values and are set as such.
    UserProperties properties;
    properties.setTitle(texts[Title]);
    properties.setFirstName(texts[FirstName]);
    properties.setMiddleName(texts[MiddleName]);
    properties.setLastName(texts[LastName]);
    properties.setNickname(texts[Nickname]);
    // Outside the days QDate accepts, fromJulianDay gives the null date.
    properties.setDateOfBirth(dateOfBirth == NoDateOfBirth ? QDate() : QDate::fromJulianDay(dateOfBirth));
    properties.setJobTitle(texts[JobTitle]);
    properties.setJobDepartment(texts[JobDepartment]);
    properties.setJobDescription(texts[JobDescription]);
    properties.setPhoneNumbers(lists[PhoneNumbers]);
    // The new properties hold a single address, so only the first of the list survives: two
    // addresses "a" and "b" give "a". An empty list gives an empty string.
    properties.setEmailAddress(lists[EmailAddresses].value(0));
    properties.setSocialProfileUrls(lists[SocialProfileUrls]);
    properties.setPostalAddresses(lists[PostalAddresses]);
    return properties;
}

// Reads a flat list in which keys and values alternate. The results go to the two output objects,
// and only for entries that could be read, so the defaults set by the caller stand for the rest.
void V8ToV9DatabaseConvertor::processSerializedTextMessageMetadata(const QByteArray &serializedMetadata,
                                                                   TextMessageType *textMessageType,
                                                                   TextMessageProperties *textMessageProperties)
{
    ArgList metadata;
    if (!ArgList::fromByteArray(serializedMetadata, &metadata)) {
        qWarning() << "Incorrect serialized message metadata data";
        return;
    }
    // i is the position of the value and i - 1 that of its key. A list of four has keys at 0 and 2
    // and values at 1 and 3; at i = 5 the test 4 < 4 ends the loop.
    for (int i = 1; i - 1 < metadata.count(); i += 2) {
        qint8 key = 0;
        // A bad key is skipped together with its value, since the loop still moves on by two and
        // stays in step with the pairs.
        if (!metadata.getInt8(i - 1, &key) || key < MessageTypeKey || key > PropertiesKey) {
            qWarning() << "Incorrect metadata type at" << (i - 1);
            continue;
        }
        bool isRead = false;
        switch (key) {
        case MessageTypeKey: {
            qint16 value = 0;
            isRead = metadata.getInt16(i, &value);
            if (isRead)
                *textMessageType = TextMessageType::fromInt(value);
            break;
        }
        case DateTimeDurationKey: {
            QByteArray value;
            isRead = metadata.getByteArray(i, &value);
            // An unread value gives a null duration, and a null duration is not stored.
            const DateTimeDuration duration = isRead ? DateTimeDuration::fromByteArray(value) : DateTimeDuration();
            if (!duration.isNull())
                textMessageProperties->setDateTimeDuration(duration);
            break;
        }
        // The two keys share a case because both values are 8-bit numbers; the key then decides
        // which property is set.
        case IssueStatusKey:
        case IssueTypeKey: {
            qint8 value = 0;
            isRead = metadata.getInt8(i, &value);
            if (isRead && key == IssueStatusKey)
                textMessageProperties->setIssueStatus(IssueStatus::fromInt(value));
            else if (isRead)
                textMessageProperties->setIssueType(IssueType::fromInt(value));
            break;
        }
        case IssueAssigneeKey: {
            qint64 value = 0;
            isRead = metadata.getInt64(i, &value);
            // The old form has one assignee and the new one a list, so the id becomes a list of
            // one.
            if (isRead)
                textMessageProperties->setIssueAssignees({value});
            break;
        }
        // After the range check only PropertiesKey can get here. Its value is another packed list.
        default: {
            QByteArray value;
            isRead = metadata.getByteArray(i, &value);
            if (isRead)
                processSerializedTextMessageMetadataProperties(value, textMessageProperties);
            break;
        }
        }
        if (!isRead)
            qWarning() << "Incorrect metadata value type at" << i;
    }
}

// Reads the nested list, again keys and values in turn, but here each value is a byte array whose
// content depends on its key.
void V8ToV9DatabaseConvertor::processSerializedTextMessageMetadataProperties(
    const QByteArray &serializedProperties, TextMessageProperties *textMessageProperties)
{
    ArgList list;
    if (!ArgList::fromByteArray(serializedProperties, &list)) {
        qWarning() << "Incorrect metadata properties data";
        return;
    }
    // i is the position of the key this time, with the value at i + 1.
    for (int i = 0; i < list.count(); i += 2) {
        qint16 key = 0;
        if (!list.getInt16(i, &key) || key < LastEditedKey || key > IgnoredKey) {
            qWarning() << "Incorrect property key type at" << i;
            continue;
        }
        // Fetched before the key is looked at, because all three keys have a value of this type.
        QByteArray value;
        if (!list.getByteArray(i + 1, &value)) {
            qWarning() << "Incorrect property data type at" << i;
            continue;
        }
        // IgnoredKey matches neither branch below: its value is dropped without a warning, unlike
        // that of an unknown key.
        if (key == LastEditedKey) {
            // The byte array holds the time as a packed 64-bit number. If it cannot be read, the
            // message keeps no last-edited time.
            ByteArrayReader reader(&value);
            qint64 lastEditedUtcMillis = 0;
            if (reader.tryReadInt64(&lastEditedUtcMillis))
                textMessageProperties->setLastEditedUtcMillis(lastEditedUtcMillis);
            else
                qWarning() << "Failed to read last edited timestamp";
        } else if (key == ReadTimestampsKey) {
            const TextMessageReadTimestamps timestamps = TextMessageReadTimestamps::fromByteArray(value);
            // An empty set is not stored, so the property stays unset.
            if (!timestamps.isEmpty())
                textMessageProperties->setTextMessageReadTimestamps(timestamps);
        }
    }
}
