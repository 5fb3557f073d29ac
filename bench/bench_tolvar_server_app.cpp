// Events that each write a user, delivered through the application's guard
// (a savepoint per event) against the same events delivered bare, in one run.
//
// Converting a schema-8 file of 1,000,000 text messages (1,000 users, 100
// rooms) against a plain copy of the same rows in the same run: the same
// schema-9 tables, one transaction, one SELECT and one prepared INSERT per
// table, values bound as read, no blob parsing.

#include "bench_main.h"
#include "engine/impl/engine_impl.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/user.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "tolvar_server_app/src/storage_event_guard.h"
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"
#include "v8_database_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int UserCount = 1000;
constexpr int RoomCount = 100;
constexpr int TextMessageCount = 1000000;
// Users, rooms, one room relation per user and the messages: 1,002,100 rows. The three ID_COUNTER
// rows are left out.
constexpr double RowCount = double(UserCount + RoomCount + UserCount + TextMessageCount);

// Drops everything below critical, so that logging neither clutters the results nor costs output
// time.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The order and width of the appended values make up the stored bytes, so neither can change on
// its own. Only the assignee differs between messages.
QByteArray issueMetadata(qint64 assignee)
{
    ArgList list;
    list.appendInt8(1);
    list.appendInt16(256);
    list.appendInt8(3);
    list.appendInt8(2);
    list.appendInt8(5);
    list.appendInt64(assignee);
    return list.toByteArray();
}

// The schema-8 folder, built once per run.
const QTemporaryDir &v8Folder()
{
    static QTemporaryDir dir;
    // The static's initialiser runs once, on the first call; later calls return the finished
    // folder. It uses dir, which therefore has to be declared before it.
    static const bool built = [] {
        v8_fixture::V8Database db(dir.filePath(QLatin1String(V8ToV9DatabaseConvertor::V8FileName)));
        // Each counter holds the next free id, one above the highest id inserted below: 1001, 101
        // and 1,000,001.
        db.insert("ID_COUNTER", {1, UserCount + 1});
        db.insert("ID_COUNTER", {2, RoomCount + 1});
        db.insert("ID_COUNTER", {3, TextMessageCount + 1});
        for (int room = 1; room <= RoomCount; ++room)
            db.insert("ROOM", {room, room % 2, QStringLiteral("room %1").arg(room), qint64(room)});
        for (int user = 1; user <= UserCount; ++user) {
            const QByteArray profile = v8_fixture::profileFields(
                {v8_fixture::profileField(2, QStringLiteral("First %1").arg(user)),
                 v8_fixture::profileField(4, QStringLiteral("Last")),
                 v8_fixture::profileField(11, QStringList {QStringLiteral("u%1@example.org").arg(user)})});
            db.insert("USER", {user, QStringLiteral("user%1").arg(user), QString(40, 'a'), 0, user == 1 ? 1 : 0,
                               profile, qint64(user)});
            // Spreads the users evenly, 10 to a room: user 1 goes to room 2, user 99 to room 100
            // and user 100 to room 1. The state runs through 0 to 15.
            db.insert("USER_TO_ROOM_RELATION", {user, user % RoomCount + 1, user % 16});
        }
        const QByteArray text("A text message of an ordinary length, with a few words in it.");
        // Authors and rooms rotate with the id, so each user writes 1000 messages and each room
        // gets 10,000. Every tenth message carries metadata, 100,000 in all; the others have an
        // empty blob.
        for (int id = 1; id <= TextMessageCount; ++id) {
            db.insert("TEXT_MESSAGE",
                      {id, id % UserCount + 1, id % RoomCount + 1, 0, 1, text, 3,
                       id % 10 == 0 ? issueMetadata(id % UserCount + 1) : QByteArray(), qint64(id), qint64(id)});
        }
        // The result is asked for after the commit, so that a failure there is not missed.
        db.commit();
        return db.isOk();
    }();
    if (!built)
        std::abort();
    return dir;
}

// The path doubles as the connection's name. Source and target are open at the same time and need
// different names, and plainCopySeconds removes them by the same paths.
QSqlDatabase openConnection(const QString &path)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
    database.setDatabaseName(path);
    if (!database.open())
        std::abort();
    return database;
}

void execOrAbort(QSqlDatabase &database, const QString &sql)
{
    if (database.exec(sql).lastError().isValid())
        std::abort();
}

// One table: the selected values bound in `sources` order.
void plainCopyTable(QSqlDatabase &from, QSqlDatabase &to, const QString &select, const QString &insert,
                    const QVector<int> &sources)
{
    QSqlQuery selectQuery(from);
    // Lets the driver drop rows already read instead of caching them, which matters with a million
    // messages.
    selectQuery.setForwardOnly(true);
    QSqlQuery insertQuery(to);
    if (!selectQuery.exec(select) || !insertQuery.prepare(insert))
        std::abort();
    // The position in sources is the placeholder and the value there is the selected column, so a
    // column can be used twice or out of order. The statement is prepared once and only rebound
    // for each row.
    while (selectQuery.next()) {
        for (int i = 0; i < sources.size(); ++i)
            insertQuery.bindValue(i, selectQuery.value(sources.at(i)));
        if (!insertQuery.exec())
            std::abort();
    }
}

// The time covers opening both files, creating the tables, copying, committing and closing.
double plainCopySeconds(const QString &v8Path, const QString &v9Path)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase from = openConnection(v8Path);
        QSqlDatabase to = openConnection(v9Path);
        execOrAbort(to, QStringLiteral("PRAGMA foreign_keys = ON"));
        // Without a surrounding transaction, SQLite would commit after every single insert.
        execOrAbort(to, QStringLiteral("BEGIN TRANSACTION"));
        for (const char *statement : storage_impl::CreateTableStatementsInOrder)
            execOrAbort(to, QString::fromLatin1(statement));
        plainCopyTable(from, to, QStringLiteral("SELECT ENTITY_TYPE, NEXT_ENTITY_ID FROM ID_COUNTER"),
                       QStringLiteral("INSERT INTO ID_COUNTER (ENTITY_TYPE, NEXT_ENTITY_ID) VALUES (?, ?)"), {0, 1});
        // Six placeholders are fed from four columns: the name also fills PROPERTIES, and the
        // modification time also serves as the creation time.
        plainCopyTable(
            from, to, QStringLiteral("SELECT ROOM_ID, ROOM_TYPE, ROOM_NAME, LAST_MODIFIED_UTC_MILLIS FROM ROOM"),
            QStringLiteral("INSERT INTO ROOM (ROOM_ID, ROOM_TYPE, ROOM_NAME, PROPERTIES, CREATED_UTC_MILLIS, "
                           "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?)"),
            {0, 1, 2, 2, 3, 3});
        // The last column is bound twice here too, for both timestamps. The profile blob goes into
        // PROPERTIES as it is.
        plainCopyTable(from, to,
                       QStringLiteral("SELECT USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, USER_ROLES, "
                                      "PROFILE_FIELDS, LAST_MODIFIED_UTC_MILLIS FROM USER"),
                       QStringLiteral("INSERT INTO USER (USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, "
                                      "PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {0, 1, 2, 3, 4, 5, 6, 6});
        plainCopyTable(
            from, to, QStringLiteral("SELECT USER_ID, ROOM_ID, STATE FROM USER_TO_ROOM_RELATION"),
            QStringLiteral("INSERT INTO USER_TO_ROOM_RELATION (USER_ID, ROOM_ID, PROPERTIES) VALUES (?, ?, ?)"),
            {0, 1, 2});
        // Columns 6, 4 and 5 are out of order on purpose: PRIORITY feeds TEXT_MESSAGE_TYPE,
        // CONTENT_TYPE feeds TEXT_MARKUP_TYPE and CONTENT feeds the text. The values themselves
        // are not translated.
        plainCopyTable(from, to,
                       QStringLiteral("SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, CONTENT_TYPE, "
                                      "CONTENT, PRIORITY, METADATA, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS "
                                      "FROM TEXT_MESSAGE"),
                       QStringLiteral("INSERT INTO TEXT_MESSAGE (TEXT_MESSAGE_ID, USER_ID, ROOM_ID, "
                                      "PARENT_TEXT_MESSAGE_ID, TEXT_MESSAGE_TYPE, TEXT_MARKUP_TYPE, TEXT_MESSAGE_TEXT, "
                                      "PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {0, 1, 2, 3, 6, 4, 5, 7, 8, 9});
        execOrAbort(to, QStringLiteral("COMMIT"));
    }
    // Qt requires that no QSqlDatabase or query still uses a connection when it is removed, which
    // is why the handles live in the inner block that has just ended.
    QSqlDatabase::removeDatabase(v8Path);
    QSqlDatabase::removeDatabase(v9Path);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_ConvertV8ToV9(benchmark::State &state)
{
    const QTemporaryDir &folder = v8Folder();
    const QString v8Path = folder.filePath(QLatin1String(V8ToV9DatabaseConvertor::V8FileName));
    const QString v9Path = folder.filePath(QLatin1String(V8ToV9DatabaseConvertor::V9FileName));
    const QString plainPath = folder.filePath(QStringLiteral("plain_copy.db"));
    double convertTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        // Neither output may survive from an earlier pass: the plain copy would meet tables that
        // already exist, and the conversion is meant to start without a target file.
        QFile::remove(plainPath);
        plainTotal += plainCopySeconds(v8Path, plainPath);
        QFile::remove(plainPath);
        QFile::remove(v9Path);
        // Started after the plain copy and the file removals, so only the conversion is timed.
        QElapsedTimer timer;
        timer.start();
        V8ToV9DatabaseConvertor convertor;
        if (!convertor.tryToConvertIfNotExists(folder.path()))
            std::abort();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        convertTotal += seconds;
        state.SetIterationTime(seconds);
        QFile::remove(v9Path);
    }
    // Both rates use the same row count, so convert_to_plain is simply the ratio of the times: 0.5
    // means that the conversion takes twice as long as the plain copy.
    const double rows = RowCount * double(state.iterations());
    state.counters["convert_rows_per_s"] = rows / convertTotal;
    state.counters["plain_rows_per_s"] = rows / plainTotal;
    // Goal: at least 0.5.
    state.counters["convert_to_plain"] = plainTotal / convertTotal;
}
// Timing is the conversion's; each iteration also runs the plain copy.
BENCHMARK(BM_ConvertV8ToV9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The application's notify with and without the guard.
class GuardingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Null means bare delivery. The application does not own the guard; writeUsersSeconds sets it
    // for one run and clears it again.
    StorageEventGuard *m_guard = nullptr;
    // Qt passes every event of the main thread through here, so the guard wraps the whole
    // delivery, including whatever the receiver does in its handler.
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_guard == nullptr)
            return QCoreApplication::notify(receiver, event);
        return m_guard->run([&] { return QCoreApplication::notify(receiver, event); });
    }
};

// Turns each user event into one new user written through the engine. Other event types keep their
// normal handling.
class UserWriter : public QObject {
public:
    explicit UserWriter(Engine *engine)
        : m_engine(engine)
    {
    }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        UserEngine *users = m_engine->userEngine();
        // The id is taken from the engine for each event, so the names built from it differ as
        // well.
        const qint64 id = users->nextUserId();
        users->createUser(User(id, QStringLiteral("user%1").arg(id), QStringLiteral("x"), UserStatus::Active, false,
                               UserProperties(), 1, 1));
        return true;
    }

private:
    Engine *m_engine;
};

constexpr int EventCount = 10000;

// Seconds for the events and the commit after them.
double writeUsersSeconds(bool guarded)
{
    // Every run gets a fresh database, so the guarded run does not start with the users of the
    // bare one. Declared first, the folder outlives the objects below.
    QTemporaryDir dir;
    auto *storage = new StorageImpl;
    if (!storage->init(dir.filePath(QStringLiteral("tolvar_server_database_v9.db"))))
        std::abort();
    // As the server runs: the engine over the cache over the storage.
    StorageCache *cache = storage_cache_impl::createStorageCache(storage, nullptr);
    engine_impl::EngineImpl engine(cache);
    StorageEventGuard guard(storage, cache);
    // The cast holds because main creates a GuardingApplication as the only application object.
    auto *app = static_cast<GuardingApplication *>(QCoreApplication::instance());
    app->m_guard = guarded ? &guard : nullptr;
    UserWriter writer(&engine);
    QElapsedTimer timer;
    timer.start();
    // The event queue takes ownership of each event and deletes it after delivery. Posting is
    // timed too, equally in both kinds of run.
    for (int i = 0; i < EventCount; ++i)
        QCoreApplication::postEvent(&writer, new QEvent(QEvent::User));
    // The first call delivers the queued events; the second gives the event loop another turn for
    // the commit that follows them.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The guard is a local object, and events delivered after this function returns would
    // otherwise go through a dangling pointer.
    app->m_guard = nullptr;
    return seconds;
}

void BM_GuardedEvents(benchmark::State &state)
{
    double guardedTotal = 0;
    double bareTotal = 0;
    for (auto _ : state) {
        // Bare and guarded runs alternate within each iteration, so slow drifts of the machine
        // affect both totals alike.
        bareTotal += writeUsersSeconds(false);
        const double seconds = writeUsersSeconds(true);
        guardedTotal += seconds;
        state.SetIterationTime(seconds);
    }
    // With 5 iterations this is 50,000 events over the summed seconds.
    state.counters["guarded_events_per_s"] = EventCount * double(state.iterations()) / guardedTotal;
    state.counters["bare_events_per_s"] = EventCount * double(state.iterations()) / bareTotal;
    // Goal: at most 1.1.
    state.counters["guarded_to_bare"] = guardedTotal / bareTotal;
}
// Timing is the guarded run's; each iteration also runs the bare one.
BENCHMARK(BM_GuardedEvents)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // It has to be this class and not a plain QCoreApplication, since writeUsersSeconds casts the
    // instance to it.
    GuardingApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    return runBenchmarks(argc, argv);
}
