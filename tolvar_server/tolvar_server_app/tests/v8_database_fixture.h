/*
 * Creates a SQLite file with schema-8 tables and fills it with the rows a test hands over. The
 * V8Database constructor opens a connection named after the path, creates each table that is not
 * left out, and only then begins the transaction for the insert() calls. Every statement finds the
 * connection by that name; a failed one is logged and clears a flag, so isOk() tells most after
 * commit(). profileField() and profileFields() pack values into nested byte arrays for a blob
 * column.
 */
#pragma once

// Builds schema-8 database files as the previous server version left them:
// the tables and columns that the conversion reads, nothing more.
#include "vudov_core/arg_list.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtDebug>

namespace v8_fixture {

// The name stands apart from the SQL because the constructor matches it against the left-out list;
// it must be spelled as in the CREATE text.
struct V8Table {
    const char *name;
    const char *create;
};

// insert() names no columns, so the column order here is the order its values must have.
constexpr V8Table V8Tables[] = {
    {"ID_COUNTER", "CREATE TABLE ID_COUNTER (ENTITY_TYPE INTEGER PRIMARY KEY, NEXT_ENTITY_ID INTEGER)"},
    {"ROOM", "CREATE TABLE ROOM (ROOM_ID INTEGER PRIMARY KEY, ROOM_TYPE INTEGER NOT NULL, ROOM_NAME TEXT, "
             "LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL)"},
    {"USER", "CREATE TABLE USER (USER_ID INTEGER PRIMARY KEY, USER_NAME TEXT UNIQUE NOT NULL, PASSWORD_HASH TEXT, "
             "ACCOUNT_STATUS INTEGER, USER_ROLES INTEGER, PROFILE_FIELDS BLOB, LAST_MODIFIED_UTC_MILLIS INTEGER)"},
    {"USER_TO_ROOM_RELATION", "CREATE TABLE USER_TO_ROOM_RELATION (USER_ID INTEGER NOT NULL, ROOM_ID INTEGER NOT "
                              "NULL, STATE INTEGER, PRIMARY KEY (USER_ID, ROOM_ID))"},
    {"USER_PICTURE", "CREATE TABLE USER_PICTURE (USER_ID INTEGER PRIMARY KEY, USER_PICTURE_DATA BLOB, "
                     "LAST_MODIFIED_UTC_MILLIS INTEGER)"},
    {"TEXT_MESSAGE", "CREATE TABLE TEXT_MESSAGE (TEXT_MESSAGE_ID INTEGER PRIMARY KEY, USER_ID INTEGER, ROOM_ID "
                     "INTEGER, PARENT_TEXT_MESSAGE_ID INTEGER, CONTENT_TYPE INTEGER, CONTENT BLOB, PRIORITY INTEGER, "
                     "METADATA BLOB, CREATED_UTC_MILLIS INTEGER, LAST_MODIFIED_UTC_MILLIS INTEGER)"},
    {"ATTACHMENT", "CREATE TABLE ATTACHMENT (ATTACHMENT_ID INTEGER PRIMARY KEY, TEXT_MESSAGE_ID INTEGER, ROOM_ID "
                   "INTEGER, ATTACHMENT_STATE INTEGER, FILE_NAME TEXT, FILE_SIZE INTEGER, FILE_CHECKSUM BLOB, "
                   "FILE_METADATA BLOB, HAS_THUMBNAIL INTEGER, LAST_MODIFIED_UTC_MILLIS INTEGER)"},
    {"ATTACHMENT_DOWNLOAD_TASK", "CREATE TABLE ATTACHMENT_DOWNLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, "
                                 "FILE_PATH_NAME TEXT, STATE INTEGER)"},
    {"ATTACHMENT_UPLOAD_TASK", "CREATE TABLE ATTACHMENT_UPLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, "
                               "FILE_PATH_NAME TEXT, STATE INTEGER)"},
    {"LOCAL_DATA_ITEM", "CREATE TABLE LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID INTEGER PRIMARY KEY, DATA_TYPE INTEGER, "
                        "DATA BLOB)"},
    {"SERVER_PROPERTY", "CREATE TABLE SERVER_PROPERTY (TYPE INTEGER PRIMARY KEY, DATA BLOB)"},
};

// One schema-8 file, open while the object lives. Rows go in through one
// transaction, committed by commit() or the destructor.
class V8Database {
public:
    // The path must be unique among live objects, as addDatabase() replaces a connection of the
    // same name. If the file already holds one of these tables, its CREATE fails and isOk() turns
    // false.
    explicit V8Database(const QString &path, const QStringList &leftOutTables = {})
        : m_connectionName(QStringLiteral("v8-fixture:") + path)
        , m_leftOutTables(leftOutTables)
    {
        {
            // The handle dies with this block and the class keeps just the name, because
            // removeDatabase() needs every handle of the connection gone.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            database.setDatabaseName(path);
            // Only this line can set the flag to true; later failures only clear it.
            m_isOk = database.open();
        }
        for (const V8Table &table : V8Tables) {
            if (!leftOutTables.contains(QLatin1String(table.name)))
                exec(QString::fromLatin1(table.create));
        }
        // Begun after the CREATE statements, which SQLite has by then committed one by one.
        exec(QStringLiteral("BEGIN"));
    }
    ~V8Database()
    {
        commit();
        // The false argument keeps the lookup from reopening the connection just to close it.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    // A copy would commit, close and remove the same named connection a second time.
    V8Database(const V8Database &) = delete;
    V8Database &operator=(const V8Database &) = delete;

    // Every column of the table in its order; QVariant() is NULL. Rows of a
    // left-out table are dropped.
    void insert(const char *table, const QVariantList &values)
    {
        if (m_leftOutTables.contains(QLatin1String(table)))
            return;
        // An empty text means this is the table's first row; the reference stores the built text
        // straight into the hash.
        QString &sql = m_insertTexts[QLatin1String(table)];
        if (sql.isEmpty()) {
            QStringList marks;
            // The first row fixes the number of marks for its table, so later rows need as many
            // values. Two values for SERVER_PROPERTY give "INSERT INTO SERVER_PROPERTY VALUES
            // (?,?)".
            for (int i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table), marks.join(','));
        }
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            fail(sql, query.lastError());
    }
    void commit()
    {
        // The flag makes a second call do nothing, so an explicit commit() followed by the
        // destructor runs one COMMIT.
        if (m_isOpenTransaction)
            exec(QStringLiteral("COMMIT"));
        m_isOpenTransaction = false;
    }
    // False when any statement failed (each failure was logged).
    bool isOk() const { return m_isOk; }

private:
    void exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        if (!query.exec(sql))
            fail(sql, query.lastError());
        if (sql == QLatin1String("BEGIN"))
            m_isOpenTransaction = true;
    }
    void fail(const QString &sql, const QSqlError &error)
    {
        qWarning() << "Schema-8 fixture failed:" << sql << error.text();
        m_isOk = false;
    }

    QString m_connectionName;
    QStringList m_leftOutTables;
    QHash<QString, QString> m_insertTexts;
    bool m_isOk = false;
    bool m_isOpenTransaction = false;
};

// Schema-8 blob forms.
inline QByteArray profileField(qint16 type, const QVariant &value)
{
    ArgList field;
    field.appendInt16(type);
    // The variant's exact type picks the form: a number must come as qint64, since QVariant(5)
    // holds an int, falls to the default branch and is written as the string "5".
    switch (value.type()) {
    case QVariant::LongLong:
        field.appendInt64(value.toLongLong());
        break;
    case QVariant::StringList:
        field.appendStringList(value.toStringList());
        break;
    default:
        field.appendString(value.toString());
        break;
    }
    return field.toByteArray();
}

inline QByteArray profileFields(const QList<QByteArray> &fields)
{
    ArgList list;
    // Each packed field becomes one byte-array element, so a reader unpacks twice: the list first,
    // then type and value.
    for (const QByteArray &field : fields)
        list.appendByteArray(field);
    return list.toByteArray();
}

} // namespace v8_fixture
