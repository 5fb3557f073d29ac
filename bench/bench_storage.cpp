// Each storage operation against a plain SQLite loop doing the same work in
// the same run: same tables and indexes (the plain loops open files whose
// schema the storage made), default journal mode, one prepared statement per
// text, the same number of rows per transaction.
//
// Inserting users and text messages through their DAOs, with the statement
// cache and one transaction per event-loop turn; the summary checksum of a
// room, against the same SELECT hashed by hand with OpenSSL's SHA-1; marking a
// room read, against the same SELECT/UPDATE pairs in one transaction; the
// issue chart and a room's discussion chart, against the same SELECT with the
// same parsing, filtering and sets by hand.

#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kUserCount = 100000;

// Run by the plain loop for users, which starts on a new, empty file. The column order matters to
// kInsert only through the names listed there.
const char *const kCreateTable =
    "CREATE TABLE IF NOT EXISTS USER (USER_ID INTEGER PRIMARY KEY, USER_NAME TEXT UNIQUE NOT NULL, "
    "PASSWORD_HASH TEXT NOT NULL, ACCOUNT_STATUS INTEGER NOT NULL, IS_ADMIN INTEGER NOT NULL, PROPERTIES BLOB, "
    "CREATED_UTC_MILLIS INTEGER NOT NULL, LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL)";
const char *const kCreateIndex = "CREATE INDEX IF NOT EXISTS IDX_USER_USER_NAME ON USER(USER_NAME)";
// The eight placeholders are filled by position in bindUser, so a change of the column list must
// be made there too.
const char *const kInsert =
    "INSERT INTO USER (USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, PROPERTIES, "
    "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// Built on the first call and then shared by reference, so both sides insert the same rows. The
// user at index k has id k + 1.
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
            // The hash is the number in hex, padded with zeros to 64 digits: user 255 gets 62
            // zeros and then ff. This gives a fixed length with distinct values. Every tenth user
            // is an admin.
            result.append(User(i, QStringLiteral("user%1").arg(i),
                               QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')), UserStatus::Active, i % 10 == 0,
                               properties, 1600000000000LL + i, 1600000000000LL + i));
        }
        return result;
    }();
    return users;
}

// A step reports success as SQLITE_ROW or SQLITE_DONE rather than SQLITE_OK, so all three pass.
// Anything else, a busy database included, ends the program, since a partly done run has no useful
// time.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

using BoundBytes = std::array<QByteArray, 3>;

// Returns to the event loop until the turn's commit ran.
void finishTurn(StorageImpl *storage)
{
    // With nothing pending processEvents returns without waiting, so this spins until the commit
    // timer fires. If no transaction is open it returns at once.
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// The plain loop: each row bound into one prepared INSERT by bindRow, perTurn
// rows per transaction.
template <typename Row, typename BindRow>
double plainInsertSeconds(sqlite3 *db, const char *sql, const QVector<Row> &rows, int perTurn, BindRow bindRow)
{
    // Takes over db: the function closes it at the end, so the caller must not use it again.
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr), db);
    QElapsedTimer timer;
    timer.start();
    // Only the inner loop advances i, so perTurn must be at least 1 or this wouldn't end. With
    // 100,000 rows and 1000 per turn there are 100 transactions; a last, smaller group is
    // committed as well.
    for (int i = 0; i < rows.size();) {
        check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), db);
        for (int k = 0; k < perTurn && i < rows.size(); ++k, ++i) {
            // The converted texts and blobs, bound without a copy, live until the step.
            const BoundBytes bound = bindRow(insert, rows.at(i));
            check(sqlite3_step(insert), db);
            // Makes the statement ready for the next row. The old bindings stay in place after a
            // reset, so bindRow has to set each parameter anew.
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    // Neither call is in the measured time.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

// The DAO loop: perTurn rows through insertRow in one event-loop turn, then
// back to the loop, which fires the commit timer.
template <typename Row, typename InsertRow>
double daoInsertSeconds(const QString &path, const QVector<Row> &rows, int perTurn, InsertRow insertRow)
{
    // Opened before the timer starts, so creating the schema isn't measured.
    StorageImpl storage;
    if (!storage.init(path))
        std::abort();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows.size();) {
        for (int k = 0; k < perTurn && i < rows.size(); ++k, ++i)
            insertRow(&storage, rows.at(i));
        // Inside the timed part, as COMMIT is in the plain loop, so both sides pay for writing to
        // the file.
        finishTurn(&storage);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A turn whose writes were lost would make the DAO look faster than it is.
    if (storage.lostTurnCount() != 0)
        std::abort();
    return seconds;
}

BoundBytes bindUser(sqlite3_stmt *insert, const User &user)
{
    // The same conversions the DAO makes: texts to SQLite's form, the
    // profile to its blob.
    const BoundBytes bytes {user.userName().toUtf8(), user.passwordHash().toUtf8(), user.properties().toByteArray()};
    // These refer to the elements of bytes, and SQLITE_STATIC makes SQLite keep the pointers
    // without copying. The texts must therefore stay alive until the step.
    const QByteArray &userName = bytes[0];
    const QByteArray &passwordHash = bytes[1];
    const QByteArray &properties = bytes[2];
    sqlite3_bind_int64(insert, 1, user.userId());
    sqlite3_bind_text(insert, 2, userName.constData(), userName.size(), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, passwordHash.constData(), passwordHash.size(), SQLITE_STATIC);
    sqlite3_bind_int(insert, 4, user.status().value());
    sqlite3_bind_int(insert, 5, user.isAdmin() ? 1 : 0);
    sqlite3_bind_blob(insert, 6, properties.constData(), properties.size(), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 7, user.createdUtcMillis());
    sqlite3_bind_int64(insert, 8, user.lastModifiedUtcMillis());
    // QByteArray shares its buffer when copied, so the bound pointers stay valid in the returned
    // array. The caller has to hold the array until the statement has been stepped.
    return bytes;
}

double plainLoopSeconds(const QString &path, int perTurn)
{
    sqlite3 *db = nullptr;
    check(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        db);
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // set right after opening.
    check(sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, kCreateIndex, nullptr, nullptr, nullptr), db);
    return plainInsertSeconds(db, kInsert, sampleUsers(), perTurn, bindUser);
}

double daoSeconds(const QString &path, int perTurn)
{
    return daoInsertSeconds(path, sampleUsers(), perTurn,
                            [](StorageImpl *storage, const User &user) { storage->userDao()->insertUser(user); });
}

void reportRatio(benchmark::State &state, double rows, double daoTotal, double plainTotal)
{
    state.counters["dao_rows_per_s"] = rows / daoTotal;
    state.counters["plain_rows_per_s"] = rows / plainTotal;
    // Equals the DAO's rows per second divided by the plain loop's. With 1 s for the plain loop
    // and 1.25 s for the DAO it is 0.8, so a value below 1 means that the DAO is slower.
    state.counters["dao_to_plain"] = plainTotal / daoTotal;
}

// Inserts the rows both ways per iteration, each into its own file made by
// prepareFile; the timing is the DAO's.
template <typename Plain, typename Dao, typename PrepareFile>
void runInsertBenchmark(benchmark::State &state, int rowCount, Plain plain, Dao dao, PrepareFile prepareFile)
{
    const int perTurn = int(state.range(0));
    double daoTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        // A new directory per iteration gives both sides files without the rows of the last one,
        // whose primary keys would otherwise collide. The files are removed with it.
        QTemporaryDir dir;
        const QString plainPath = dir.filePath(QStringLiteral("plain.db"));
        const QString daoPath = dir.filePath(QStringLiteral("dao.db"));
        // Both files are prepared alike, and outside the time that plain and dao measure for
        // themselves.
        prepareFile(plainPath);
        prepareFile(daoPath);
        plainTotal += plain(plainPath, perTurn);
        const double seconds = dao(daoPath, perTurn);
        daoTotal += seconds;
        state.SetIterationTime(seconds);
    }
    // The totals cover all iterations, so the row count is multiplied to match.
    reportRatio(state, double(rowCount) * double(state.iterations()), daoTotal, plainTotal);
}

void BM_InsertUsers(benchmark::State &state)
{
    sampleUsers();
    // No file needs preparing: plainLoopSeconds creates its table and index itself, and the
    // storage sets up its own file in init.
    runInsertBenchmark(state, kUserCount, plainLoopSeconds, daoSeconds, [](const QString &) {});
}
// Timing is the DAO's; each iteration inserts 100,000 users both ways.
BENCHMARK(BM_InsertUsers)
    ->ArgName("per_turn")
    ->Arg(1)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The longest gap between the ticks of a 1 ms timer while the event loop runs
// for the given time: how long the main thread was kept from its events.
double longestStallMs(int runMs)
{
    QElapsedTimer clock;
    clock.start();
    // Starting from the current time counts a stall before the first tick as well.
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        // Ticks at 1.0, 2.1 and 40.0 ms would give 37.9 ms. Even an idle loop shows about the
        // timer's interval rather than 0, so the result needs a baseline to compare with.
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    QEventLoop loop;
    // Ends the local loop from within, so the function returns after about runMs with the timer
    // and its handler gone.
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
        // Measured before the storage exists, so nothing of it can delay the loop.
        baselineTotal += longestStallMs(kDeferralMs);
        StorageImpl storage;
        if (!storage.init(path))
            std::abort();
        storage_impl::TransactionAutomator *automator = storage.daoImplNeeds()->transactionAutomator();
        storage.userDao()->insertUser(users.at(0));
        // The first user is committed before the reader appears, so only the second insert meets
        // the lock.
        while (automator->isTransactionOpen())
            QCoreApplication::processEvents();

        sqlite3 *reader = nullptr;
        check(sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), reader);
        check(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), reader);
        // A plain BEGIN takes no lock yet; the SELECT takes a shared one, and the open transaction
        // keeps it. In the default rollback journal mode a COMMIT needs the file exclusively, so
        // it is refused while this reader stays.
        check(sqlite3_exec(reader, "SELECT COUNT(*) FROM USER", nullptr, nullptr, nullptr), reader);
        storage.userDao()->insertUser(users.at(1));
        // The insert above only opened the turn. Its COMMIT is tried from the event loop that runs
        // inside this call, so a blocking wait there would show up as a long gap between ticks.
        const double stall = longestStallMs(kDeferralMs);
        stallTotal += stall;
        // The benchmark expects seconds, and the stall is in milliseconds.
        state.SetIterationTime(stall / 1e3);
        // If the transaction had closed by now, the lock would have delayed nothing and the stall
        // would say nothing about a deferral.
        if (!automator->isTransactionOpen())
            state.SkipWithError("the COMMIT was not deferred");
        // Drops the shared lock so that the deferred COMMIT can succeed. It has to come before the
        // wait below, which ends only when the transaction closes.
        check(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), reader);
        sqlite3_close(reader);
        while (automator->isTransactionOpen())
            QCoreApplication::processEvents();
        // Checked after the delayed commit, when the outcome of the second insert is known.
        if (storage.lostTurnCount() != 0)
            state.SkipWithError("writes lost");
    }
    state.counters["longest_stall_ms"] = stallTotal / double(state.iterations());
    state.counters["baseline_longest_stall_ms"] = baselineTotal / double(state.iterations());
}
// Timing is the longest stall; each iteration defers the COMMIT for 2 s.
BENCHMARK(BM_BusyCommitDeferral)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kTextMessageCount = 100000;

// Ten placeholders, filled by position in bindTextMessage. The table isn't created by the plain
// code, so the file must come from makeStorageFile.
const char *const kInsertTextMessage =
    "INSERT INTO TEXT_MESSAGE (TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, TEXT_MESSAGE_TYPE, "
    "TEXT_MARKUP_TYPE, TEXT_MESSAGE_TEXT, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Messages of user 1 in room 1, every tenth a reply.
const QVector<TextMessage> &sampleTextMessages()
{
    static const QVector<TextMessage> messages = [] {
        QVector<TextMessage> result;
        result.reserve(kTextMessageCount);
        for (int i = 1; i <= kTextMessageCount; ++i) {
            TextMessageProperties properties;
            // Gives each message properties with content, so both sides have something to
            // serialize.
            properties.setLastEditedUtcMillis(1600000000000LL + i);
            // Message 10 replies to 9 and message 20 to 19; the others have parent 0. A parent has
            // the lower id and so goes in before its reply.
            result.append(TextMessage(i, 1, 1, i % 10 == 0 ? i - 1 : 0, TextMessageType::Regular,
                                      TextMarkupType::TextMarkdown,
                                      QStringLiteral("Message number %1 with a few words in it").arg(i), properties,
                                      1600000000000LL + i, 1600000000000LL + i));
        }
        return result;
    }();
    return messages;
}

// A schema-9 file made by the storage, with user 1 and room 1.
void makeStorageFile(const QString &path)
{
    StorageImpl storage;
    if (!storage.init(path))
        std::abort();
    // The sample messages name user 1 as author and room 1 as room, so both rows are there first.
    storage.userDao()->insertUser(sampleUsers().first());
    storage.roomDao()->insertRoom(Room(1, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 1));
}

sqlite3 *openPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and ends the program, instead of
    // giving an empty database without tables. The caller closes the connection.
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr), db);
    return db;
}

// The caller owns the statement and must finalize it before closing db.
sqlite3_stmt *preparePlain(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
    return statement;
}

BoundBytes bindTextMessage(sqlite3_stmt *insert, const TextMessage &message)
{
    // A message needs two buffers; the empty third only fills the array type shared with bindUser.
    const BoundBytes bytes {message.text().toUtf8(), message.properties().toByteArray(), QByteArray()};
    const QByteArray &text = bytes[0];
    const QByteArray &properties = bytes[1];
    sqlite3_bind_int64(insert, 1, message.textMessageId());
    sqlite3_bind_int64(insert, 2, message.userId());
    sqlite3_bind_int64(insert, 3, message.roomId());
    sqlite3_bind_int64(insert, 4, message.parentTextMessageId());
    sqlite3_bind_int(insert, 5, message.textMessageType().value());
    sqlite3_bind_int(insert, 6, message.textMarkupType().value());
    // Bound as a blob of UTF-8 bytes, not as text like the user names. SQLite keeps a blob as it
    // is, whatever the column's declared type.
    sqlite3_bind_blob(insert, 7, text.constData(), text.size(), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 8, properties.constData(), properties.size(), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 9, message.createdUtcMillis());
    sqlite3_bind_int64(insert, 10, message.lastModifiedUtcMillis());
    return bytes;
}

void BM_InsertTextMessages(benchmark::State &state)
{
    sampleTextMessages();
    runInsertBenchmark(
        state, kTextMessageCount,
        [](const QString &path, int perTurn) {
            // openPlain hands its connection to plainInsertSeconds, which closes it.
            return plainInsertSeconds(openPlain(path), kInsertTextMessage, sampleTextMessages(), perTurn,
                                      bindTextMessage);
        },
        [](const QString &path, int perTurn) {
            return daoInsertSeconds(path, sampleTextMessages(), perTurn,
                                    [](StorageImpl *storage, const TextMessage &message) {
                                        storage->textMessageDao()->insertTextMessage(message);
                                    });
        },
        makeStorageFile);
}
// Timing is the DAO's; each iteration inserts 100,000 messages both ways.
BENCHMARK(BM_InsertTextMessages)
    ->ArgName("per_turn")
    ->Arg(1)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One file with the room of 100,000 unread messages, made once and copied.
const QString &roomFile()
{
    // Static like the path below, so the file stays until the program ends and later benchmarks
    // can copy it. It is declared first because the initializer of path uses it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("room.db"));
        makeStorageFile(file);
        StorageImpl storage;
        if (!storage.init(file))
            std::abort();
        // The loop never returns to the event loop, so the commit timer can't fire between the
        // rows.
        for (const TextMessage &message : sampleTextMessages())
            storage.textMessageDao()->insertTextMessage(message);
        return file;
    }();
    return path;
}

QString copyOfRoomFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    // QFile::copy doesn't overwrite, so the same name twice in one directory ends the program. The
    // copy keeps the shared original unchanged for the next user.
    if (!QFile::copy(roomFile(), path))
        std::abort();
    return path;
}

// The digest buffer must have room for the 20 bytes of a SHA-1.
void sha1(const QByteArray &bytes, unsigned char *digest)
{
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        std::abort();
}

// The room's checksum by hand: ids and times descending from SQLite, pages of
// pageSize from the lowest id, SHA-1 of each page, SHA-1 of the digests.
QByteArray plainChecksum(sqlite3 *db, sqlite3_stmt *select, int pageSize)
{
    QVector<QPair<qint64, qint64>> rows;
    sqlite3_bind_int64(select, 1, 1);
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW)
        rows.append(qMakePair(qint64(sqlite3_column_int64(select, 0)), qint64(sqlite3_column_int64(select, 1))));
    // The loop stops at anything that isn't a row, so this tells the normal end from an error.
    check(rc, db);
    sqlite3_reset(select);
    // The rows arrive from the highest id down, but pages are counted from the lowest, which
    // matters for where a short page falls.
    std::reverse(rows.begin(), rows.end());
    // A page size of 0 would keep the loop below from advancing, so anything smaller than 1 counts
    // as 1.
    pageSize = std::max(1, pageSize);
    QByteArray digests;
    QByteArray page;
    unsigned char digest[EVP_MAX_MD_SIZE];
    for (int first = 0; first < rows.size(); first += pageSize) {
        page.clear();
        // The last page may be short: 250 rows in pages of 100 give pages of 100, 100 and 50. With
        // no rows the outer loop doesn't run, and the result is the SHA-1 of nothing.
        for (int i = first; i < std::min(int(rows.size()), first + pageSize); ++i) {
            // An entry is 16 bytes, the id and then the time, each as 8 bytes in little-endian
            // order. The fixed order makes the hash independent of the machine.
            char entry[16];
            qToLittleEndian(rows.at(i).first, entry);
            qToLittleEndian(rows.at(i).second, entry + 8);
            page.append(entry, 16);
        }
        sha1(page, digest);
        digests.append(reinterpret_cast<const char *>(digest), 20);
    }
    // Hashes the joined page digests: 100,000 rows in pages of 100 give 1000 digests, or 20,000
    // bytes. The page buffer digest can be reused because its content has been appended already.
    sha1(digests, digest);
    return QByteArray(reinterpret_cast<const char *>(digest), 20);
}

// A read over the file at path both ways per iteration: plain(db, select)
// with the given SELECT on a plain connection, dao(storage) through the
// storage; the results must agree (same). The timing is the DAO's.
template <typename Plain, typename Dao, typename Same>
void runReadBenchmark(benchmark::State &state, const QString &path, const char *selectSql, Plain plain, Dao dao,
                      Same same)
{
    StorageImpl storage;
    if (!storage.init(path))
        std::abort();
    // The storage and this plain connection stay open on the same file for the whole run. That
    // works because both sides only read, and it keeps opening and preparing out of the time.
    sqlite3 *db = openPlain(path);
    sqlite3_stmt *select = preparePlain(db, selectSql);
    double daoTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The same statement serves each iteration, so plain has to reset it before it returns.
        const auto plainResult = plain(db, select);
        plainTotal += timer.nsecsElapsed() / 1e9;
        timer.restart();
        const auto daoResult = dao(&storage);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Compared after the clock was read, so the check isn't timed. It makes sure that both
        // sides did the same work.
        if (!same(daoResult, plainResult))
            std::abort();
        daoTotal += seconds;
        state.SetIterationTime(seconds);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    // Counts 100,000 rows per iteration, so the file at path has to hold that many messages.
    reportRatio(state, double(kTextMessageCount) * double(state.iterations()), daoTotal, plainTotal);
}

void BM_SummaryChecksum(benchmark::State &state)
{
    const int pageSize = int(state.range(0));
    // Must outlive the run, because the copied file is deleted with it.
    QTemporaryDir dir;
    runReadBenchmark(
        state, copyOfRoomFile(dir, QStringLiteral("room.db")),
        "SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? ORDER BY TEXT_MESSAGE_ID "
        "DESC",
        [&](sqlite3 *db, sqlite3_stmt *select) { return plainChecksum(db, select, pageSize); },
        [&](StorageImpl *storage) {
            return storage->textMessageDao()->textMessageSummaryChecksumByRoomId(1, pageSize);
        },
        [](const QByteArray &a, const QByteArray &b) { return a == b; });
}
// The SELECT is the same for each size, while the number of digests goes from 100,000 at page size
// 1 down to 100 at 1000.
BENCHMARK(BM_SummaryChecksum)
    ->ArgName("page_size")
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Copies the bytes, because SQLite's pointer is valid only until the next step or reset. For NULL
// or an empty blob the pointer is null and the size 0, which gives an empty array.
QByteArray columnBlob(sqlite3_stmt *statement, int column)
{
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                      sqlite3_column_bytes(statement, column));
}

double plainMarkReadSeconds(const QString &path, qint64 userId, qint64 readUtcMillis)
{
    sqlite3 *db = openPlain(path);
    sqlite3_stmt *unread = preparePlain(
        db, "SELECT TEXT_MESSAGE_ID, PROPERTIES FROM TEXT_MESSAGE WHERE ROOM_ID = ? ORDER BY TEXT_MESSAGE_ID ASC");
    sqlite3_stmt *read = preparePlain(db, "SELECT PROPERTIES FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ?");
    sqlite3_stmt *update = preparePlain(db, "UPDATE TEXT_MESSAGE SET PROPERTIES = ? WHERE TEXT_MESSAGE_ID = ?");
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), db);
    QVector<qint64> ids;
    sqlite3_bind_int64(unread, 1, 1);
    int rc;
    // Collects the ids before anything is updated, so the table doesn't change under the running
    // SELECT. Only the read timestamps are parsed here, not the full properties.
    while ((rc = sqlite3_step(unread)) == SQLITE_ROW)
        if (!TextMessageProperties::readTimestampsFromByteArray(columnBlob(unread, 1)).contains(userId))
            ids.append(sqlite3_column_int64(unread, 0));
    check(rc, db);
    sqlite3_reset(unread);
    for (const qint64 id : ids) {
        TextMessageProperties properties;
        sqlite3_bind_int64(read, 1, id);
        // The id is the key of the table, so one step is enough. The reset below is needed before
        // the next bind, which SQLite refuses on a statement still in progress.
        if ((rc = sqlite3_step(read)) == SQLITE_ROW)
            properties = TextMessageProperties::fromByteArray(columnBlob(read, 0));
        check(rc, db);
        sqlite3_reset(read);
        // The blob is rewritten as a whole, so the time is added to the parsed properties and the
        // other values are kept.
        properties.textMessageReadTimestamps().insert(userId, readUtcMillis);
        const QByteArray bytes = properties.toByteArray();
        // bytes is bound without a copy and lives until the end of this pass, which is after the
        // step.
        sqlite3_bind_blob(update, 1, bytes.constData(), bytes.size(), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, id);
        check(sqlite3_step(update), db);
        sqlite3_reset(update);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Each message must have been unread. Running twice on one file would find none the second
    // time, so each run needs a fresh copy.
    if (ids.size() != kTextMessageCount)
        std::abort();
    sqlite3_finalize(unread);
    sqlite3_finalize(read);
    sqlite3_finalize(update);
    sqlite3_close(db);
    return seconds;
}

double daoMarkReadSeconds(const QString &path, qint64 userId, qint64 readUtcMillis)
{
    StorageImpl storage;
    if (!storage.init(path))
        std::abort();
    QElapsedTimer timer;
    timer.start();
    const QVector<qint64> ids =
        storage.textMessageDao()->setReadTimestampsForUnreadTextMessagesInRoom(1, userId, readUtcMillis);
    // Waits for the commit within the timed part, to match the COMMIT of the plain version.
    finishTurn(&storage);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (ids.size() != kTextMessageCount || storage.lostTurnCount() != 0)
        std::abort();
    return seconds;
}

void BM_MarkRoomRead(benchmark::State &state)
{
    // Builds the shared file before the first iteration; the iterations only copy it.
    roomFile();
    double daoTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        // Marking changes the file, so each side gets its own copy. The copies are made before the
        // timers inside the two functions start.
        plainTotal += plainMarkReadSeconds(copyOfRoomFile(dir, QStringLiteral("plain.db")), 1, 5000);
        const double dao = daoMarkReadSeconds(copyOfRoomFile(dir, QStringLiteral("dao.db")), 1, 5000);
        daoTotal += dao;
        state.SetIterationTime(dao);
    }
    reportRatio(state, double(kTextMessageCount) * double(state.iterations()), daoTotal, plainTotal);
}
// 100,000 unread messages of one room marked read, in one turn.
BENCHMARK(BM_MarkRoomRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100,000 issues in ten rooms by ten authors, in five statuses, with zero to
// two of five assignees; made once.
const QString &issueFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("issues.db"));
        makeStorageFile(file);
        StorageImpl storage;
        if (!storage.init(file))
            std::abort();
        // User 1 and room 1 exist already from makeStorageFile. The user with a given id is at
        // index id - 1 of the samples.
        for (qint64 id = 2; id <= 10; ++id) {
            storage.userDao()->insertUser(sampleUsers().at(int(id - 1)));
            storage.roomDao()->insertRoom(Room(id, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 1));
        }
        const IssueStatus statuses[] = {IssueStatus::Backlog, IssueStatus::ToDo, IssueStatus::InProgress,
                                        IssueStatus::ToVerify, IssueStatus::Done};
        for (int i = 1; i <= kTextMessageCount; ++i) {
            TextMessageProperties properties;
            properties.setIssueStatus(statuses[i % 5]);
            QVector<qint64> assignees;
            // Issue 7 gets one assignee, 1 + 7 % 5 = 3. Issue 8 gets two, 4 and 5, and issue 9
            // none. Two assignees of one issue always differ, as they are neighbours modulo 5.
            for (int k = 0; k < i % 3; ++k)
                assignees << 1 + (i + k) % 5;
            properties.setIssueAssignees(assignees);
            // Author and room come from the same formula, so the two ids are equal: issue 7 is by
            // user 8 in room 8.
            storage.textMessageDao()->insertTextMessage(
                TextMessage(i, 1 + i % 10, 1 + i % 10, 0, TextMessageType::Issue, TextMarkupType::TextPlain,
                            QStringLiteral("Issue %1").arg(i), properties, i, i));
        }
        return file;
    }();
    return path;
}

IssueChart plainIssueChart(sqlite3 *db, sqlite3_stmt *select, const IssueFilter &filter)
{
    QHash<IssueStatus, QVector<qint64>> idsByStatus;
    FlatSet<qint64> rooms;
    FlatSet<qint64> authors;
    FlatSet<qint64> assignees;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const qint64 author = sqlite3_column_int64(select, 1);
        const qint64 room = sqlite3_column_int64(select, 2);
        const TextMessageProperties properties = TextMessageProperties::fromByteArray(columnBlob(select, 3));
        // Filtered before anything is collected, so the rooms, authors and assignees are those of
        // matching issues only.
        if (!filter.matches(author, room, properties))
            continue;
        // The entry for a status appears with its first match, so a status without one is missing
        // from the hash. The rows come in ascending order, and so do the ids in each list.
        idsByStatus[properties.issueStatus()].append(sqlite3_column_int64(select, 0));
        rooms.insert(room);
        authors.insert(author);
        for (const qint64 assignee : properties.issueAssignees())
            assignees.insert(assignee);
    }
    check(rc, db);
    sqlite3_reset(select);
    return IssueChart(idsByStatus, rooms.vector(), authors.vector(), assignees.vector());
}

// Compares the lists element by element, so both charts need the same order as well as the same
// ids.
bool sameChart(const IssueChart &a, const IssueChart &b)
{
    return a.textMessageIdsByIssueStatus() == b.textMessageIdsByIssueStatus() && a.roomIds() == b.roomIds()
           && a.authorUserIds() == b.authorUserIds() && a.issueAssigneesUserIds() == b.issueAssigneesUserIds();
}

void BM_IssueChart(benchmark::State &state)
{
    // Issue 7 is one that passes: 7 % 5 = 2 makes it InProgress, and its only assignee is user 3.
    const IssueFilter filter({}, {}, {3}, {}, {IssueStatus::InProgress, IssueStatus::Done}, {}, false);
    runReadBenchmark(
        state, issueFile(),
        "SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PROPERTIES FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_TYPE = 256 "
        "ORDER BY TEXT_MESSAGE_ID ASC",
        [&](sqlite3 *db, sqlite3_stmt *select) { return plainIssueChart(db, select, filter); },
        [&](StorageImpl *storage) { return storage->textMessageDao()->issueChart(filter); },
        [](const IssueChart &dao, const IssueChart &plain) {
            // Two empty charts would also agree, so a filter that matches nothing is refused here.
            return sameChart(dao, plain) && !dao.textMessageIdsByIssueStatus().isEmpty();
        });
}
// 100,000 issues, a filter of two statuses and one assignee.
BENCHMARK(BM_IssueChart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

DiscussionChart plainDiscussionChart(sqlite3 *db, sqlite3_stmt *select, qint64 roomId)
{
    FlatSet<qint64> topLevelIds;
    DiscussionChart::DiscussionTextMessageIds replyIds;
    DiscussionChart::TextMessageCreatedUtcMillis createdUtcMillis;
    sqlite3_bind_int64(select, 1, roomId);
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(select, 0);
        const qint64 parentId = sqlite3_column_int64(select, 1);
        // A parent id of 0 marks a top-level message. Of the 100,000 sample messages 90,000 land
        // here and 10,000 among the replies.
        if (parentId <= 0)
            topLevelIds.insert(id);
        else
            replyIds[parentId].insert(id);
        // The ids arrive in ascending order, so each belongs at the end, and the hint spares the
        // search for its place.
        createdUtcMillis.insert(createdUtcMillis.constEnd(), id, sqlite3_column_int64(select, 2));
    }
    check(rc, db);
    sqlite3_reset(select);
    return DiscussionChart(roomId, topLevelIds, replyIds, createdUtcMillis);
}

void BM_DiscussionChart(benchmark::State &state)
{
    QTemporaryDir dir;
    runReadBenchmark(
        state, copyOfRoomFile(dir, QStringLiteral("room.db")),
        "SELECT TEXT_MESSAGE_ID, PARENT_TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? "
        "ORDER BY TEXT_MESSAGE_ID ASC",
        [](sqlite3 *db, sqlite3_stmt *select) { return plainDiscussionChart(db, select, 1); },
        [](StorageImpl *storage) { return storage->textMessageDao()->discussionChartByRoomId(1); },
        [](const DiscussionChart &dao, const DiscussionChart &plain) {
            // The size check makes sure that the chart covers the whole room, since two equally
            // incomplete charts would compare as equal.
            return dao == plain && dao.textMessageCreatedUtcMillis().size() == kTextMessageCount;
        });
}
// A room of 100,000 messages, every tenth a reply.
BENCHMARK(BM_DiscussionChart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The commits and the stall measurement depend on Qt's event loop, so the application object
    // must exist before a benchmark runs.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
