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

// Counts the virtual machine steps of the connection's statements and, once
// `budget` have run, interrupts them: a read then fails while stepping, as a
// damaged page or an interrupt would make it. Without a budget it only counts,
// which gives the budget that cuts a given operation short.
class ProgressInterrupt {
public:
    explicit ProgressInterrupt(const QSqlDatabase &database, qint64 budget = -1)
        : m_handle(sqliteHandle(database)), m_budget(budget)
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
// interrupted after three quarters of them (past the execution's first step
// when many rows are read); gives the exception's text, or empty when nothing
// was thrown.
inline QString failureWhileStepping(const QSqlDatabase &database, const std::function<void()> &operation)
{
    qint64 steps = 0;
    {
        ProgressInterrupt count(database);
        operation();
        steps = count.steps();
    }
    ProgressInterrupt cut(database, steps * 3 / 4);
    try {
        operation();
    } catch (const StorageException &exception) {
        return exception.toString();
    }
    return QString();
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

inline qint64 rowCount(const QString &path, const QString &table)
{
    const QVariantList values = readColumn(path, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return values.isEmpty() ? -1 : values.first().toLongLong();
}

} // namespace storage_test
