#include "server_core_testing/server_fixture.h"
#include "server_core_testing/session_fixture.h"

#include "engine_testing/engine_test_util.h"

#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/data_frame.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

using namespace client_server_protocol;
using tolvar_server_core_test::ServerFixture;

namespace {

QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

// The timers this thread's dispatcher holds for the objects under the roots
// and its own children (QTimer::singleShot's timers live there): the list
// that every moveToThread from this thread walks.
int registeredTimerCount(const QList<QObject *> &roots)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QSet<QObject *> seen;
    int count = 0;
    std::function<void(QObject *)> visit = [&](QObject *object) {
        if (seen.contains(object))
            return;
        seen.insert(object);
        if (object->thread() == QThread::currentThread())
            count += dispatcher->registeredTimers(object).size();
        for (QObject *child : object->children())
            visit(child);
    };
    for (QObject *root : roots + QList<QObject *> {dispatcher, QCoreApplication::instance()})
        visit(root);
    return count;
}

// The kernel keeps 15 characters of a thread's name.
const QString WorkerThreadName = QStringLiteral("TcpSocketWorkerThread").left(15);

} // namespace

// How connections end: the ping time-out, the order of the pool's signals,
// and what stays in flight when the server goes.
class ConnectionLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void pingTimeout_data()
    {
        QTest::addColumn<qint64>("pingTimeoutMs");
        QTest::addColumn<int>("sendEveryMs");
        QTest::addColumn<bool>("closed");
        QTest::newRow("silent at 300 ms") << qint64(300) << 0 << true;
        // Reads restart the wait: sends every 100 ms over three intervals.
        // The interval leaves room for a loaded machine's stalls.
        QTest::newRow("sending every 100 ms") << qint64(1000) << 100 << false;
    }
    void pingTimeout()
    {
        QFETCH(qint64, pingTimeoutMs);
        QFETCH(int, sendEveryMs);
        QFETCH(bool, closed);
        // Outlives the server, whose pool reports to it as it goes.
        QStringList events;
        ServerFixture fixture(pingTimeoutMs);
        ConnectionPool *pool = fixture.server()->connectionPool();
        Connection *connection = nullptr;
        test_support::LogCapture capture;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        const QByteArray sessionId("session-1");
        connection->setUserSessionId(sessionId);

        connect(pool, &ConnectionPool::connectionIsAboutToBeDestroyed, this, [&](Connection *dying) {
            events << QStringLiteral("aboutToBeDestroyed count=%1 bySession=%2 same=%3")
                          .arg(pool->connectionCount())
                          .arg(pool->connectionsByUserSessionId(sessionId).size())
                          .arg(dying == connection);
        });
        connect(pool, &ConnectionPool::connectionDestroyed, this, [&] {
            events << QStringLiteral("destroyed count=%1 bySession=%2")
                          .arg(pool->connectionCount())
                          .arg(pool->connectionsByUserSessionId(sessionId).size());
        });
        QTimer sender;
        connect(&sender, &QTimer::timeout, this, [&] { client->send(PingRequest(1, 1, 0)); });
        if (sendEveryMs > 0)
            sender.start(sendEveryMs);

        if (closed) {
            QVERIFY(client->waitForDisconnected(10000));
            QTRY_COMPARE(pool->connectionCount(), 0);
            QCOMPARE(events, (QStringList {QStringLiteral("aboutToBeDestroyed count=1 bySession=1 same=1"),
                                           QStringLiteral("destroyed count=0 bySession=0")}));
            QCOMPARE(capture.matching(QStringLiteral("Ping timeout.")).size(), 1);
        } else {
            QTest::qWait(int(3 * pingTimeoutMs));
            QVERIFY(!client->wasDisconnected());
            QCOMPARE(pool->connectionCount(), 1);
            QVERIFY(events.isEmpty());
            QVERIFY(capture.matching(QStringLiteral("Ping timeout.")).isEmpty());
            QVERIFY(fixture.received().size() >= 10);
        }
    }

    void clientThatClosesEndsItsConnection()
    {
        ServerFixture fixture;
        auto client = fixture.connectClient();
        QVERIFY(client);
        test_support::LogCapture capture;
        client->disconnectFromHost();
        QTRY_COMPARE(fixture.server()->connectionPool()->connectionCount(), 0);
        QCOMPARE(capture.matching(QStringLiteral("Disconnected From Host.")).size(), 1);
        QTRY_COMPARE(capture.matching(QStringLiteral("Connection destroyed")).size(), 1);
    }

    // A connection that came through the listener and went leaves no timer
    // of its own behind on the main thread (QTimer::singleShot parks its
    // timers under the event dispatcher until they fire, long after).
    void goneConnectionLeavesNoTimer()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        ServerFixture fixture(TcpSocketWorker::DefaultPingTimeoutMs, engine.engine());
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        const int before = dispatcher->children().size();
        {
            auto client =
                fixture.connectClientThroughServer(DataFrame(PingRequest(1, 1, 0).toByteArray()).toByteArray());
            QVERIFY(client);
            client->disconnectFromHost();
            QTRY_COMPARE(fixture.server()->connectionPool()->connectionCount(), 0);
        }
        QTRY_COMPARE(dispatcher->children().size(), before);
    }

    // Logged-in connections and their sessions leave the main thread's timer
    // list as short as it was: their login deadlines and key renewals wait
    // in one list each.
    void mainThreadTimersDoNotGrowWithLogins()
    {
        constexpr int LoginCount = 500;
        tolvar_server_core_test::SessionFixture fixture;
        QVERIFY(fixture.open(1));
        const QList<QObject *> roots {fixture.server().server()};
        const int before = registeredTimerCount(roots);
        for (int i = 0; i < LoginCount; ++i) {
            UserSession *session = fixture.logIn(1, ClientOsType::LinuxDesktop, QString());
            QVERIFY(fixture.bind(session));
        }
        QCOMPARE(fixture.connectionPool()->connectionCount(), LoginCount);
        const int after = registeredTimerCount(roots);
        QVERIFY2(after - before <= 4, qPrintable(QStringLiteral("%1 timers before, %2 after").arg(before).arg(after)));
    }

    void messagesInFlightWhenTheServerGoes()
    {
        // Under LeakSanitizer a message lost on the way fails the program.
        ServerFixture fixture;
        fixture.setAnswer([](const NetworkMessage &message, Connection *connection) {
            const auto &request = static_cast<const PingRequest &>(message);
            connection->sendToClient(PingResponse(request.requestId(), request.clientTimestampUtcInMillis(), 0));
        });
        Connection *connection = nullptr;
        auto client = fixture.connectClient(&connection);
        QVERIFY(client);
        QByteArray frames;
        for (int i = 0; i < 1000; ++i)
            frames += DataFrame(PingRequest(i, i, 0).toByteArray()).toByteArray();
        client->sendRaw(frames);
        // Some of it is decoded and answered, the rest still on its way in.
        QTRY_VERIFY(!fixture.received().isEmpty());
        for (int i = 0; i < 1000; ++i)
            connection->sendToClientWithDeletion(new PingResponse(i, i, 1));
        client->socket()->abort();
        fixture.destroyServer();
        QTest::qWait(50);
    }
};

// The four socket-worker threads: in a class of its own, so that it runs in a
// process where no connection was made before.
class WorkerThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void fourThreadsWithTheFirstConnectionOnly()
    {
        if (threadNames().contains(WorkerThreadName))
            QSKIP("An earlier test class of this process started the worker threads.");
        ServerFixture fixture;
        std::vector<std::unique_ptr<LoopbackProtocolClient>> clients;
        const int before = threadNames().size();
        clients.push_back(fixture.connectClient());
        QVERIFY(clients.back());
        QCOMPARE(threadNames().size(), before + 4);
        // Each thread names itself as it begins to run.
        QTRY_COMPARE(threadNames().count(WorkerThreadName), 4);
        for (int i = 0; i < 199; ++i) {
            clients.push_back(fixture.connectClient());
            QVERIFY(clients.back());
        }
        QCOMPARE(fixture.server()->connectionPool()->connectionCount(), 200);
        QCOMPARE(threadNames().size(), before + 4);

        // Every thread took some of the 200 connections.
        QSet<QThread *> used;
        for (Connection *connection : fixture.connections())
            used.insert(connection->tcpSocketWorker()->thread());
        QCOMPARE(used.size(), 4);
        for (TcpSocketWorkerThread *thread : tcpSocketWorkerThreads()) {
            QVERIFY(used.contains(thread));
            QVERIFY(thread->objectName().startsWith(QStringLiteral("TcpSocketWorkerThread-")));
            QCOMPARE(thread->objectName().mid(22).toULongLong(nullptr, 16),
                     quint64(reinterpret_cast<quintptr>(thread)));
        }
    }
};

TOLVAR_TEST_CLASS(ConnectionLifecycleTest)
TOLVAR_TEST_CLASS(WorkerThreadsTest)
#include "tst_connection_lifecycle.moc"
