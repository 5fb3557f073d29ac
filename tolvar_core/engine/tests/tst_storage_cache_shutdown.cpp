/*
 * Deletes an engine that runs over the cached storage while a user insert is still pending, then
 * looks at what reached the database file. One test traces the SQL of the shutdown and checks its
 * order; the other blocks the commit with a read lock and checks that neither the user nor a
 * snapshot row is written. Both first wait for open transactions to end, so that the insert is
 * what the shutdown has to commit.
 */
#include "engine_test_util.h"
#include "storage/user_dao.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

// The engine's end over the storage cache: the pending writes are committed
// before the snapshot is written, and a snapshot is written only over a file
// that holds what the caches hold.
class StorageCacheShutdownTest : public QObject {
    Q_OBJECT

    engine_test::EngineFixture m_fixture {engine_test::cachedStorage};

    qint64 snapshotRows() const
    {
        // A query that yields no row gives -1, so a failed read cannot pass for the 0 that the
        // lost-commit test expects.
        const QVariantList values = storage_test::readColumn(
            m_fixture.path(), QStringLiteral("SELECT COUNT(*) FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2"));
        return values.isEmpty() ? -1 : values.first().toLongLong();
    }

private slots:
    void init() { QVERIFY(m_fixture.open()); }
    void cleanup() { m_fixture.close(); }

    void pendingWritesAreCommittedBeforeTheSnapshot()
    {
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        m_fixture.storage()->userDao()->insertUser(storage_test::makeUser(1, QStringLiteral("ann")));
        storage_test::StatementTrace trace(m_fixture.connection());
        delete m_fixture.releaseEngine();
        const QStringList statements = trace.statements();
        const int firstCommit = statements.indexOf(QStringLiteral("COMMIT"));
        int snapshotDelete = -1;
        int snapshotInsert = -1;
        for (int i = 0; i < statements.size(); ++i) {
            // The first delete and the last insert are kept. A missing delete leaves -1, which no
            // valid commit index can be below, so the order check fails.
            if (statements.at(i).startsWith(QStringLiteral("DELETE FROM LOCAL_DATA_ITEM")) && snapshotDelete < 0)
                snapshotDelete = i;
            if (statements.at(i).startsWith(QStringLiteral("INSERT INTO LOCAL_DATA_ITEM")))
                snapshotInsert = i;
        }
        QVERIFY2(firstCommit >= 0 && firstCommit < snapshotDelete && snapshotDelete < snapshotInsert,
                 qPrintable(statements.join(QLatin1Char('\n'))));
        QCOMPARE(statements.last(), QStringLiteral("COMMIT"));
        QCOMPARE(snapshotRows(), qint64(1));
        QCOMPARE(storage_test::rowCount(m_fixture.path(), QStringLiteral("USER")), qint64(1));
    }

    void aLostFinalCommitWritesNoSnapshot()
    {
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        m_fixture.storage()->userDao()->insertUser(storage_test::makeUser(1, QStringLiteral("ann")));
        test_support::LogCapture log;
        {
            // Holds a read lock for longer than the final commit's time limit.
            storage_test::HeldLock lock(m_fixture.path(), QStringLiteral("reader"), storage_test::HeldLock::Read);
            QVERIFY(lock.isLocked());
            // The delete runs inside the lock's scope, and the counts are read after the lock is
            // released.
            delete m_fixture.releaseEngine();
        }
        QVERIFY(log.anyContains(QStringLiteral("COMMIT failed, the writes of this event-loop turn are lost")));
        QCOMPARE(snapshotRows(), qint64(0));
        QCOMPARE(storage_test::rowCount(m_fixture.path(), QStringLiteral("USER")), qint64(0));
    }
};

TOLVAR_TEST_CLASS(StorageCacheShutdownTest)
#include "tst_storage_cache_shutdown.moc"
