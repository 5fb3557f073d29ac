#include "server_core_testing/server_fixture.h"

#include "engine_testing/engine_test_util.h"

#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/server_error_event.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/user.h"
#include "storage/storage_exception.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/transaction_events.h"
#include "storage/user_dao.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_list.h"

#include <QSqlDatabase>
#include <QTest>

#include <sqlite3.h>

using namespace client_server_protocol;
using tolvar_server_core_test::ServerFixture;

namespace {

QStringList texts(const LoopbackProtocolClient &client)
{
    QStringList texts;
    for (const auto &message : client.messages())
        texts << message->toString();
    return texts;
}

User newUser(qint64 id, const QString &name)
{
    return User(id, name, QStringLiteral("hash"), UserStatus::Active, false, UserProperties(), id, id);
}

} // namespace

// What a client is told of a write leaves the server only once the write is
// in the file: held while the transaction is open, released in send order
// once the COMMIT returned, replaced by a notice and a close when it is lost.
class DurableSendsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<engine_test::EngineFixture> m_engine;
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<LoopbackProtocolClient> m_writer;
    std::unique_ptr<LoopbackProtocolClient> m_observer;
    Connection *m_writerConnection = nullptr;
    Connection *m_observerConnection = nullptr;

    StorageImpl *storage() const { return static_cast<StorageImpl *>(m_engine->storage()); }
    TransactionEvents *transactions() const { return storage()->transactionEvents(); }
    ConnectionPool *pool() const { return m_server->server()->connectionPool(); }

    // A request handler as the server has them: an event of the write to
    // both clients, then the response to the writer.
    void answerPingsWith(const std::function<void()> &write)
    {
        m_server->setAnswer([this, write](const NetworkMessage &message, Connection *connection) {
            if (message.type() != NetworkMessageType::PingRequest)
                return;
            write();
            ConnectionList({m_writerConnection, m_observerConnection})
                .sendToClients(ServerErrorEvent(QStringLiteral("event of the write")));
            connection->sendToClient(PingResponse(static_cast<const PingRequest &>(message).requestId(), 1, 2));
        });
    }

    // A handler that only answers, as the server's ping handler does.
    void answerPingsPlainly()
    {
        m_server->setAnswer([](const NetworkMessage &message, Connection *connection) {
            connection->sendToClient(PingResponse(static_cast<const PingRequest &>(message).requestId(), 1, 2));
        });
    }

    void sendPing(LoopbackProtocolClient *client)
    {
        const int before = m_server->received().size();
        client->send(PingRequest(7, 1, 0));
        QTRY_COMPARE(m_server->received().size(), before + 1);
    }

private slots:
    void init()
    {
        m_engine = std::make_unique<engine_test::EngineFixture>(engine_test::sqliteStorage);
        QVERIFY(m_engine->open());
        m_server = std::make_unique<ServerFixture>(TcpSocketWorker::DefaultPingTimeoutMs, m_engine->engine());
        pool()->followTransactions(transactions());
        QTRY_VERIFY(!transactions()->isTransactionOpen());
        QVERIFY(!pool()->isHoldingMessages());
        m_writer = m_server->connectClient(&m_writerConnection);
        QVERIFY(m_writer);
        m_observer = m_server->connectClient(&m_observerConnection);
        QVERIFY(m_observer);
        // The event goes to connections past the handshake.
        m_writerConnection->setClientProtocolVersion(21);
        m_observerConnection->setClientProtocolVersion(21);
    }
    void cleanup()
    {
        m_writer.reset();
        m_observer.reset();
        m_server.reset();
        m_engine.reset();
    }

    // A turn without a write sends at once. With a write, another
    // connection's lock defers the COMMIT: the event and the response stay
    // held, and leave in send order once the retry stored the write.
    void heldUntilTheDeferredCommitReturns()
    {
        answerPingsWith([] {});
        sendPing(m_writer.get());
        QVERIFY(m_writer->waitForDecodedCount(2));
        QVERIFY(m_observer->waitForDecodedCount(1));
        QCOMPARE(pool()->heldMessageCount(), 0);
        m_writer->takeMessages();
        m_observer->takeMessages();

        const qint64 userId = m_engine->engine()->userEngine()->nextUserId();
        QTRY_VERIFY(!transactions()->isTransactionOpen());
        answerPingsWith([this, userId] { m_engine->engine()->userEngine()->createUser(newUser(userId, "writer")); });
        qint64 usersWhenReceived = -1;
        {
            storage_test::ReadLock lock;
            QVERIFY(lock.take(m_engine->path(), QStringLiteral("USER")));
            test_support::LogCapture log;
            sendPing(m_writer.get());
            QTRY_VERIFY(!log.matching(QStringLiteral("COMMIT deferred")).isEmpty());
            QVERIFY(pool()->isHoldingMessages());
            QCOMPARE(pool()->heldMessageCount(), 2);
            // Retries come every 100 ms; none of them may let a message out.
            QVERIFY(!m_writer->waitForDecodedCount(3, 300));
            QCOMPARE(m_observer->decodedCount(), qint64(1));
            lock.release();
            QVERIFY(m_writer->waitForDecodedCount(4));
            usersWhenReceived = storage_test::rowCount(m_engine->path(), QStringLiteral("USER"));
        }
        QVERIFY(m_observer->waitForDecodedCount(2));
        QCOMPARE(texts(*m_writer), (QStringList {ServerErrorEvent(QStringLiteral("event of the write")).toString(),
                                                 PingResponse(7, 1, 2).toString()}));
        QCOMPARE(texts(*m_observer), QStringList {ServerErrorEvent(QStringLiteral("event of the write")).toString()});
        QCOMPARE(usersWhenReceived, qint64(1));
        QVERIFY(!pool()->isHoldingMessages());
        QCOMPARE(pool()->heldMessageCount(), 0);
    }

    // A ping answer shows nothing stored: while a deferred COMMIT holds the
    // write's messages it leaves at once for a connection with nothing
    // held, and waits behind the held event of another.
    void pingAnswersWaitOnlyBehindTheirConnectionsMessages()
    {
        auto bystander = m_server->connectClient();
        QVERIFY(bystander);
        const qint64 userId = m_engine->engine()->userEngine()->nextUserId();
        QTRY_VERIFY(!transactions()->isTransactionOpen());
        answerPingsWith([this, userId] { m_engine->engine()->userEngine()->createUser(newUser(userId, "writer")); });
        storage_test::ReadLock lock;
        QVERIFY(lock.take(m_engine->path(), QStringLiteral("USER")));
        test_support::LogCapture log;
        sendPing(m_writer.get());
        QTRY_VERIFY(!log.matching(QStringLiteral("COMMIT deferred")).isEmpty());
        QCOMPARE(pool()->heldMessageCount(), 2);

        answerPingsPlainly();
        sendPing(bystander.get());
        QVERIFY(bystander->waitForDecodedCount(1));
        QVERIFY(pool()->isHoldingMessages());
        sendPing(m_observer.get());
        QCOMPARE(pool()->heldMessageCount(), 3);
        QVERIFY(!m_observer->waitForDecodedCount(1, 300));

        lock.release();
        QVERIFY(m_observer->waitForDecodedCount(2));
        QCOMPARE(texts(*m_observer), (QStringList {ServerErrorEvent(QStringLiteral("event of the write")).toString(),
                                                   PingResponse(7, 1, 2).toString()}));
        QVERIFY(m_writer->waitForDecodedCount(2));
        QCOMPARE(texts(*bystander), QStringList {PingResponse(7, 1, 2).toString()});
    }

    // A full database loses the turn: what was held for it is dropped, and
    // each connection it was for is told and closed; a new client is served
    // as before.
    void lostTurnTellsAndClosesItsConnections()
    {
        const qint64 pageCount =
            storage_test::readColumn(m_engine->path(), QStringLiteral("PRAGMA page_count")).value(0).toLongLong();
        QVERIFY(m_engine->rawSql(QStringLiteral("PRAGMA max_page_count = %1").arg(pageCount)));
        UserDao *users = m_engine->storage()->userDao();
        QTRY_VERIFY(!transactions()->isTransactionOpen());
        answerPingsWith([this, users] {
            try {
                users->insertUser(newUser(100, QStringLiteral("small")));
            } catch (const StorageException &) {
            }
            try {
                users->insertUser(newUser(101, QString(200000, QLatin1Char('x'))));
            } catch (const StorageException &) {
            }
            // SQLite may keep the transaction after the failed statement;
            // a full disk elsewhere rolls it back, as here.
            if (sqlite3_get_autocommit(storage_test::sqliteHandle(m_engine->connection())) == 0)
                m_engine->rawSql(QStringLiteral("ROLLBACK"));
        });
        test_support::LogCapture log;
        sendPing(m_writer.get());
        QVERIFY(m_writer->waitForDisconnected());
        QVERIFY(m_observer->waitForDisconnected());
        const QString notice = ServerErrorEvent(QLatin1String(ConnectionPool::ChangesNotSavedText)).toString();
        QCOMPARE(texts(*m_writer), QStringList {notice});
        QCOMPARE(texts(*m_observer), QStringList {notice});
        QCOMPARE(storage()->lostTurnCount(), qint64(1));
        QCOMPARE(log.matching(QStringLiteral("The transaction was lost; dropped 2 messages and closing 2 connections"))
                     .size(),
                 1);
        QCOMPARE(pool()->heldMessageCount(), 0);

        QVERIFY(m_engine->rawSql(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        auto later = m_server->connectClient();
        QVERIFY(later);
        answerPingsPlainly();
        later->send(PingRequest(8, 1, 0));
        QVERIFY(later->waitForDecodedCount(1));
        QCOMPARE(texts(*later), QStringList {PingResponse(8, 1, 2).toString()});
    }
};

TOLVAR_TEST_CLASS(DurableSendsTest)
#include "tst_durable_sends.moc"
