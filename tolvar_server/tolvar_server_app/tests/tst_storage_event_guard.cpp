/*
 * Drives the event guard over a real SQLite file and checks which writes survive an event that
 * fails. Each test opens a GuardFixture, lets it install a trigger if an insert has to fail, and
 * then runs lambdas through the guard that create users by way of engine, cache and storage. The
 * outcome is read on two sides: through the engine, which shows the open transaction and the
 * cache, and through a second connection, which shows the committed rows. Committed rows are read
 * only after a wait for the storage's transaction to close.
 */
#include "engine/impl/engine_impl.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_app/src/storage_event_guard.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Qt keeps connection names per process, so the fixture's destructor must remove this one before
// the next fixture adds it again.
const char OtherConnection[] = "guard_test_other";

// The storage, the cache and the engine over them, and a second connection to the same file
// that sees only what was committed.
class GuardFixture {
public:
    bool open()
    {
        m_path = m_dir.filePath(QStringLiteral("tolvar_server_database_v9.db"));
        m_storage = new StorageImpl;
        if (!m_storage->init(m_path)) {
            // Nothing owns the storage yet at this point, so it has to be deleted by hand.
            delete m_storage;
            return false;
        }
        // The cache owns the storage, the engine the cache.
        StorageCache *cache = storage_cache_impl::createStorageCache(m_storage, nullptr);
        m_engine.reset(new engine_impl::EngineImpl(cache));
        m_guard.reset(new StorageEventGuard(m_storage, cache));
        // The explicit name keeps this connection apart from the storage's own.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(OtherConnection));
        other.setDatabaseName(m_path);
        return other.open();
    }
    ~GuardFixture()
    {
        // The guard was built over the storage and the cache, which go down with the engine, so it
        // is released first.
        m_guard.reset();
        m_engine.reset();
        // The temporary handle is gone at the end of this statement, so removeDatabase finds no
        // handle of this function still in use.
        QSqlDatabase::database(QLatin1String(OtherConnection)).close();
        QSqlDatabase::removeDatabase(QLatin1String(OtherConnection));
    }

    bool execOther(const QString &sql)
    {
        // With no BEGIN the statement commits by itself, so a trigger made here also applies to
        // the storage's connection. The tests do this before their first write, while no write
        // transaction holds the file.
        QSqlQuery query(QSqlDatabase::database(QLatin1String(OtherConnection)));
        const bool ok = query.exec(sql);
        if (!ok)
            qWarning() << sql << query.lastError().text();
        return ok;
    }
    QStringList committedUserNames()
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(OtherConnection)));
        QStringList names;
        // Sorted by name, so expected lists don't depend on the order of inserts. A query that
        // fails gives an empty list.
        if (query.exec(QStringLiteral("SELECT USER_NAME FROM USER ORDER BY USER_NAME")))
            while (query.next())
                names << query.value(0).toString();
        return names;
    }
    void createUser(const QString &name)
    {
        // Writing through the engine takes the new user through the cache too, so an undo that
        // reached only the file would show. Only the name matters to the triggers.
        UserEngine *users = m_engine->userEngine();
        users->createUser(User(users->nextUserId(), name, PasswordHash::make(QStringLiteral("x"), 1),
                               UserStatus::Active, false, UserProperties(), 1, 1));
    }
    storage_impl::TransactionAutomator *automator() const { return m_storage->daoImplNeeds()->transactionAutomator(); }

    // Members are destroyed in reverse order, so the directory outlasts everything that has the
    // file open.
    QTemporaryDir m_dir;
    QString m_path;
    // Not owned here: after open() it is valid for as long as m_engine lives.
    StorageImpl *m_storage = nullptr;
    std::unique_ptr<engine_impl::EngineImpl> m_engine;
    std::unique_ptr<StorageEventGuard> m_guard;
};

} // namespace

class StorageEventGuardTest : public QObject {
    Q_OBJECT

private slots:
    // The second of two inserts in one event fails: the event's first
    // insert goes too, an earlier event's write of the same turn stays, and
    // the next event commits.
    void failingEventUndoesItsWrites()
    {
        GuardFixture fixture;
        QVERIFY(fixture.open());
        // ABORT takes back just the failing statement and leaves the transaction open, so "first"
        // would stay in it unless the guard undid it.
        QVERIFY(fixture.execOther(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON USER WHEN NEW.USER_NAME "
                                                 "LIKE 'refused%' BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        test_support::LogCapture log;
        QVERIFY(fixture.m_guard->run([&] {
            fixture.createUser(QStringLiteral("earlier"));
            return true;
        }));
        // The result must be false although the lambda itself would end in true.
        QVERIFY(!fixture.m_guard->run([&] {
            fixture.createUser(QStringLiteral("first"));
            fixture.createUser(QStringLiteral("refused"));
            return true;
        }));
        QCOMPARE(log.matching(QStringLiteral("StorageException at")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("the event's writes are undone (events it sent stay sent)")).size(), 1);
        QVERIFY(!fixture.automator()->isEventScopeOpen());
        // Neither in the file's open transaction nor in the cache.
        UserEngine *users = fixture.m_engine->userEngine();
        QVERIFY(users->findUserByUserName(QStringLiteral("first")).isNull());
        // Three creations were tried and one is left, "earlier".
        QCOMPARE(users->selectAllUsers().size(), 1);
        QVERIFY(!users->findUserByUserName(QStringLiteral("earlier")).isNull());

        // QTRY_VERIFY processes events while it polls, which lets the storage finish its turn; the
        // second connection sees the rows only after the commit.
        QTRY_VERIFY(!fixture.automator()->isTransactionOpen());
        QCOMPARE(fixture.committedUserNames(), QStringList {"earlier"});
        QCOMPARE(fixture.m_storage->lostTurnCount(), qint64(0));

        QVERIFY(fixture.m_guard->run([&] {
            fixture.createUser(QStringLiteral("next"));
            return true;
        }));
        QTRY_VERIFY(!fixture.automator()->isTransactionOpen());
        QCOMPARE(fixture.committedUserNames(), QStringList({"earlier", "next"}));
    }

    // An event nested in the guarded one belongs to the outer scope: its
    // failure is the outer event's.
    void nestedEventsShareTheOuterScope()
    {
        GuardFixture fixture;
        QVERIFY(fixture.open());
        QVERIFY(fixture.execOther(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON USER WHEN NEW.USER_NAME "
                                                 "= 'refused' BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        test_support::LogCapture log;
        QVERIFY(!fixture.m_guard->run([&] {
            fixture.createUser(QStringLiteral("outer"));
            // The inner result becomes the outer lambda's result. "outer" must vanish together
            // with "refused", and the failure is logged once, not once for each level.
            return fixture.m_guard->run([&] {
                fixture.createUser(QStringLiteral("refused"));
                return true;
            });
        }));
        QTRY_VERIFY(!fixture.automator()->isTransactionOpen());
        QVERIFY(fixture.committedUserNames().isEmpty());
        QCOMPARE(log.matching(QStringLiteral("StorageException at")).size(), 1);
    }

    // Other exceptions are not the guard's; the scope still ends.
    void otherExceptionsPass()
    {
        GuardFixture fixture;
        QVERIFY(fixture.open());
        bool thrown = false;
        try {
            fixture.m_guard->run([]() -> bool { throw 42; });
        } catch (int) {
            thrown = true;
        }
        QVERIFY(thrown);
        // Had the exception left the scope open, this event would count as nested in it; its
        // commit shows that it got a scope of its own.
        QVERIFY(fixture.m_guard->run([&] {
            fixture.createUser(QStringLiteral("after"));
            return true;
        }));
        QTRY_VERIFY(!fixture.automator()->isTransactionOpen());
        QCOMPARE(fixture.committedUserNames(), QStringList {"after"});
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file.
TOLVAR_TEST_CLASS(StorageEventGuardTest)
#include "tst_storage_event_guard.moc"
