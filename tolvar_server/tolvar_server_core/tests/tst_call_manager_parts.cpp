/*
 * Rings a callee through a CallManager built by hand, over a real loopback socket but without a
 * server object. The test does the wiring itself: a listener hands accepted sockets to the
 * connection pool, and one connection is tied to the callee's desktop session by its id. startCall
 * must then send an event through that socket and a push for the phone session that has no
 * connection. The inner block sets the order of destruction, and the wait for the workers follows
 * it.
 */
#include "client_server_protocol/incoming_call_event.h"
#include "engine/user_engine.h"
#include "engine_testing/engine_test_util.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "push_notification_sender_testing/recording_push_notification_sender.h"
#include "server_core_testing/server_fixture.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/call_manager.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QTcpServer>
#include <QTest>

#include <memory>

using client_server_protocol::IncomingCallEvent;
using push_notification_sender_testing::RecordingPushNotificationSender;
using namespace tolvar_server_core_test;

namespace {

constexpr qint64 RoomId = 9;
const QByteArray CallId = QByteArrayLiteral("call-1");

// Only reads the client's messages and leaves them in place, so it can be polled while waiting and
// then called again for the comparison.
QStringList incomingCalls(const LoopbackProtocolClient &client)
{
    QStringList texts;
    for (const auto &message : client.messages()) {
        if (message->type() == client_server_protocol::NetworkMessageType::IncomingCallEvent)
            texts << message->toString();
    }
    return texts;
}

} // namespace

// The call manager over the parts it is given alone: a connection pool, a
// session pool, an engine and a recording push sender, with no server.
class CallManagerPartsTest : public QObject {
    Q_OBJECT

private slots:
    void ringsOverItsParts()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        for (qint64 id = 1; id <= 2; ++id)
            engine.engine()->userEngine()->createUser(storage_test::makeUser(id, QStringLiteral("u%1").arg(id)));
        // Declared outside the block so that it outlives the connection pool it watches and can
        // still be waited on afterwards.
        std::unique_ptr<WorkerWatch> workers;
        {
            ConnectionPool connections;
            workers = std::make_unique<WorkerWatch>(&connections);
            // The sessions end before the connections they delete.
            UserSessionPool sessions(&connections, engine.engine());
            RecordingPushNotificationSender pushes;
            // Has no parent because it lives on the stack. Declared after the pools and the push
            // sender, it is destroyed before them, so its pointers stay valid for its whole life.
            CallManager manager(&sessions, &connections, engine.engine());
            connect(&manager, &CallManager::voIpPushNotification, &pushes,
                    qOverload<const VoIpPushNotification &>(&RecordingPushNotificationSender::send));

            QTcpServer listener;
            // No port is given, so the system picks a free one, which serverPort() reports to the
            // client below.
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            connect(&listener, &QTcpServer::newConnection, &listener, [&] {
                // One signal may cover several waiting sockets, so all of them are fetched.
                while (QTcpSocket *socket = listener.nextPendingConnection()) {
                    // QTcpServer makes each socket its own child. Without this the listener would
                    // delete the socket when it goes, and Qt does not move an object that has a
                    // parent to another thread.
                    socket->setParent(nullptr);
                    connections.createConnection(socket);
                }
            });
            Connection *calleeConnection = nullptr;
            connect(&connections, &ConnectionPool::connectionCreated, &listener,
                    [&](Connection *connection) { calleeConnection = connection; });
            LoopbackProtocolClient callee;
            callee.connectToHost(QStringLiteral("127.0.0.1"), listener.serverPort());
            QVERIFY(callee.waitForConnected());
            // The client can count as connected before the listener has handled the socket, so the
            // pool's side is awaited separately.
            QVERIFY(LoopbackProtocolClient::waitUntil([&] { return calleeConnection != nullptr; },
                                                      LoopbackProtocolClient::DefaultTimeoutMs));

            // The caller gets a session but no connection; starting a call needs no more than
            // that.
            UserSession *caller = sessions.createUserSession(1, ClientOsType::Windows, QString(), true);
            UserSession *desktop = sessions.createUserSession(2, ClientOsType::Windows, QString(), true);
            // No login takes place here, so the test sets on the connection what it needs. This
            // has to happen before startCall, or the desktop could not be found by its session id.
            calleeConnection->setClientProtocolVersion(21);
            calleeConnection->setUserSessionId(desktop->userSessionId());
            // The callee's phone has no connection: a push rings it.
            UserSession *phone = sessions.createUserSession(2, ClientOsType::Android, "fcm-token", true);
            phone->setPushNotificationEncryptionKey(QByteArray(32, 'k'));

            QVERIFY(manager.startCall(caller, CallId, RoomId, 2));
            QCOMPARE(pushes.voIpTexts(), QStringList {PushNotificationSender::createVoIpPushNotification(
                                                          ClientOsType::Android, engine.engine(), "fcm-token", CallId,
                                                          RoomId, 1, 2, true, QByteArray(32, 'k'))
                                                          .toString()});
            // The event crosses a real socket and is not there when startCall returns. The
            // comparison after the wait checks that exactly one has arrived.
            QVERIFY(LoopbackProtocolClient::waitUntil([&] { return !incomingCalls(callee).isEmpty(); },
                                                      LoopbackProtocolClient::DefaultTimeoutMs));
            QCOMPARE(incomingCalls(callee), QStringList {IncomingCallEvent(CallId, RoomId, 1).toString()});
            QCOMPARE(manager.calls().size(), 1);
        }
        // Reached only after the pools are destroyed, so it waits for workers that are already on
        // their way out.
        workers->waitUntilAllDeleted();
    }
};

TOLVAR_TEST_CLASS(CallManagerPartsTest)
#include "tst_call_manager_parts.moc"
