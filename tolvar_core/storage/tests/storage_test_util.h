#pragma once

#include "storage/storage_exception.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <sqlite3.h>

namespace storage_test {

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
    void detach(const QSqlDatabase &database) { sqlite3_trace_v2(sqliteHandle(database), 0, nullptr, nullptr); }

private:
    static int callback(unsigned, void *context, void *, void *x)
    {
        static_cast<StatementTrace *>(context)->m_statements << QString::fromUtf8(static_cast<const char *>(x));
        return 0;
    }
    QStringList m_statements;
};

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

inline qint64 rowCount(const QString &path, const QString &table)
{
    const QVariantList values = readColumn(path, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return values.isEmpty() ? -1 : values.first().toLongLong();
}

} // namespace storage_test
