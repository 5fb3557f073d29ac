/*
 * Tests how a StorageImpl creates its file, prepares statements and groups writes into
 * transactions, using a small ITEM table on a real file. insertItem writes through a prepared
 * statement, which opens a transaction; the TransactionAutomator commits it once control is back
 * in the event loop. The tests therefore write, let events run, and then count rows with rowCount,
 * which does not see uncommitted ones. Other tests hold a read lock, cap the page count or issue a
 * ROLLBACK to see when writes are retried, kept or reported lost.
 */
#include "storage/storage_exception.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"
#include "storage/storage_impl/src/impl/sql_error_text.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

// Gives -1 when the file cannot be examined. The mask drops the file type, so a regular file of
// mode 0100600 comes back as 0600 and compares directly with the expected permissions.
int fileMode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Passed as pointers, since the statement cache tells literals apart by more than their content: a
// repeated call through the same constant finds the same prepared query.
const char *const kInsertItem = "INSERT INTO ITEM (ITEM_ID, NAME) VALUES (?, ?)";
const char *const kSelectItem = "SELECT NAME FROM ITEM WHERE ITEM_ID = ?";

using ReadLock = storage_test::ReadLock;

} // namespace

// Frame, statements and transactions over a real file, with a table of its own
// so that nothing here depends on the entity DAOs.
class StorageFrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Must be released before m_dir, since closing the storage can still commit to the file.
    std::unique_ptr<StorageImpl> m_storage;
    QString m_path;

    storage_impl::DaoImplNeeds *needs() { return m_storage->daoImplNeeds(); }
    // A SQLite commit hook. It returns zero to let the COMMIT go on; any other value would turn it
    // into a rollback.
    static int countCommit(void *commits)
    {
        ++*static_cast<int *>(commits);
        return 0;
    }

    // Replaces a storage that is already there. IF NOT EXISTS lets a test open the same file a
    // second time and find its rows.
    void openStorage()
    {
        m_storage.reset(new StorageImpl);
        QVERIFY(m_storage->init(m_path));
        needs()->execSqlQuery(
            QStringLiteral("CREATE TABLE IF NOT EXISTS ITEM (ITEM_ID INTEGER PRIMARY KEY, NAME TEXT UNIQUE)"));
    }
    // Preparing the INSERT is what opens the turn's transaction, so a caller finds it open
    // afterwards and has to let events run before the row is in the file.
    void insertItem(qint64 id, const QString &name)
    {
        QSqlQuery *query = needs()->preparedQuery(kInsertItem);
        query->bindValue(0, id);
        query->bindValue(1, name);
        query->exec();
        // Turns a failed exec into a StorageException that names this method; without it a refused
        // row would pass unnoticed.
        STORAGE_IMPL_CHECK_QUERY(*query);
    }
    // The connection is registered under the file path. The false argument keeps Qt from opening
    // it as a side effect.
    QSqlDatabase connection() const { return QSqlDatabase::database(m_path, false); }
    // One stored row, then room for two pages more: a large insert fills it.
    void openNearlyFullStorage()
    {
        openStorage();
        insertItem(1, QStringLiteral("before"));
        // The first row has to be committed before the pages are counted, or the count would not
        // describe the stored file.
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(1));
        QSqlQuery pages = connection().exec(QStringLiteral("PRAGMA page_count"));
        QVERIFY(pages.next());
        const int pageCount = pages.value(0).toInt();
        pages = QSqlQuery();
        // With 10 pages in use the file may reach 12. A short row still fits, while one of 200000
        // characters does not.
        connection().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pageCount + 2));
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // None of the three folders exists yet, so a test that opens the storage also makes it
        // create the whole chain.
        m_path = m_dir->filePath(QStringLiteral("a/b/c/tolvar_server_database_v9.db"));
    }
    void cleanup()
    {
        // The storage goes first: its destructor commits an open transaction and needs the file
        // for that.
        m_storage.reset();
        m_dir.reset();
    }

    void initCreatesPrivateFolderChainAndFile()
    {
        openStorage();
        QVERIFY(QFile::exists(m_path));
        QCOMPARE(m_storage->databaseFilePathName(), m_path);
        // Each level is checked on its own, since creating a chain with one call could leave the
        // upper folders with wider permissions than the last.
        for (const char *level : {"a", "a/b", "a/b/c"})
            QCOMPARE(fileMode(m_dir->filePath(QString::fromLatin1(level))), 0700);
        QCOMPARE(fileMode(m_path), 0600);
        // The parent that existed before keeps its mode.
        QVERIFY(fileMode(m_dir->path()) != -1);

        // The journal of an open transaction takes the file's mode.
        insertItem(1, QStringLiteral("one"));
        // No event has run since the insert, so the transaction is still open and its rollback
        // journal is on disk. The journal holds old page content, so its mode matters as much as
        // that of the database.
        QVERIFY(QFile::exists(m_path + QStringLiteral("-journal")));
        QCOMPARE(fileMode(m_path + QStringLiteral("-journal")), 0600);
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(1));

        // SQLite keeps this setting per connection, so it has to be asked on the storage's own
        // one; another connection would report its own value.
        QSqlQuery pragma = connection().exec(QStringLiteral("PRAGMA foreign_keys"));
        QVERIFY(pragma.next());
        QCOMPARE(pragma.value(0).toInt(), 1);
        pragma = connection().exec(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(pragma.next());
        QCOMPARE(pragma.value(0).toString(), QStringLiteral("delete"));
        // Drops the last result, so that no query of this connection is left when the storage
        // closes it.
        pragma = QSqlQuery();
        QCOMPARE(
            storage_test::readColumn(m_path, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'ID_COUNTER'"))
                .size(),
            1);
        m_storage.reset();
        // Looked for after closing: these are the side files of write-ahead logging, which the
        // delete journal mode does without.
        QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(m_path + QStringLiteral("-shm")));
    }

    void existingFileIsNarrowedAndKept()
    {
        openStorage();
        insertItem(7, QStringLiteral("seven"));
        // The first id drawn in a new file is 1. The draw is a write too, and the reset below
        // commits it together with the row.
        QCOMPARE(m_storage->daoImplNeeds()->entityIdCounterDao()->nextEntityId(EntityType::Room), qint64(1));
        m_storage.reset();
        // Widens the file to 0644, so the 0600 seen after reopening has to come from init and not
        // from the file's creation.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

        openStorage();
        QCOMPARE(fileMode(m_path), 0600);
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(1));
        // The counter goes on from the file: had it started anew, this would be 1 again and a
        // stored id would be handed out twice.
        QCOMPARE(m_storage->daoImplNeeds()->entityIdCounterDao()->nextEntityId(EntityType::Room), qint64(2));
    }

    void initFailures()
    {
        test_support::LogCapture log;
        m_storage.reset(new StorageImpl);
        // An empty path is refused without using up the object: the same storage can be
        // initialized with a proper path right after, and just the call after that is turned down.
        QVERIFY(!m_storage->init(QString()));
        QVERIFY(log.anyContains(QStringLiteral("The databaseFilePathName is empty.")));
        QVERIFY(m_storage->init(m_path));
        QVERIFY(!m_storage->init(m_path));
        QVERIFY(log.anyContains(QStringLiteral("Already initialized.")));

        // A folder that cannot be made: its parent is a plain file.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // On the stack and not in m_storage, as its failed init leaves it unusable for the checks
        // that follow.
        StorageImpl noFolder;
        log.clear();
        QVERIFY(!noFolder.init(m_dir->filePath(QStringLiteral("blocker/sub/x.db"))));
        QCOMPARE(log.matching(QStringLiteral("Cannot create folder:")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("Cannot create folder:")).first().type, QtCriticalMsg);
        // Here the failed attempt does count: once a real path was tried, the object refuses
        // another one, even a path that would work.
        QVERIFY(!noFolder.init(m_path));
        QVERIFY(log.anyContains(QStringLiteral("Already initialized.")));

        // A path that names a folder cannot be opened as a database.
        StorageImpl noFile;
        // Opening fails later than in the case before: the parent folder exists, but SQLite cannot
        // open a directory as its file.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("folder.db")));
        log.clear();
        QVERIFY(!noFile.init(m_dir->filePath(QStringLiteral("folder.db"))));
        QVERIFY(log.anyContains(QStringLiteral("Cannot open database:")));
    }

    // The exception keeps both parts apart and joins them just for the text; a copy has to carry
    // both, as exceptions may be copied when thrown.
    void exceptionText()
    {
        const StorageException exception(QStringLiteral("W"), QStringLiteral("M"));
        QCOMPARE(exception.toString(), QStringLiteral("StorageException at W - M"));
        const StorageException copy = exception;
        QCOMPARE(copy.where(), QStringLiteral("W"));
        QCOMPARE(copy.message(), QStringLiteral("M"));
    }

    // Expected text: a name for the type, then the driver text, the database text and QSqlError's
    // own text, joined by semicolons with empty parts left out. With driver text d and no database
    // text, the third type gives "Transaction failed error; d; d", the second d being QSqlError's
    // text.
    void sqlErrorText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << QString() << QString() << "No error occurred";
        QTest::newRow("connection") << 1 << QString() << QString() << "Connection error";
        // QSqlError's own text puts the database part before the driver part, which is why the end
        // of the expected string has them the other way round.
        QTest::newRow("statement") << 2 << "UNIQUE constraint failed: USER.USER_NAME"
                                   << "Unable to fetch row"
                                   << "SQL statement syntax error; Unable to fetch row; UNIQUE constraint failed: "
                                      "USER.USER_NAME; UNIQUE constraint failed: USER.USER_NAME Unable to fetch row";
        QTest::newRow("transaction") << 3 << QString() << "d"
                                     << "Transaction failed error; d; d";
        QTest::newRow("unknown") << 4 << "b" << QString() << "Unknown error; b; b";
        // A type outside the enumeration falls back to its number, so even an error without any
        // text gives a line that says something.
        QTest::newRow("outside, empty") << 7 << QString() << QString() << "QSqlError (7)";
    }
    void sqlErrorText()
    {
        QFETCH(int, type);
        QFETCH(QString, database);
        QFETCH(QString, driver);
        QFETCH(QString, expected);
        // QSqlError takes the driver text first, the reverse of the column order above; with the
        // two swapped, the statement row would fail.
        const QSqlError error(driver, database, QSqlError::ErrorType(type));
        QCOMPARE(storage_impl::sqlErrorText(error), expected);
    }

    void preparedQueryCacheAndTransactionStart()
    {
        openStorage();
        storage_impl::TransactionAutomator *automator = needs()->transactionAutomator();
        // A SELECT takes no transaction, so plain reads do not hold up the turn. The second call
        // must return the same object and not an equal one, since callers bind and run it in
        // place.
        QSqlQuery *first = needs()->preparedQuery(kSelectItem);
        QCOMPARE(needs()->preparedQuery(kSelectItem), first);
        QVERIFY(!automator->isTransactionOpen());
        QVERIFY(first->isForwardOnly());

        // Same content, other literal: another entry.
        static const char otherLiteral[] = "SELECT NAME FROM ITEM WHERE ITEM_ID = ?";
        // An array of its own has an address different from the constant's, whatever the compiler
        // does with equal literals. The two calls must therefore give two queries.
        QVERIFY(needs()->preparedQuery(otherLiteral) != first);

        // Each of these just reads and yet opens a transaction, unlike the upper-case SELECT
        // above. What counts is how the text begins: anything not recognized as a read is handled
        // as a write.
        for (const char *sql :
             {"select NAME from ITEM", "WITH X AS (SELECT 1) SELECT * FROM X", "PRAGMA user_version"}) {
            // The transaction of the previous round has to be closed, or the check after preparing
            // would pass without proving anything.
            QVERIFY(!automator->isTransactionOpen());
            needs()->preparedQuery(sql);
            QVERIFY2(automator->isTransactionOpen(), sql);
            QTRY_VERIFY(!automator->isTransactionOpen());
        }

        test_support::LogCapture log;
        static const char broken[] = "SELECT FROM NOWHERE";
        try {
            needs()->preparedQuery(broken);
            QFAIL("no exception");
        } catch (const StorageException &exception) {
            // The exception names the function that prepared, then the step that failed, the
            // driver's text and the statement, so a log line is enough to find the broken SQL.
            QVERIFY(exception.where().startsWith(QStringLiteral("storage_impl::DaoImplNeeds::preparedQuery:")));
            QVERIFY(exception.message().startsWith(QStringLiteral("QSqlQuery::prepare() failed; ")));
            QVERIFY(exception.message().endsWith(QStringLiteral("; SELECT FROM NOWHERE")));
        }
        // One failure gives one log line; the exception itself is not logged a second time on its
        // way out.
        QCOMPARE(log.matching(QStringLiteral("QSqlQuery::prepare() failed")).size(), 1);
        // A failed text is prepared again, and fails again, on the next call.
        QVERIFY_EXCEPTION_THROWN(needs()->preparedQuery(broken), StorageException);
    }

    void oneTransactionPerTurn()
    {
        openStorage();
        storage_test::StatementTrace trace(connection());
        storage_test::EventDispatch dispatch;
        // No row count is negative, so a value of 0 below proves that the handler ran and counted.
        qint64 seenInsideTurn = -1;
        dispatch.post([&]() {
            insertItem(1, QStringLiteral("one"));
            insertItem(2, QStringLiteral("two"));
            // Counted from outside the storage's transaction: 0 here, although two inserts have
            // succeeded, shows that they are not in the file yet.
            seenInsideTurn = storage_test::rowCount(m_path, QStringLiteral("ITEM"));
        });
        QTRY_COMPARE(dispatch.handled(), 1);
        QCOMPARE(seenInsideTurn, qint64(0));
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(2));
        // Two writes and yet one BEGIN and one COMMIT: the second insert joined the transaction
        // that the first one opened.
        QCOMPARE(trace.count("BEGIN TRANSACTION"), 1);
        QCOMPARE(trace.count("COMMIT"), 1);
        // Taken off while the connection is still open, as the trace object ends with this method
        // and the connection outlives it.
        trace.detach(connection());
    }

    void failingWriteKeepsEarlierWriteOfTurn()
    {
        openStorage();
        storage_test::EventDispatch dispatch;
        test_support::LogCapture log;
        // The second insert breaks the UNIQUE rule and throws out of the handler, so the third is
        // not reached. SQLite undoes just the failing statement, and the first row stays in the
        // open transaction to be committed at the end of the turn.
        dispatch.post([&]() {
            insertItem(1, QStringLiteral("one"));
            insertItem(2, QStringLiteral("one")); // UNIQUE
            insertItem(3, QStringLiteral("never"));
        });
        // The dispatcher collects what leaves the handler; exactly one exception is expected.
        QTRY_COMPARE(dispatch.caught().size(), 1);
        QVERIFY(
            dispatch.caught().first().startsWith(QStringLiteral("StorageException at StorageFrameTest::insertItem:")));
        QVERIFY(dispatch.caught().first().contains(QStringLiteral("UNIQUE constraint failed: ITEM.NAME")));
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(1));
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT NAME FROM ITEM")),
                 QVariantList() << QStringLiteral("one"));
        QVERIFY(!log.matching(QStringLiteral("UNIQUE constraint failed")).isEmpty());
    }

    void destructionCommitsOpenTransactionOnce()
    {
        openStorage();
        int commits = 0;
        // The hook sees each COMMIT of the connection, so a second one at closing would be
        // counted. It needs no removal, since the connection closes while the counter is still
        // alive.
        sqlite3_commit_hook(
            storage_test::sqliteHandle(connection()),
            [](void *count) {
                ++*static_cast<int *>(count);
                return 0;
            },
            &commits);
        insertItem(1, QStringLiteral("one"));
        // Nothing has let events run, so the row's only way into the file is the commit in the
        // destructor.
        QVERIFY(needs()->transactionAutomator()->isTransactionOpen());
        m_storage.reset();
        QCOMPARE(commits, 1);
        // Runs whatever the automator may have left queued. A timer that outlived its owner would
        // act here and not in some later test.
        QCoreApplication::processEvents();
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(1));
    }

    // Another connection's lock refuses the COMMIT: the transaction stays open,
    // the writes of later turns join it, and the retry stores them all once the
    // lock is gone. Nothing is reported lost.
    void busyCommitIsRetriedUntilTheLockIsGone()
    {
        openStorage();
        insertItem(1, QStringLiteral("first"));
        QTRY_COMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(1));
        int reports = 0;
        m_storage->setLostTurnHandler([&reports]() { ++reports; });

        {
            ReadLock lock;
            // The reader's shared lock does not keep the insert below from starting a write
            // transaction, but SQLite needs the file for itself to COMMIT.
            QVERIFY(lock.take(m_path, QStringLiteral("ITEM")));

            test_support::LogCapture log;
            insertItem(2, QStringLiteral("second"));
            // The connection's own setting: a deferred COMMIT returns at once
            // and leaves the waiting to the retry timer. The bound is far
            // below the driver's default wait of 5 s, so load cannot break it.
            QElapsedTimer commitTime;
            commitTime.start();
            // Called directly and not left to the event loop, so that the time measured is that of
            // a single attempt.
            needs()->transactionAutomator()->commit();
            QVERIFY2(commitTime.elapsed() < 1000, qPrintable(QString::number(commitTime.elapsed())));
            QVERIFY(!log.matching(QStringLiteral("COMMIT deferred")).isEmpty());
            const test_support::CapturedLog line = log.matching(QStringLiteral("COMMIT deferred")).first();
            QCOMPARE(line.type, QtWarningMsg);
            QVERIFY(line.message.contains(QStringLiteral("database is locked")));
            QVERIFY(needs()->transactionAutomator()->isTransactionOpen());
            // Asks SQLite itself: zero means its transaction is still open. The automator's own
            // flag could say so even after SQLite had dropped the writes.
            QVERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(connection())) == 0);
            // A write of a later turn joins the waiting transaction.
            QCoreApplication::processEvents();
            insertItem(3, QStringLiteral("third"));
            QVERIFY(log.matching(QStringLiteral("COMMIT failed")).isEmpty());
            lock.release();
        }
        // Committed first: a reader meanwhile would wait for the pending lock.
        QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        // The first row, the one whose COMMIT was refused and the one that joined later.
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(3));
        QCOMPARE(reports, 0);
        QCOMPARE(m_storage->lostTurnCount(), qint64(0));
    }

    // An event scope undoes its own writes and keeps the turn's earlier
    // ones; when SQLite has dropped the whole transaction meanwhile, the
    // turn is reported lost instead.
    void eventScopeRollsBackToItsSavepoint()
    {
        openStorage();
        QSqlDatabase db = connection();
        // A second automator on the storage's connection, so that begin and the scopes can be
        // driven by hand. Rows go in through db and not through insertItem, which would start the
        // storage's own automator on the same connection.
        storage_impl::TransactionAutomator automator(&db);
        int reports = 0;
        automator.setLostTurnHandler([&] { ++reports; });
        // begin comes before each write, also when a transaction is already open; it is then
        // joined. Both marks in the text take the id, so 4 gives the name n4 and no two rows
        // clash.
        const auto insert = [&](int id) {
            automator.begin();
            QVERIFY(!db.exec(QStringLiteral("INSERT INTO ITEM VALUES (%1, 'n%1')").arg(id)).lastError().isValid());
        };
        insert(1);
        automator.beginEventScope();
        insert(2);
        insert(3);
        // Takes back rows 2 and 3. Row 1 was written before the scope began and stays.
        QVERIFY(automator.rollBackEventScope());
        automator.beginEventScope();
        insert(4);
        automator.endEventScope();
        QTRY_VERIFY(!automator.isTransactionOpen());
        // Rows 1 and 4 are left, the one from before the failed scope and the one from the scope
        // that ended well.
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(2));
        QCOMPARE(reports, 0);

        test_support::LogCapture log;
        automator.beginEventScope();
        // The turn before was committed, so this write opens a new transaction; no earlier row can
        // be affected by what follows.
        insert(5);
        QVERIFY(!db.exec(QStringLiteral("ROLLBACK")).lastError().isValid()); // as SQLite does on a full disk
        // The savepoint went with the transaction, so there is nothing to roll back to. The false
        // result tells the caller that more than this scope is gone, and the handler has run by
        // the time the call returns.
        QVERIFY(!automator.rollBackEventScope());
        QCOMPARE(reports, 1);
        QCOMPARE(automator.lostTurnCount(), qint64(1));
        QVERIFY(!automator.isTransactionOpen());
        QCOMPARE(log.matching(QStringLiteral("writes of this event-loop turn are lost")).size(), 1);
        // A scope without writes sets no savepoint and costs nothing.
        automator.beginEventScope();
        // True although nothing was undone: a scope that wrote nothing has nothing to lose, so
        // this is not a failure.
        QVERIFY(automator.rollBackEventScope());
        QVERIFY(!automator.isTransactionOpen());
    }

    // The automator tells when a turn's transaction opened and how it ended:
    // committed (a deferred COMMIT only once its retry succeeded), or lost
    // (after the lost-turn handler, so the cache has forgotten the writes).
    void transactionSignalsFollowEachTurn()
    {
        openStorage();
        QSqlDatabase db = connection();
        // The short second argument leaves room for several COMMIT attempts within the 50 ms wait
        // below.
        storage_impl::TransactionAutomator automator(&db, 10);
        QStringList seen;
        connect(&automator, &storage_impl::TransactionAutomator::transactionOpened, this,
                [&] { seen << QStringLiteral("opened"); });
        // Counts the rows inside the slot, from outside the transaction, so the text proves that
        // the data was in the file when the signal came, not just some time later.
        connect(&automator, &storage_impl::TransactionAutomator::transactionCommitted, this, [&] {
            seen
                << QStringLiteral("committed with %1 rows").arg(storage_test::rowCount(m_path, QStringLiteral("ITEM")));
        });
        connect(&automator, &storage_impl::TransactionAutomator::transactionLost, this,
                [&] { seen << QStringLiteral("lost"); });
        automator.setLostTurnHandler([&] { seen << QStringLiteral("handler"); });
        const auto insert = [&](int id) {
            automator.begin();
            QVERIFY(!db.exec(QStringLiteral("INSERT INTO ITEM VALUES (%1, 'n%1')").arg(id)).lastError().isValid());
        };
        insert(1);
        insert(2);
        QTRY_VERIFY(!automator.isTransactionOpen());
        // Two writes announce one opening, and the commit is told with both rows in place.
        QCOMPARE(seen, (QStringList {"opened", "committed with 2 rows"}));

        seen.clear();
        {
            ReadLock lock;
            QVERIFY(lock.take(m_path, QStringLiteral("ITEM")));
            insert(3);
            // Several refused retries tell nothing.
            QTest::qWait(50);
            QVERIFY(automator.isTransactionOpen());
            // The signal for the commit must not come with the first attempt: a listener would
            // tell others about rows that are not stored yet.
            QCOMPARE(seen, QStringList {"opened"});
        }
        QTRY_VERIFY(!automator.isTransactionOpen());
        QCOMPARE(seen, (QStringList {"opened", "committed with 3 rows"}));

        seen.clear();
        insert(4);
        QVERIFY(!db.exec(QStringLiteral("ROLLBACK")).lastError().isValid()); // as SQLite does on a full disk
        // The automator does not see the ROLLBACK itself; it finds out when it tries to finish the
        // turn, and closes its side then.
        QTRY_VERIFY(!automator.isTransactionOpen());
        QCOMPARE(seen, (QStringList {"opened", "handler", "lost"}));
        // Row 4 is gone and the three committed rows are untouched.
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(3));
    }

    // A deferral that goes on is told at critical level once it passes the
    // limit, then at most once per limit; the transaction is still kept.
    void longDeferralIsLoggedAtMostOncePerLimit()
    {
        openStorage();
        QSqlDatabase db = connection();
        // Short enough for two reports within a test; the first is due after 300 ms, the second
        // not before 600 ms.
        const int limitMs = 300;
        storage_impl::TransactionAutomator automator(&db, 10, limitMs);
        ReadLock lock;
        QVERIFY(lock.take(m_path, QStringLiteral("ITEM")));
        test_support::LogCapture log;
        QElapsedTimer deferral;
        // Started before the first write, so the measured time covers the whole deferral and the
        // lower bound below cannot fail on a slow machine.
        deferral.start();
        // The writes go straight to the connection, so the automator knows of them through begin
        // alone; three calls give the "3 writes wait" of the message.
        for (int id = 1; id <= 3; ++id) {
            automator.begin();
            QVERIFY(!db.exec(QStringLiteral("INSERT INTO ITEM VALUES (%1, 'n%1')").arg(id)).lastError().isValid());
        }
        const QString text = QStringLiteral("COMMIT deferred for ");
        QTRY_COMPARE(log.matching(text).size(), 1);
        const test_support::CapturedLog first = log.matching(text).first();
        QCOMPARE(first.type, QtCriticalMsg);
        // Anchored at both ends, so the whole message is fixed apart from the number of
        // milliseconds, which is checked against the limit.
        const QRegularExpressionMatch match =
            QRegularExpression(
                QStringLiteral("^COMMIT deferred for (\\d+) ms, the database is still busy; 3 writes wait$"))
                .match(first.message);
        QVERIFY2(match.hasMatch(), qPrintable(first.message));
        QVERIFY(match.captured(1).toInt() >= limitMs);
        // The longer timeout allows for a loaded machine; the wait ends as soon as the second line
        // is there.
        QTRY_COMPARE_WITH_TIMEOUT(log.matching(text).size(), 2, 10000);
        QVERIFY2(deferral.elapsed() >= 2 * limitMs, qPrintable(QString::number(deferral.elapsed())));
        QVERIFY(automator.isTransactionOpen());

        lock.release();
        QTRY_VERIFY(!automator.isTransactionOpen());
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(3));
        QCOMPARE(automator.lostTurnCount(), qint64(0));
    }

    // The commit at destruction runs after the cache in front (the owner of
    // the handler) is gone: when the lock outlasts its tries, the failure is
    // logged once, the handler left alone.
    void failedCommitAtDestructionIsLoggedOnly()
    {
        openStorage();
        // The handler holds a plain pointer to this number. Once the number is released below,
        // calling the handler would write to freed memory, which is what the destructor has to
        // avoid.
        auto handlerOwner = std::make_unique<int>(0);
        m_storage->setLostTurnHandler([owner = handlerOwner.get()]() { ++*owner; });
        {
            ReadLock lock;
            QVERIFY(lock.take(m_path, QStringLiteral("ITEM")));

            insertItem(1, QStringLiteral("lost"));
            test_support::LogCapture log;
            handlerOwner.reset();
            // The final tries end within their time limit (plus slack for a
            // loaded machine), not after the driver's wait per try.
            QElapsedTimer shutdownTime;
            shutdownTime.start();
            // The destructor cannot fall back on the retry timer, since no event loop runs within
            // it; it has to try by itself and give up at some point.
            m_storage.reset();
            QVERIFY2(shutdownTime.elapsed() < storage_impl::TransactionAutomator::FinalCommitTimeLimitMs + 2000,
                     qPrintable(QString::number(shutdownTime.elapsed())));
            const QList<test_support::CapturedLog> lines = log.matching(QStringLiteral("COMMIT failed"));
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first().type, QtCriticalMsg);
            lock.release();
        }
        // The row is really gone, so the one critical log line is the only trace of it.
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(0));
    }

    // A full database: whatever SQLite does with the transaction after the
    // failed statement, the turn is reported lost exactly when the earlier
    // write of the turn did not reach the file.
    void fullDatabaseNeverReportsALostTurnAsFine()
    {
        openNearlyFullStorage();
        // A failed check in a helper returns from the helper alone; without this test the method
        // would go on with a file that was not prepared.
        if (QTest::currentTestFailed())
            return;

        storage_test::EventDispatch dispatch;
        test_support::LogCapture log;
        // The short row fits into the spare pages, the long one does not. The exception ends the
        // handler after the first write has succeeded, which is the write whose fate is in
        // question.
        dispatch.post([&]() {
            insertItem(2, QStringLiteral("small"));
            insertItem(3, QString(200000, QLatin1Char('x')));
        });
        QTRY_COMPARE(dispatch.caught().size(), 1);
        QVERIFY(dispatch.caught().first().contains(QStringLiteral("database or disk is full")));
        QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        // Two rows mean that the first one and the short one were stored. One row means that
        // SQLite dropped the transaction, and then exactly one lost turn and one failed COMMIT
        // must be on record.
        const bool smallStored = storage_test::rowCount(m_path, QStringLiteral("ITEM")) == 2;
        QCOMPARE(m_storage->lostTurnCount(), smallStored ? qint64(0) : qint64(1));
        QCOMPARE(log.matching(QStringLiteral("COMMIT failed")).size(), smallStored ? 0 : 1);
    }

    // A full database makes SQLite roll the whole transaction back. The next
    // write of the turn reports that loss at once and opens a new
    // transaction, so the second handler's row is stored and no lost report
    // covers it.
    void droppedTransactionIsReportedBeforeTheNextWrite()
    {
        openNearlyFullStorage();
        if (QTest::currentTestFailed())
            return;

        bool secondWritten = false;
        QStringList reports;
        // Notes on which side of the second write the report came. A report after it would make
        // the cache forget a row that is in fact stored.
        m_storage->setLostTurnHandler([&]() {
            reports << (secondWritten ? QStringLiteral("after the second row") : QStringLiteral("before it"));
        });
        storage_test::EventDispatch dispatch;
        test_support::LogCapture log;
        QString firstFailure;
        bool transactionDropped = false;
        dispatch.post([&]() {
            // Caught inside the handler so that the same turn can go on writing, as it does when
            // another event follows.
            try {
                insertItem(2, QStringLiteral("small"));
                insertItem(3, QString(200000, QLatin1Char('x')));
            } catch (const StorageException &exception) {
                firstFailure = exception.toString();
            }
            // Non-zero means that SQLite has no transaction open any more, although the automator
            // has not been told.
            transactionDropped = sqlite3_get_autocommit(storage_test::sqliteHandle(connection())) != 0;
            // The next handler of the same turn.
            insertItem(4, QStringLiteral("second"));
            secondWritten = true;
        });
        QTRY_COMPARE(dispatch.handled(), 1);
        QVERIFY(firstFailure.contains(QStringLiteral("database or disk is full")));
        QVERIFY(transactionDropped);
        QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        // The short row went with the dropped transaction, while the row written after it was
        // committed in a new one.
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT NAME FROM ITEM ORDER BY ITEM_ID")),
                 QVariantList() << QStringLiteral("before") << QStringLiteral("second"));
        // Exactly one report, and before the second row: the loss is not told again when the new
        // transaction commits.
        QCOMPARE(reports, QStringList {QStringLiteral("before it")});
        QCOMPARE(m_storage->lostTurnCount(), qint64(1));
        const QList<test_support::CapturedLog> lines = log.matching(QStringLiteral("are lost"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
    }

    void createIndexes()
    {
        openStorage();
        needs()->execSqlQuery(QStringLiteral("CREATE TABLE R (USER_ID INTEGER, ROOM_ID INTEGER)"));
        // The second round finds the indexes in place and must not throw, as happens each time an
        // existing file is opened.
        for (int round = 0; round < 2; ++round)
            needs()->createIndexesIfNotExists(QStringLiteral("R"),
                                              {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID")});
        // An empty column list is allowed and creates nothing.
        needs()->createIndexesIfNotExists(QStringLiteral("R"), {});
        // Sorted by name, so ROOM_ID comes first although it was given second. The index name is
        // made of IDX, the table and the column, which keeps the names of two tables apart.
        QCOMPARE(storage_test::readColumn(m_path, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                                                 "AND tbl_name = 'R' ORDER BY name")),
                 QVariantList() << QStringLiteral("CREATE INDEX IDX_R_ROOM_ID ON R(ROOM_ID)")
                                << QStringLiteral("CREATE INDEX IDX_R_USER_ID ON R(USER_ID)"));
        // Neither the table nor its indexes went through the automator, so nothing waits for the
        // end of the turn.
        QVERIFY(!needs()->transactionAutomator()->isTransactionOpen());

        test_support::LogCapture log;
        try {
            needs()->createIndexesIfNotExists(QStringLiteral("R"), {QStringLiteral("NOPE"), QStringLiteral("ROOM_ID")});
            QFAIL("no exception");
        } catch (const StorageException &exception) {
            QVERIFY(
                exception.where().startsWith(QStringLiteral("storage_impl::DaoImplNeeds::createIndexesIfNotExists:")));
            QVERIFY(exception.message().contains(QStringLiteral("no such column: NOPE")));
        }
        // Without IF NOT EXISTS a second CREATE fails, and execSqlQuery has to throw and log it,
        // not pass over it.
        QVERIFY_EXCEPTION_THROWN(needs()->execSqlQuery(QStringLiteral("CREATE TABLE R (X)")), StorageException);
        QVERIFY(log.anyContains(QStringLiteral("table R already exists")));
    }

    void entityIdCounter()
    {
        openStorage();
        storage_impl::EntityIdCounterDaoImpl *counter = needs()->entityIdCounterDao();
        QCOMPARE(counter->nextEntityId(EntityType::Room), qint64(1));
        QCOMPARE(counter->nextEntityId(EntityType::Room), qint64(2));
        // Starts at 1 although two rooms were counted before: each entity type has its own
        // sequence.
        for (qint64 expected = 1; expected <= 3; ++expected)
            QCOMPARE(counter->nextEntityId(EntityType::User), expected);
        QCOMPARE(counter->nextEntityId(EntityType::TextMessage), qint64(1));
        QCOMPARE(counter->nextEntityId(EntityType::Attachment), qint64(1));
        QCOMPARE(counter->nextEntityId(EntityType::LocalDataItem), qint64(1));
        // Draws for other types in between have not moved this sequence.
        QCOMPARE(counter->nextEntityId(EntityType::Room), qint64(3));
        // The counter's writes belong to the turn's transaction.
        QVERIFY(needs()->transactionAutomator()->isTransactionOpen());
        QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        // The table stores the next id and not the last one: three draws leave 4, one draw leaves
        // 2.
        QCOMPARE(storage_test::readColumn(
                     m_path, QStringLiteral(
                                 "SELECT ENTITY_TYPE || ':' || NEXT_ENTITY_ID FROM ID_COUNTER ORDER BY ENTITY_TYPE")),
                 QVariantList() << "1:4"
                                << "2:4"
                                << "3:2"
                                << "5:2"
                                << "6:2");
    }

    // A row and the id drawn for it are one durable transaction: one COMMIT
    // per turn, none of SQLite's own for the counter.
    void idAndRowCommitTogether()
    {
        openStorage();
        // Nothing from opening the storage may still be waiting, or its COMMIT would be counted
        // with the three turns.
        QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        int commits = 0;
        sqlite3_commit_hook(storage_test::sqliteHandle(connection()), &StorageFrameTest::countCommit, &commits);
        storage_test::EventDispatch dispatch;
        for (int turn = 0; turn < 3; ++turn) {
            dispatch.post([&]() {
                // The id is drawn first and used for the row in the same handler, so both writes
                // fall into one turn.
                const qint64 id = needs()->entityIdCounterDao()->nextEntityId(EntityType::TextMessage);
                insertItem(id, QStringLiteral("item %1").arg(id));
            });
            // Each turn ends before the next is posted; otherwise several handlers could share a
            // transaction and the count would be below three.
            QTRY_COMPARE(dispatch.handled(), turn + 1);
            QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        }
        QCOMPARE(storage_test::rowCount(m_path, QStringLiteral("ITEM")), qint64(3));
        // A counter that stored its value by a statement of its own would add a COMMIT per turn
        // and give six.
        QCOMPARE(commits, 3);
        // The connection stays open after this method, while the counter is a local; a later
        // COMMIT would write through a dead pointer.
        sqlite3_commit_hook(storage_test::sqliteHandle(connection()), nullptr, nullptr);
    }

    // A failed event undoes the counter's write with its own; the ids it
    // drew are not handed out again.
    void rolledBackCounterReturnsNoIdTwice()
    {
        openStorage();
        QTRY_VERIFY(!needs()->transactionAutomator()->isTransactionOpen());
        storage_impl::TransactionAutomator *automator = needs()->transactionAutomator();
        storage_impl::EntityIdCounterDaoImpl *counter = needs()->entityIdCounterDao();
        QCOMPARE(counter->nextEntityId(EntityType::Room), qint64(1));
        // Room 1 was drawn before the scope and stays on record; the two draws that follow are the
        // ones to be undone.
        automator->beginEventScope();
        QCOMPARE(counter->nextEntityId(EntityType::Room), qint64(2));
        QCOMPARE(counter->nextEntityId(EntityType::User), qint64(1));
        QVERIFY(automator->rollBackEventScope());
        // The stored counter went back to the value from before the scope, yet the next room is 3
        // and not 2. An id that has been given out may already be known elsewhere, so it is
        // skipped.
        QCOMPARE(counter->nextEntityId(EntityType::Room), qint64(3));
        QCOMPARE(counter->nextEntityId(EntityType::User), qint64(2));
        QTRY_VERIFY(!automator->isTransactionOpen());
        // The user row was first written inside the scope and went with it. The draw after the
        // rollback has to write it anew, with 3 after id 2; rooms stand at 4 after id 3.
        QCOMPARE(storage_test::readColumn(
                     m_path, QStringLiteral(
                                 "SELECT ENTITY_TYPE || ':' || NEXT_ENTITY_ID FROM ID_COUNTER ORDER BY ENTITY_TYPE")),
                 QVariantList() << "1:3"
                                << "2:4");
    }

    void inListRead()
    {
        openStorage();
        needs()->execSqlQuery(QStringLiteral("CREATE TABLE N (ID INTEGER PRIMARY KEY, RANK INTEGER)"));
        QSqlDatabase db = connection();
        // One explicit transaction for the 60000 rows; without it SQLite would commit each row by
        // itself and the setup would take far longer.
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO N VALUES (?, ?)"));
        for (qint64 id = 1; id <= 60000; ++id) {
            insert.bindValue(0, id);
            // Gives ranks from 0 to 999, unrelated to the order of the ids: id 1 gets 919, id 2
            // gets 838. Each rank occurs 60 times, so rank alone does not fix an order.
            insert.bindValue(1, (id * 7919) % 1000);
            insert.exec();
        }
        db.commit();

        const std::function<qint64(const QSqlQuery &)> readId = [](const QSqlQuery &q) {
            return q.value(0).toLongLong();
        };
        // Taken once and handed to each read, so an error carries the place of the caller and not
        // a place inside inListRead.
        const storage_impl::QuerySite where = STORAGE_IMPL_SITE;
        // No ids give an empty result, not an error.
        QCOMPARE(needs()->inListRead<qint64>("SELECT ID FROM N WHERE ID IN (", {}, ") ORDER BY ID ASC", readId, where),
                 QVector<qint64>());
        // At most two ids per statement. Cut as given, into 9 and 3, 3 and -1, 70000 and 5, the id
        // 3 would be read twice; the result has it once and sorted, and ids without a row are left
        // out.
        QCOMPARE(needs()->inListRead<qint64>("SELECT ID FROM N WHERE ID IN (", {9, 3, 3, -1, 70000, 5},
                                             ") ORDER BY ID ASC", readId, where, {}, 2),
                 (QVector<qint64> {3, 5, 9}));

        // Tens of thousands of ids: chunked, merged in the statement's order.
        QVector<qint64> all;
        // Handed over in falling order, so a rising result cannot come from the input.
        for (qint64 id = 60000; id >= 1; --id)
            all << id;
        const QVector<qint64> ascending =
            needs()->inListRead<qint64>("SELECT ID FROM N WHERE ID IN (", all, ") ORDER BY ID ASC", readId, where);
        QCOMPARE(ascending.size(), 60000);
        QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
        // A lowered statement length limit lowers the chunk size with it.
        sqlite3 *handle = storage_test::sqliteHandle(db);
        // Returns the former limit, which is put back below. The same read must then give the same
        // rows from many more and shorter statements.
        const int lengthLimit = sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 5000);
        QCOMPARE(needs()->inListRead<qint64>("SELECT ID FROM N WHERE ID IN (", all, ") ORDER BY ID ASC", readId, where),
                 ascending);
        // In whole numbers 5000 / 21 is 238; the chunk has to stay below that although 10000 is
        // passed.
        QVERIFY(needs()->inListChunkSize("SELECT ID FROM N WHERE ID IN (", ")", 10000) < 5000 / 21);
        sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, lengthLimit);

        using Row = QPair<qint64, qint64>;
        const std::function<Row(const QSqlQuery &)> readRow = [](const QSqlQuery &q) {
            return Row(q.value(0).toLongLong(), q.value(1).toLongLong());
        };
        // Has to say the same as the ORDER BY of the statement: SQLite sorts within a chunk, this
        // function decides between chunks. If they disagree, the merged result is out of order
        // once there is more than one chunk.
        const std::function<bool(const Row &, const Row &)> byRankThenId = [](const Row &a, const Row &b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        };
        const QVector<qint64> some {40, 1, 17, 33, 2, 8, 25};
        // The ranks of these ids are 760, 919, 623, 327, 838, 352 and 975, so the expected order
        // is 33, 8, 17, 40, 2, 1, 25.
        const QVector<Row> oneStatement = needs()->inListRead<Row>(
            "SELECT ID, RANK FROM N WHERE ID IN (", some, ") ORDER BY RANK ASC, ID ASC", readRow, where, byRankThenId);
        // Seven ids at three per statement take three statements; the merge must not be visible in
        // the result.
        const QVector<Row> chunked =
            needs()->inListRead<Row>("SELECT ID, RANK FROM N WHERE ID IN (", some, ") ORDER BY RANK ASC, ID ASC",
                                     readRow, where, byRankThenId, 3);
        QCOMPARE(chunked, oneStatement);
        QVERIFY(std::is_sorted(oneStatement.begin(), oneStatement.end(), byRankThenId));
        QVERIFY(!needs()->transactionAutomator()->isTransactionOpen());

        // The ids are written into the text as digits and not bound, so the length of the
        // statement grows with them.
        QCOMPARE(storage_impl::DaoImplNeeds::inListSqlText("IN (", {-5, 0, 7}, ")"), QStringLiteral("IN (-5,0,7)"));
        test_support::LogCapture log;
        try {
            // The error comes from SQLite, but its place must be the site passed in, or each
            // failed list read would point to the same shared function.
            needs()->inListRead<qint64>("SELECT ID FROM MISSING WHERE ID IN (", {1}, ")", readId, where);
            QFAIL("no exception");
        } catch (const StorageException &exception) {
            QCOMPARE(exception.where(), where.where());
            QVERIFY2(exception.where().startsWith(QStringLiteral("StorageFrameTest::inListRead:")),
                     qPrintable(exception.where()));
            QVERIFY(exception.message().contains(QStringLiteral("no such table: MISSING")));
        }
    }
};

TOLVAR_TEST_CLASS(StorageFrameTest)
#include "tst_storage_frame.moc"
