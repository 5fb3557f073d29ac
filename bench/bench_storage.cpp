// Inserting users through the user DAO, with its statement cache and one
// transaction per event-loop turn, against a plain SQLite loop doing the same
// work from the same User values: same table and index, default journal mode,
// one prepared statement, the same number of rows per transaction.

#include "persistent_data_entities/user.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kUserCount = 100000;

const char *const kCreateTable =
    "CREATE TABLE IF NOT EXISTS USER (USER_ID INTEGER PRIMARY KEY, USER_NAME TEXT UNIQUE NOT NULL, "
    "PASSWORD_HASH TEXT NOT NULL, ACCOUNT_STATUS INTEGER NOT NULL, IS_ADMIN INTEGER NOT NULL, PROPERTIES BLOB, "
    "CREATED_UTC_MILLIS INTEGER NOT NULL, LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL)";
const char *const kCreateIndex = "CREATE INDEX IF NOT EXISTS IDX_USER_USER_NAME ON USER(USER_NAME)";
const char *const kInsert =
    "INSERT INTO USER (USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, PROPERTIES, "
    "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

const QVector<User> &sampleUsers()
{
    static const QVector<User> users = [] {
        QVector<User> result;
        result.reserve(kUserCount);
        for (int i = 1; i <= kUserCount; ++i) {
            UserProperties properties;
            properties.setFirstName(QStringLiteral("First%1").arg(i));
            properties.setLastName(QStringLiteral("Last%1").arg(i));
            properties.setEmailAddress(QStringLiteral("user%1@example.org").arg(i));
            result.append(User(i, QStringLiteral("user%1").arg(i), QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')),
                               UserStatus::Active, i % 10 == 0, properties, 1600000000000LL + i,
                               1600000000000LL + i));
        }
        return result;
    }();
    return users;
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

double plainLoopSeconds(const QString &path, int perTurn)
{
    const QVector<User> &users = sampleUsers();
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, kCreateIndex, nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr), db);

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < users.size();) {
        check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), db);
        for (int k = 0; k < perTurn && i < users.size(); ++k, ++i) {
            const User &user = users.at(i);
            // The same conversions the DAO makes: texts to SQLite's form, the
            // profile to its blob.
            const QByteArray userName = user.userName().toUtf8();
            const QByteArray passwordHash = user.passwordHash().toUtf8();
            const QByteArray properties = user.properties().toByteArray();
            sqlite3_bind_int64(insert, 1, user.userId());
            sqlite3_bind_text(insert, 2, userName.constData(), userName.size(), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, passwordHash.constData(), passwordHash.size(), SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, user.status().value());
            sqlite3_bind_int(insert, 5, user.isAdmin() ? 1 : 0);
            sqlite3_bind_blob(insert, 6, properties.constData(), properties.size(), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 7, user.createdUtcMillis());
            sqlite3_bind_int64(insert, 8, user.lastModifiedUtcMillis());
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

double daoSeconds(const QString &path, int perTurn)
{
    const QVector<User> &users = sampleUsers();
    StorageImpl storage;
    if (!storage.init(path))
        std::abort();
    UserDao *dao = storage.userDao();
    storage_impl::TransactionAutomator *automator = storage.daoImplNeeds()->transactionAutomator();

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < users.size();) {
        // One event-loop turn: the handler's writes, then back to the loop,
        // which fires the commit timer.
        for (int k = 0; k < perTurn && i < users.size(); ++k, ++i)
            dao->insertUser(users.at(i));
        while (automator->isTransactionOpen())
            QCoreApplication::processEvents();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (storage.lostTurnCount() != 0)
        std::abort();
    return seconds;
}

void BM_InsertUsers(benchmark::State &state)
{
    const int perTurn = int(state.range(0));
    sampleUsers();
    double daoTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        plainTotal += plainLoopSeconds(dir.filePath(QStringLiteral("plain.db")), perTurn);
        const double dao = daoSeconds(dir.filePath(QStringLiteral("dao.db")), perTurn);
        daoTotal += dao;
        state.SetIterationTime(dao);
    }
    const double rows = double(kUserCount) * double(state.iterations());
    state.counters["dao_rows_per_s"] = rows / daoTotal;
    state.counters["plain_rows_per_s"] = rows / plainTotal;
    state.counters["dao_to_plain"] = plainTotal / daoTotal;
}
// Timing is the DAO's; each iteration inserts 100,000 users both ways.
BENCHMARK(BM_InsertUsers)->ArgName("per_turn")->Arg(1)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest gap between the ticks of a 1 ms timer while the event loop runs
// for the given time: how long the main thread was kept from its events.
double longestStallMs(int runMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    QEventLoop loop;
    QTimer::singleShot(runMs, &loop, &QEventLoop::quit);
    loop.exec();
    return longest / 1e6;
}

// Another connection holds a read transaction (a backup, an administrator's
// shell), so the storage's COMMIT is refused for 2 s. The main thread stays
// free meanwhile; the baseline is the same loop with no lock and no storage.
void BM_BusyCommitDeferral(benchmark::State &state)
{
    constexpr int kDeferralMs = 2000;
    const QVector<User> &users = sampleUsers();
    double stallTotal = 0;
    double baselineTotal = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("busy.db"));
        baselineTotal += longestStallMs(kDeferralMs);
        StorageImpl storage;
        if (!storage.init(path))
            std::abort();
        storage_impl::TransactionAutomator *automator = storage.daoImplNeeds()->transactionAutomator();
        storage.userDao()->insertUser(users.at(0));
        while (automator->isTransactionOpen())
            QCoreApplication::processEvents();

        sqlite3 *reader = nullptr;
        check(sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), reader);
        check(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), reader);
        check(sqlite3_exec(reader, "SELECT COUNT(*) FROM USER", nullptr, nullptr, nullptr), reader);
        storage.userDao()->insertUser(users.at(1));
        const double stall = longestStallMs(kDeferralMs);
        stallTotal += stall;
        state.SetIterationTime(stall / 1e3);
        if (!automator->isTransactionOpen())
            state.SkipWithError("the COMMIT was not deferred");
        check(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), reader);
        sqlite3_close(reader);
        while (automator->isTransactionOpen())
            QCoreApplication::processEvents();
        if (storage.lostTurnCount() != 0)
            state.SkipWithError("writes lost");
    }
    state.counters["longest_stall_ms"] = stallTotal / double(state.iterations());
    state.counters["baseline_longest_stall_ms"] = baselineTotal / double(state.iterations());
}
// Timing is the longest stall; each iteration defers the COMMIT for 2 s.
BENCHMARK(BM_BusyCommitDeferral)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
