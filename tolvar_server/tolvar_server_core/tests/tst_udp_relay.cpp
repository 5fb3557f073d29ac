/*
 * Sends audio frames over UDP through the relay of a running server and checks which sessions hear
 * them. The fixture makes sessions in the pool, gives each one its listen and talk rooms, and
 * pairs it with a client that speaks with that session's id and key. The relay works on its own
 * thread, so two waits order the steps: one for calls the server has queued into it, one for
 * datagrams already on their way. A client is expected to hear frames only after it has sent
 * something, because the relay learns addresses from incoming datagrams. The last test uses a
 * separate probe process instead, to read its exit code.
 */
#include "server_core_testing/session_fixture.h"
#include "udp_testing/udp_test_client.h"

#include "client_server_protocol/ping_request.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/user_session_settings.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "udp_datagram_processor/impl/udp_connection.h"
#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "udp_datagram_processor/udp_datagram_processor.h"

#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <map>

using tolvar_server_core_test::SessionFixture;
using udp_datagram_processor_impl::UdpDatagramProcessorImpl;
using udp_test::UdpTestClient;

namespace {

// Kept apart from the small room and user ids of the tests (1 to 4), so that barrier traffic and
// test traffic do not reach each other.
constexpr qint64 BarrierRoomId = 99;
constexpr qint64 BarrierUserId = 9;

// A server over an engine whose sessions come from the pool: each joined
// session's key is read from it once the session made it, its summary is
// set on it, and a UDP client speaks for it.
class RelayFixture {
public:
    // Has to succeed before any other call, since the waits of the fixture go through the session
    // made here. False means that a key did not come or that the first barrier did not pass.
    bool open()
    {
        if (!m_sessions.open(BarrierUserId))
            return false;
        m_sessions.addRoom(BarrierRoomId, {BarrierUserId});
        // Alone in its room, listening and talking there with voice echo on, this session hears
        // its own frames and disturbs no other.
        m_barrier = join(BarrierUserId, {BarrierRoomId}, {BarrierRoomId}, true);
        // The member is set before announce() runs, because announce() ends in barrier(), which
        // already uses it.
        return m_barrier != nullptr && announce(m_barrier);
    }

    SessionFixture &sessions() { return m_sessions; }
    UdpDatagramProcessor *processor() const { return m_sessions.server().server()->udpDatagramProcessor(); }

    // A new session of the user that listens and talks in the rooms; null
    // when its key did not come.
    UdpTestClient *join(qint64 userId, const QVector<qint64> &listenRoomIds, const QVector<qint64> &talkRoomIds,
                        bool isVoiceEchoEnabled = false)
    {
        UserSession *session = m_sessions.pool()->createUserSession(userId, ClientOsType::Windows, QString(), true);
        // The key is still empty when the session is returned and comes once the event loop turns.
        // The client below takes the key in its constructor, so it cannot be made earlier.
        if (!QTest::qWaitFor([&] { return !session->udpCryptKey().isEmpty(); }, udp_test::DefaultTimeoutMs))
            return nullptr;
        // Set directly instead of being derived from membership, which lets a test give a session
        // a room its user does not belong to.
        session->setUserIntercomSummary(UserIntercomSummary(userId, listenRoomIds, talkRoomIds, {}, {}));
        if (isVoiceEchoEnabled)
            session->setUserSessionSettings(UserSessionSettings(true, false, false));
        m_clients.push_back(std::make_unique<UdpTestClient>(session->userSessionId(), session->userSessionIdHash(),
                                                            session->udpCryptKey(), m_sessions.server().port()));
        m_sessionsOf[m_clients.back().get()] = session;
        // The relay learns of the session on its own thread. Without this wait, a first datagram
        // could be handled before the session or its rooms are known there.
        sync();
        return m_clients.back().get();
    }
    // The map keeps its pointer when a test deletes the session, so a client whose session is gone
    // must not be passed here, nor to the helpers below that call this.
    UserSession *session(UdpTestClient *client) const { return m_sessionsOf.at(client); }

    // The client's first datagram makes its address known.
    bool announce(UdpTestClient *client)
    {
        client->sendMessage(client_server_protocol::PingRequest(1, 0, 0));
        return barrier();
    }
    // Every datagram sent before has been handled.
    bool barrier() { return udp_test::passBarrier(m_barrier); }
    // Every call queued into the relay before has run.
    void sync()
    {
        // The call itself does nothing. Its result comes back only when the relay thread has
        // worked through what was queued ahead of it.
        udp_test::onRelayThread(processor(), [](UdpDatagramProcessorImpl *) { return 0; });
    }
    // The port the relay has stored for the session.
    quint16 storedPort(UdpTestClient *client)
    {
        // The id is read on the test's thread and copied into the lambda, so the relay thread does
        // not touch the session object. The relay must still know the session, as the connection
        // found is used at once.
        const QByteArray id = session(client)->userSessionId();
        return udp_test::onRelayThread(processor(), [id](UdpDatagramProcessorImpl *impl) {
            return impl->udpConnectionPool()->udpConnectionByUserSessionId(id)->senderPort();
        });
    }
    int audioChannelId(UdpTestClient *client)
    {
        const QByteArray id = session(client)->userSessionId();
        return udp_test::onRelayThread(processor(), [id](UdpDatagramProcessorImpl *impl) {
            return impl->udpConnectionPool()->udpConnectionByUserSessionId(id)->audioChannelId();
        });
    }
    QString eventOf(UdpTestClient *talker, const QByteArray &frame)
    {
        // The text a listener should have recorded for this frame. It names the talker by user id
        // and channel id, both read now, so the talker's session must still exist.
        return udp_test::audioFrameEventText(session(talker)->userId(), audioChannelId(talker), frame);
    }

private:
    // Declared first and so destroyed last: the clients go while the server is still there.
    SessionFixture m_sessions;
    // Each client is held on the heap, so the pointers join() hands out stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<UdpTestClient>> m_clients;
    std::map<UdpTestClient *, UserSession *> m_sessionsOf;
    UdpTestClient *m_barrier = nullptr;
};

} // namespace

// The relay fed by the server: sessions from the pool, rooms from the
// engine, real UDP sockets on 127.0.0.1.
class UdpRelayTest : public QObject {
    Q_OBJECT

private slots:
    void listenersOfTheRoomHearEachOther_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::newRow("plain") << false;
        QTest::newRow("voice echo") << true;
    }
    void listenersOfTheRoomHearEachOther()
    {
        QFETCH(bool, echo);
        RelayFixture relay;
        QVERIFY(relay.open());
        relay.sessions().addRoom(1, {1, 2});
        UdpTestClient *first = relay.join(1, {1}, {1}, echo);
        UdpTestClient *second = relay.join(2, {1}, {1});
        QVERIFY(first && second);
        QVERIFY(relay.announce(first) && relay.announce(second));
        first->sendAudioFrame("from first");
        second->sendAudioFrame("from second");
        QVERIFY(relay.barrier());
        QCOMPARE(second->receivedTexts(), QStringList {relay.eventOf(first, "from first")});
        QStringList expected {relay.eventOf(second, "from second")};
        // Echo adds the talker's own frame, ahead of the other because it was sent first: "from
        // first", "from second". Without echo only "from second" is left.
        if (echo)
            expected.prepend(relay.eventOf(first, "from first"));
        QCOMPARE(first->receivedTexts(), expected);
    }

    void framesStayInTheirRoom()
    {
        RelayFixture relay;
        QVERIFY(relay.open());
        relay.sessions().addRoom(1, {1, 2, 3});
        relay.sessions().addRoom(2, {1, 4});
        // User 1 belongs to both rooms but talks in room 1 only, so silence in room 2 shows that
        // the talk rooms decide, not the membership.
        UdpTestClient *talker = relay.join(1, {}, {1});
        UdpTestClient *roomA = relay.join(2, {1}, {});
        UdpTestClient *removed = relay.join(3, {1}, {});
        UdpTestClient *roomB = relay.join(4, {2}, {});
        // Listens in room 1 but is no member there.
        UdpTestClient *outsider = relay.join(4, {1}, {});
        UdpTestClient *silent = relay.join(2, {1}, {});
        QVERIFY(talker && roomA && removed && roomB && outsider && silent);
        // The silent session is left out on purpose. The talker needs no announcement, as it is
        // not expected to hear anything.
        for (UdpTestClient *client : {roomA, removed, roomB, outsider})
            QVERIFY(relay.announce(client));
        test_support::LogCapture capture;
        talker->sendAudioFrame("one");
        QVERIFY(relay.barrier());
        QCOMPARE(roomA->receivedTexts(), QStringList {relay.eventOf(talker, "one")});
        QCOMPARE(removed->receivedTexts(), QStringList {relay.eventOf(talker, "one")});
        QCOMPARE(roomB->received().size(), 0);
        QCOMPARE(outsider->received().size(), 0);
        // A receiver that never sent gets nothing, and no socket error.
        QCOMPARE(silent->received().size(), 0);
        QVERIFY(!capture.anyContains(QStringLiteral("UdpListener socket error")));

        // The change cuts room 1 from the summary of user 3's session. The sync that follows makes
        // sure the relay has it before "two" arrives: roomA then holds two frames, the removed one
        // still one.
        relay.sessions().engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(3, 1);
        relay.sync();
        talker->sendAudioFrame("two");
        QVERIFY(relay.barrier());
        QCOMPARE(roomA->received().size(), 2);
        QCOMPARE(removed->received().size(), 1);

        // A receiver that moves is reached at its new address after its next
        // datagram.
        roomA->move();
        roomA->clear();
        // Sent while the relay still holds the old port, so this frame does not reach the moved
        // socket. Only "three", sent after the announcement, is expected.
        talker->sendAudioFrame("lost");
        QVERIFY(relay.announce(roomA));
        talker->sendAudioFrame("three");
        QVERIFY(relay.barrier());
        QCOMPARE(roomA->receivedTexts(), QStringList {relay.eventOf(talker, "three")});
        QCOMPARE(relay.storedPort(roomA), roomA->port());
    }

    // In each row the talker sends from a new port. The second column says whether the stored port
    // must follow.
    void onlyTheSessionItselfMovesItsAddress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("moves");
        QTest::newRow("wrong key") << "wrong key" << false;
        QTest::newRow("wrong inner session id") << "wrong id" << false;
        QTest::newRow("a replay from another port") << "replay" << false;
        QTest::newRow("a 162 inside") << "162" << true;
    }
    void onlyTheSessionItselfMovesItsAddress()
    {
        QFETCH(QString, kind);
        QFETCH(bool, moves);
        RelayFixture relay;
        QVERIFY(relay.open());
        relay.sessions().addRoom(1, {1, 2});
        UdpTestClient *talker = relay.join(1, {1}, {1});
        UdpTestClient *listener = relay.join(2, {1}, {1});
        QVERIFY(talker && listener);
        QVERIFY(relay.announce(listener));
        // A genuine frame: it makes the talker's port known, is heard once, and its bytes are kept
        // for the replay row.
        const QByteArray captured = talker->sendAudioFrame("captured");
        QVERIFY(relay.barrier());
        QCOMPARE(listener->received().size(), 1);
        const quint16 before = relay.storedPort(talker);
        talker->move();
        talker->sendOfKind(kind, relay.session(listener)->userSessionId(), captured);
        QVERIFY(relay.barrier());
        QCOMPARE(relay.storedPort(talker), moves ? talker->port() : before);
        // Nothing of it was relayed.
        QCOMPARE(listener->received().size(), 1);
    }

    void channelIdsAreNeverReused()
    {
        RelayFixture relay;
        QVERIFY(relay.open());
        UdpTestClient *first = relay.join(1, {}, {});
        QVERIFY(first);
        const int firstId = relay.audioChannelId(first);
        // The barrier session was the process's first.
        QVERIFY(firstId >= 2);
        // Frees the newest channel id, the one that reuse would hand out again.
        delete relay.session(first);
        UdpTestClient *second = relay.join(1, {}, {});
        UdpTestClient *third = relay.join(2, {}, {});
        QVERIFY(second && third);
        // Compared with firstId and not with fixed numbers, because the count runs on through the
        // process: if firstId is 7, the next two must be 8 and 9.
        QCOMPARE(relay.audioChannelId(second), firstId + 1);
        QCOMPARE(relay.audioChannelId(third), firstId + 2);
    }

    // The summaries follow membership and the room's own permissions, and
    // the relay forwards only what a summary streams.
    void aMemberWhoMayNoLongerTalkIsNotHeard_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("removed from the room") << true;
        QTest::newRow("talk denied in the room") << false;
    }
    void aMemberWhoMayNoLongerTalkIsNotHeard()
    {
        QFETCH(bool, removed);
        RelayFixture relay;
        QVERIFY(relay.open());
        relay.sessions().addRoom(1, {1, 3});
        UdpTestClient *talker = relay.join(1, {}, {1});
        UdpTestClient *listener = relay.join(3, {1}, {});
        QVERIFY(talker && listener);
        QVERIFY(relay.announce(talker) && relay.announce(listener));
        // Shows that the path works, so that later silence can only come from the change.
        talker->sendAudioFrame("before");
        QVERIFY(relay.barrier());
        Engine *engine = relay.sessions().engine();
        if (removed)
            engine->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(1, 1);
        else
            tolvar_server_core_test::denyInRoom(engine, 1,
                                                {permission_watchers_impl::RoomPermissionFlag::IntercomTalk});
        // Checked with no wait: the session's summary must have changed by the time the engine
        // call returns. Only the relay's copy needs the sync below.
        QCOMPARE(relay.session(talker)->userIntercomSummary().toString(),
                 UserIntercomSummary(1, {}, {}, {}, {}).toString());
        relay.sync();
        talker->sendAudioFrame("after");
        QVERIFY(relay.barrier());
        QCOMPARE(listener->receivedTexts(), QStringList {relay.eventOf(talker, "before")});
    }

    void udpPortTakenEndsTheEventLoopWithOne()
    {
        // Held without address sharing on every address: the relay's shared
        // bind at the listener's port fails. The port is free for UDP only, so
        // a TCP socket elsewhere may hold it (the listener's exit, 255): then
        // another port is tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Lives for one attempt, so the port stays held while the probe runs and is released
            // before the next try.
            QUdpSocket taken;
            QVERIFY(taken.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
            const QString configured = QStringLiteral("127.0.0.1:%1").arg(taken.localPort());
            QProcess probe;
            probe.start(QStringLiteral(TOLVAR_SERVER_PROBE_PATH), tolvar_server_core_test::probeArguments(configured));
            QVERIFY(probe.waitForFinished(30000));
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            // The TCP side failed first, so this run says nothing about the UDP bind.
            if (probe.exitCode() == 255)
                continue;
            QCOMPARE(probe.exitCode(), 1);
            QCOMPARE(probe.readAllStandardOutput(), configured.toUtf8() + "\n");
            QVERIFY(probe.readAllStandardError().contains("Failed to bind UDP socket to port: "
                                                          + QByteArray::number(taken.localPort())));
            return;
        }
        QFAIL("no port was free for TCP");
    }
};

TOLVAR_TEST_CLASS(UdpRelayTest)
#include "tst_udp_relay.moc"
