#pragma once

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "persistent_data_entities/user.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_exception.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace storage_test {

// The plain SQLite storage on the database file at the path; nullptr when it
// cannot be opened.
inline Storage *sqliteStorage(const QString &databaseFilePathName)
{
    std::unique_ptr<StorageImpl> storage(new StorageImpl);
    return storage->init(databaseFilePathName) ? storage.release() : nullptr;
}

// The plain SQLite storage behind the write-through storage cache, as the
// server runs it.
inline Storage *cachedStorage(const QString &databaseFilePathName)
{
    Storage *storage = sqliteStorage(databaseFilePathName);
    return storage == nullptr ? nullptr : storage_cache_impl::createStorageCache(storage, nullptr);
}

// Stands in for the server application's event dispatch: runs each handler
// in an event-loop turn of its own and, like the application, logs a
// StorageException at critical level and drops the event.
class EventDispatch {
public:
    void post(std::function<void()> handler)
    {
        QTimer::singleShot(0, [this, handler]() {
            try {
                handler();
                ++m_handled;
            } catch (const StorageException &exception) {
                qCritical() << exception.toString();
                m_caught << exception.toString();
            }
        });
    }
    int handled() const { return m_handled; }
    const QStringList &caught() const { return m_caught; }

private:
    int m_handled = 0;
    QStringList m_caught;
};

// The raw SQLite handle of a Qt connection.
inline sqlite3 *sqliteHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    return *static_cast<sqlite3 *const *>(handle.data());
}

// Records every statement the connection starts.
class StatementTrace {
public:
    explicit StatementTrace(const QSqlDatabase &database)
    {
        sqlite3_trace_v2(sqliteHandle(database), SQLITE_TRACE_STMT, &StatementTrace::callback, this);
    }
    int count(const char *sql) const { return m_statements.count(QString::fromUtf8(sql)); }
    const QStringList &statements() const { return m_statements; }
    void detach(const QSqlDatabase &database) { sqlite3_trace_v2(sqliteHandle(database), 0, nullptr, nullptr); }

private:
    static int callback(unsigned, void *context, void *, void *x)
    {
        static_cast<StatementTrace *>(context)->m_statements << QString::fromUtf8(static_cast<const char *>(x));
        return 0;
    }
    QStringList m_statements;
};

// Counts the virtual machine steps of the connection's statements and, once
// `budget` have run, interrupts them: a read then fails while stepping, as a
// damaged page or an interrupt would make it. Without a budget it only counts,
// which gives the budget that cuts a given operation short.
class ProgressInterrupt {
public:
    explicit ProgressInterrupt(const QSqlDatabase &database, qint64 budget = -1)
        : m_handle(sqliteHandle(database))
        , m_budget(budget)
    {
        sqlite3_progress_handler(m_handle, 1, &ProgressInterrupt::callback, this);
    }
    ~ProgressInterrupt() { sqlite3_progress_handler(m_handle, 0, nullptr, nullptr); }
    ProgressInterrupt(const ProgressInterrupt &) = delete;
    ProgressInterrupt &operator=(const ProgressInterrupt &) = delete;
    qint64 steps() const { return m_steps; }

private:
    static int callback(void *context)
    {
        auto *self = static_cast<ProgressInterrupt *>(context);
        ++self->m_steps;
        return self->m_budget >= 0 && self->m_steps > self->m_budget ? 1 : 0;
    }
    sqlite3 *m_handle;
    qint64 m_budget;
    qint64 m_steps = 0;
};

// Runs the operation once to count its steps, then again with the connection
// interrupted after the given share of them (three quarters lie past the
// execution's first step when many rows are read); gives the exception's
// text, or empty when nothing was thrown.
inline QString failureWhileStepping(const QSqlDatabase &database, const std::function<void()> &operation,
                                    double share = 0.75)
{
    qint64 steps = 0;
    {
        ProgressInterrupt count(database);
        operation();
        steps = count.steps();
    }
    ProgressInterrupt cut(database, qint64(double(steps) * share));
    try {
        operation();
    } catch (const StorageException &exception) {
        return exception.toString();
    }
    return QString();
}

// Runs SQL on the storage's own connection, as a damaged or foreign file
// would hold it; false (with the error logged) on failure.
inline bool rawSql(const QSqlDatabase &connection, const QString &sql)
{
    const QSqlError error = connection.exec(sql).lastError();
    if (error.isValid())
        qWarning() << sql << error.text();
    return !error.isValid();
}

// A storage over a fresh file "tolvar_server_database_v9.db" in a temporary
// folder, for the DAO tests.
class StorageFile {
public:
    // False when the folder or init failed.
    bool open()
    {
        m_dir.reset(new QTemporaryDir);
        m_path = m_dir->filePath(QStringLiteral("tolvar_server_database_v9.db"));
        return m_dir->isValid() && reopen();
    }
    // Closes the storage (committing what is open) and opens the same file again.
    bool reopen()
    {
        m_storage.reset();
        m_storage.reset(new StorageImpl);
        return m_storage->init(m_path);
    }
    void close()
    {
        m_storage.reset();
        m_dir.reset();
    }
    StorageImpl *storage() const { return m_storage.get(); }
    const QString &path() const { return m_path; }
    QSqlDatabase connection() const { return QSqlDatabase::database(m_path, false); }
    bool rawSql(const QString &sql) const { return storage_test::rawSql(connection(), sql); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StorageImpl> m_storage;
    QString m_path;
};

inline User makeUser(qint64 id, const QString &name)
{
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Åsa ") + name);
    properties.setLastName(QStringLiteral("Lind"));
    properties.setDateOfBirth(QDate(1990, 4, 1));
    properties.setEmailAddresses({name + QStringLiteral("@example.org")});
    properties.setPhoneNumbers({QStringLiteral("+46 1"), QStringLiteral("+46 2")});
    properties.setIsUserForcedToChangeItsPassword(true);
    return User(id, name, QStringLiteral("hash-of-") + name, UserStatus::Active, id % 2 == 0, properties, 1000 + id,
                2000 + id);
}

inline Room makeRoom(qint64 id, const QString &name, RoomType type = RoomType::Public)
{
    RoomProperties properties;
    properties.setAutoAddNewUsersToThisRoom(true);
    properties.setCanUserSelfRemoveFromThisRoom(false);
    return Room(id, type, name, properties, 100 + id, 200 + id);
}

// Attachment files of one text message in a room; the last change time
// defaults to 20 + id.
inline Attachment makeAttachment(qint64 id, qint64 textMessageId, qint64 roomId, qint64 lastModifiedUtcMillis = 0)
{
    AttachmentProperties properties;
    properties.setHasThumbnail(true);
    return Attachment(id, textMessageId, roomId, AttachmentState::ReadyForDownloadFromServerToClient,
                      QStringLiteral("file ") + QString::number(id) + QStringLiteral(".pdf"), 1000 * id,
                      QByteArray("\x00\x01\x00\xff", 4) + QByteArray(16, '\0'), properties, 10 + id,
                      lastModifiedUtcMillis == 0 ? 20 + id : lastModifiedUtcMillis);
}

// A plain top-level message of user 1.
inline TextMessage makeTextMessage(qint64 id, qint64 roomId, qint64 userId = 1)
{
    return TextMessage(id, userId, roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("text ") + QString::number(id), TextMessageProperties(), 100 * id, 100 * id + 1);
}

// Lowers the connection's statement length limit while it lives, so that
// IN-lists are cut into chunks of a few ids.
class SqlLengthLimit {
public:
    SqlLengthLimit(const QSqlDatabase &database, int limit)
        : m_handle(sqliteHandle(database))
        , m_previous(sqlite3_limit(m_handle, SQLITE_LIMIT_SQL_LENGTH, limit))
    {
    }
    ~SqlLengthLimit() { sqlite3_limit(m_handle, SQLITE_LIMIT_SQL_LENGTH, m_previous); }
    SqlLengthLimit(const SqlLengthLimit &) = delete;
    SqlLengthLimit &operator=(const SqlLengthLimit &) = delete;

private:
    sqlite3 *m_handle;
    int m_previous;
};

// Users "u1" ... and rooms "r1" ... with ids 1 to count.
inline void addUsersAndRooms(Storage *storage, qint64 count)
{
    for (qint64 id = 1; id <= count; ++id) {
        storage->userDao()->insertUser(makeUser(id, QStringLiteral("u") + QString::number(id)));
        storage->roomDao()->insertRoom(makeRoom(id, QStringLiteral("r") + QString::number(id)));
    }
}

// A second connection on the same file, opened for one query at a time, so
// that it never holds a lock between checks.
inline QVariantList readColumn(const QString &path, const QString &sql)
{
    QVariantList values;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        database.setDatabaseName(path);
        database.open();
        QSqlQuery query(database);
        query.exec(sql);
        while (query.next())
            values << query.value(0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return values;
}

// Another process's write: a second connection takes the write lock, writes
// and commits. False (with the error logged) when a lock held by the storage
// refuses it.
inline bool writeFromAnotherConnection(const QString &path)
{
    bool committed = false;
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(path);
        QSqlError error;
        for (const char *sql : {"BEGIN IMMEDIATE", "CREATE TABLE IF NOT EXISTS OTHER_WRITER (X INTEGER)",
                                "INSERT INTO OTHER_WRITER VALUES (1)", "COMMIT"}) {
            if (!writer.isOpen() && !writer.open())
                break;
            error = writer.exec(QString::fromLatin1(sql)).lastError();
            if (error.isValid()) {
                qWarning() << sql << error.text();
                break;
            }
        }
        committed = writer.isOpen() && !error.isValid();
        writer.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    return committed;
}

// A second connection that holds a lock on a file while it lives: an
// exclusive one, which refuses every read and write of the storage, or a
// read lock, which refuses its COMMIT.
class HeldLock {
public:
    enum Kind { Exclusive, Read };

    HeldLock(const QString &path, const QString &name, Kind kind = Exclusive)
        : m_name(name)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        const QStringList statements =
            kind == Exclusive
                ? QStringList {QStringLiteral("BEGIN EXCLUSIVE")}
                : QStringList {QStringLiteral("BEGIN"), QStringLiteral("SELECT COUNT(*) FROM sqlite_master")};
        m_locked = database.open();
        for (const QString &statement : statements) {
            QSqlQuery query(database);
            m_locked = m_locked && query.exec(statement);
            while (query.next()) {}
        }
    }
    ~HeldLock()
    {
        {
            QSqlDatabase database = QSqlDatabase::database(m_name, false);
            database.exec(QStringLiteral("ROLLBACK"));
            database.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool isLocked() const { return m_locked; }

private:
    QString m_name;
    bool m_locked = false;
};

// The first line in which two rounds of the same reads differ, or empty.
inline QString firstDifference(const QStringList &cached, const QStringList &plain)
{
    for (int i = 0; i < std::min(cached.size(), plain.size()); ++i)
        if (cached.at(i) != plain.at(i))
            return QStringLiteral("cache  %1\nplain  %2").arg(cached.at(i), plain.at(i));
    return cached.size() == plain.size() ? QString() : QStringLiteral("line counts differ");
}

// "5 2:7,9 6:3": the user, then each room with its unread ids.
inline QString unreadSummaryText(const UnreadTextMessagesSummary &summary)
{
    QStringList rooms;
    const auto &map = summary.roomIdToUnreadTextMessageIds();
    for (auto room = map.constBegin(); room != map.constEnd(); ++room) {
        QStringList ids;
        for (const qint64 id : room.value())
            ids << QString::number(id);
        rooms << QString::number(room.key()) + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return QString::number(summary.userId()) + QLatin1Char(' ') + rooms.join(QLatin1Char(' '));
}

// An issue chart as text, its statuses in ascending order.
inline QString issueChartText(const IssueChart &chart)
{
    const auto ids = [](const QVector<qint64> &values) {
        QStringList texts;
        for (const qint64 value : values)
            texts << QString::number(value);
        return texts.join(QLatin1Char(','));
    };
    QStringList statuses;
    for (auto status = chart.textMessageIdsByIssueStatus().constBegin();
         status != chart.textMessageIdsByIssueStatus().constEnd(); ++status)
        statuses << QString::number(int(status.key().value())) + QLatin1Char(':') + ids(status.value());
    statuses.sort();
    return statuses.join(QLatin1Char(' ')) + QStringLiteral(" rooms ") + ids(chart.roomIds())
           + QStringLiteral(" authors ") + ids(chart.authorUserIds()) + QStringLiteral(" assignees ")
           + ids(chart.issueAssigneesUserIds());
}

inline qint64 rowCount(const QString &path, const QString &table)
{
    const QVariantList values = readColumn(path, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return values.isEmpty() ? -1 : values.first().toLongLong();
}

// A second connection in an open read transaction: it keeps its shared lock,
// so the storage's COMMIT cannot take the exclusive one.
class ReadLock {
public:
    // True once a row count of the table was read inside the transaction.
    bool take(const QString &path, const QString &table)
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        reader.setDatabaseName(path);
        if (!reader.open() || reader.exec(QStringLiteral("BEGIN")).lastError().isValid())
            return false;
        QSqlQuery read = reader.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        const bool locked = read.next();
        read.finish();
        return locked;
    }
    void release()
    {
        if (!QSqlDatabase::contains(m_connectionName))
            return;
        {
            QSqlDatabase reader = QSqlDatabase::database(m_connectionName, false);
            reader.exec(QStringLiteral("COMMIT"));
            reader.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    ~ReadLock() { release(); }

private:
    const QString m_connectionName = QStringLiteral("locker");
};

} // namespace storage_test
