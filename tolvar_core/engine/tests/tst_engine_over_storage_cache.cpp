/*
 * Drives the engine over the caching storage and compares what the caches lead to with what the
 * database file holds. One suite destroys the engine, first with the file free and then with a
 * reader holding it, and reads the file afterwards to see whether the pending user row and the
 * snapshot row arrived. The other lets temporary SQLite triggers skip or alter a write, and
 * expects an exception, one critical log line and no event. Writes gather in a transaction that
 * ends when the event loop turns, so the tests wait for autocommit to come back where they need a
 * settled file.
 */
#include "engine/text_message_engine.h"
#include "engine_testing/engine_test_util.h"
#include "storage/storage_cache.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

// The engine's end over the storage cache: the pending writes are committed
// before the snapshot is written, and a snapshot is written only over a file
// that holds what the caches hold.
class StorageCacheShutdownTest : public QObject {
    Q_OBJECT

    engine_test::EngineFixture m_fixture {engine_test::cachedStorage};

    // Reads by path and not through the fixture's connection, so it also works once the engine is
    // gone. A COUNT query yields a row even for an empty table, so an empty list means that the
    // read itself failed; -1 keeps that apart from a real count of 0.
    qint64 snapshotRows() const
    {
        const QVariantList values = storage_test::readColumn(
            m_fixture.path(), QStringLiteral("SELECT COUNT(*) FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2"));
        return values.isEmpty() ? -1 : values.first().toLongLong();
    }

private slots:
    void init() { QVERIFY(m_fixture.open()); }
    void cleanup() { m_fixture.close(); }

    void pendingWritesAreCommittedBeforeTheSnapshot()
    {
        // Autocommit is nonzero only outside a transaction. Waiting for it here ends whatever
        // opening began, so the first COMMIT traced below is the one that carries the user.
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        m_fixture.storage()->userDao()->insertUser(storage_test::makeUser(1, QStringLiteral("ann")));
        // Started after the insert, so the list holds what the shutdown runs and not the insert
        // itself.
        storage_test::StatementTrace trace(m_fixture.connection());
        delete m_fixture.releaseEngine();
        const QStringList statements = trace.statements();
        const int firstCommit = statements.indexOf(QStringLiteral("COMMIT"));
        int snapshotDelete = -1;
        int snapshotInsert = -1;
        for (int i = 0; i < statements.size(); ++i) {
            // The first delete and the last insert are kept, so the check below spans the whole
            // snapshot even if it is written in several statements.
            if (statements.at(i).startsWith(QStringLiteral("DELETE FROM LOCAL_DATA_ITEM")) && snapshotDelete < 0)
                snapshotDelete = i;
            if (statements.at(i).startsWith(QStringLiteral("INSERT INTO LOCAL_DATA_ITEM")))
                snapshotInsert = i;
        }
        // A statement that never ran leaves its index at -1 and breaks the chain: with COMMIT at 0
        // and DELETE at 2, a missing INSERT gives 2 < -1, which fails.
        QVERIFY2(firstCommit >= 0 && firstCommit < snapshotDelete && snapshotDelete < snapshotInsert,
                 qPrintable(statements.join(QLatin1Char('\n'))));
        // The first COMMIT comes before the delete, so this last one is another: the snapshot is
        // committed apart from the pending writes.
        QCOMPARE(statements.last(), QStringLiteral("COMMIT"));
        QCOMPARE(snapshotRows(), qint64(1));
        QCOMPARE(storage_test::rowCount(m_fixture.path(), QStringLiteral("USER")), qint64(1));
    }

    void aLostFinalCommitWritesNoSnapshot()
    {
        // Settles the transaction of opening first, so that the user insert is what the failing
        // commit loses.
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        m_fixture.storage()->userDao()->insertUser(storage_test::makeUser(1, QStringLiteral("ann")));
        test_support::LogCapture log;
        {
            // Holds a read lock for longer than the final commit's time limit.
            storage_test::HeldLock lock(m_fixture.path(), QStringLiteral("reader"), storage_test::HeldLock::Read);
            QVERIFY(lock.isLocked());
            // The engine must go while the lock is still held, hence the inner block. The lock is
            // released at its end, before the counts below read the file.
            delete m_fixture.releaseEngine();
        }
        QVERIFY(log.anyContains(QStringLiteral("COMMIT failed, the writes of this event-loop turn are lost")));
        // A snapshot row here would describe a user that the file never received.
        QCOMPARE(snapshotRows(), qint64(0));
        QCOMPARE(storage_test::rowCount(m_fixture.path(), QStringLiteral("USER")), qint64(0));
    }
};

// The text message cache's guards seen from the engine: a write the file
// did not take as asked throws, and nothing is announced.
class StorageCacheGuardTest : public QObject {
    Q_OBJECT

    engine_test::EngineFixture m_fixture {engine_test::cachedStorage};

    TextMessageEngine *textMessages() const { return m_fixture.engine()->textMessageEngine(); }
    // Every read of the message and its room through the cache equals the file.
    void checkCacheEqualsFile(qint64 textMessageId)
    {
        // The cast is unchecked and holds only because the fixture is built with cachedStorage.
        auto *cache = static_cast<StorageCache *>(m_fixture.storage());
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        // One string joins the three reads so that a single comparison covers them; hex keeps the
        // chart's bytes printable when it fails. The room is fixed at 1, so the message must
        // belong there.
        const QString cached = textMessages()->findTextMessageByTextMessageId(textMessageId).toString()
                               + textMessages()->textMessageIdToLastModifiedMap(1).toString()
                               + QString::fromLatin1(textMessages()->discussionChartByRoomId(1).toByteArray().toHex());
        // Must stand between the two rounds of reads: emptied caches force the second round to
        // load from the file.
        cache->clear();
        const QString file = textMessages()->findTextMessageByTextMessageId(textMessageId).toString()
                             + textMessages()->textMessageIdToLastModifiedMap(1).toString()
                             + QString::fromLatin1(textMessages()->discussionChartByRoomId(1).toByteArray().toHex());
        QCOMPARE(cached, file);
    }

private slots:
    void init()
    {
        QVERIFY(m_fixture.open());
        storage_test::addUsersAndRooms(m_fixture.storage(), 2);
        m_fixture.storage()->userToRoomRelationDao()->insertUserToRoomRelation(engine_test::member(1, 1));
        textMessages()->createTextMessage(engine_test::makeTextMessage(1, 1, 1));
        // These two reads fill the caches for room 1, so a failed write has cached values it could
        // spoil. Without them the later comparison would set one fresh load against another.
        textMessages()->discussionChartByRoomId(1);
        textMessages()->textMessageIdToLastModifiedMap(1);
        // Drops the events of the setup, so a count of 0 in a test speaks of the failed write
        // alone.
        m_fixture.recorder().clear();
    }
    void cleanup() { m_fixture.close(); }

    void anIgnoredInsertThrows()
    {
        // RAISE(IGNORE) makes SQLite skip the row without reporting an error, so a successful
        // statement does not prove an insert. A TEMP trigger belongs to this connection and is not
        // stored in the file.
        QVERIFY(m_fixture.rawSql(QStringLiteral("CREATE TEMP TRIGGER IGNORED BEFORE INSERT ON TEXT_MESSAGE "
                                                "BEGIN SELECT RAISE(IGNORE); END")));
        test_support::LogCapture log;
        QString thrown;
        try {
            textMessages()->createTextMessage(engine_test::makeTextMessage(2, 1, 1, 1));
        } catch (const StorageException &exception) {
            thrown = exception.message();
        }
        QCOMPARE(thrown, QStringLiteral("Could not insert TextMessage into database"));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, thrown), 1);
        QCOMPARE(m_fixture.recorder().count(), 0);
        checkCacheEqualsFile(2);
    }

    void aRewrittenUpdateThrows()
    {
        // Here the update does reach its row, but the trigger then replaces the text, so the
        // stored row differs from the one asked for.
        QVERIFY(m_fixture.rawSql(QStringLiteral("CREATE TEMP TRIGGER REWRITTEN AFTER UPDATE ON TEXT_MESSAGE BEGIN "
                                                "UPDATE TEXT_MESSAGE SET TEXT_MESSAGE_TEXT = 'rewritten' "
                                                "WHERE TEXT_MESSAGE_ID = NEW.TEXT_MESSAGE_ID; END")));
        TextMessage changed = textMessages()->findTextMessageByTextMessageId(1);
        changed.setText(QStringLiteral("changed"));
        test_support::LogCapture log;
        QString thrown;
        try {
            textMessages()->updateTextMessage(changed);
        } catch (const StorageException &exception) {
            thrown = exception.message();
        }
        QCOMPARE(thrown, QStringLiteral("Could not update TextMessage in database."));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, thrown), 1);
        QCOMPARE(m_fixture.recorder().count(), 0);
        // The exception does not take the row back. The engine must answer with the text that is
        // stored, neither the requested "changed" nor the text from before.
        QCOMPARE(textMessages()->findTextMessageByTextMessageId(1).text(), QStringLiteral("rewritten"));
        checkCacheEqualsFile(1);
    }
};

TOLVAR_TEST_CLASS(StorageCacheShutdownTest)
TOLVAR_TEST_CLASS(StorageCacheGuardTest)
#include "tst_engine_over_storage_cache.moc"
