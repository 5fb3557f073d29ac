/*
 * Checks the relay at three levels: the pool and dispatcher called directly, the implementation
 * object driven over local sockets or through processDatagram, and the facade with its own thread.
 * The socket tests build a RelayFixture, add sessions and a room, and let the listener ping first,
 * since a session without a known address receives nothing. The fixture's relay lives on the
 * test's thread, so it reads its socket only while the event loop runs. barrier() waits until the
 * datagrams sent earlier are handled, and checks that nothing was relayed or moved rely on it.
 */
#include "relay_fixture.h"

#include "client_server_protocol/ping_request.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_thread.h"
#include "udp_datagram_processor/udp_datagram_processor.h"

#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTest>

using namespace udp_datagram_processor_impl;
using udp_test::audioFrameEventText;
using udp_test::RelayFixture;
using udp_test::UdpTestClient;

namespace {

// What a talker's frame becomes at each listener.
QString eventOf(RelayFixture &relay, qint64 userId, const QByteArray &frame)
{
    // The channel id is read from the connection because ids run on through the whole process and
    // depend on the sessions made before.
    return audioFrameEventText(userId, relay.connection(userId)->audioChannelId(), frame);
}

} // namespace

// The pool's three indexes and the room-to-users copy of the dispatcher.
class UdpConnectionPoolTest : public QObject {
    Q_OBJECT

private slots:
    void indexesAndChannelIds()
    {
        test_support::LogCapture capture;
        UdpConnectionPool pool(8, nullptr);
        pool.createUdpConnection(5, "id-a", "hash-a");
        pool.createUdpConnection(5, "id-b", "hash-b");
        pool.createUdpConnection(6, "id-c", "hash-c");
        UdpConnection *a = pool.udpConnectionByUserSessionId("id-a");
        UdpConnection *b = pool.udpConnectionByUserSessionIdHash("hash-b");
        QVERIFY(a != nullptr && b != nullptr);
        // Sessions of one user come newest first: b was created after a.
        QCOMPARE(pool.udpConnectionsByUserId(5), (QList<UdpConnection *> {b, a}));
        QCOMPARE(a->userIntercomSummary().toString(), UserIntercomSummary(5, {}, {}, {}, {}).toString());
        QVERIFY(!a->isVoiceEchoEnabled() && !a->isSenderAddressKnown() && a->udpCryptKey().isEmpty());
        // The first UdpConnection of the process (this class runs first).
        QCOMPARE(a->audioChannelId(), 1);
        QCOMPARE(b->audioChannelId(), 2);

        // A second create of one id changes nothing; an unknown id is logged.
        pool.createUdpConnection(7, "id-a", "hash-x");
        // The refused create names another user and hash. The old object under the id and nothing
        // under hash-x show that neither index was overwritten.
        QCOMPARE(pool.udpConnectionByUserSessionId("id-a"), a);
        QVERIFY(pool.udpConnectionByUserSessionIdHash("hash-x") == nullptr);
        pool.deleteUdpConnectionByUserSessionId("id-unknown");
        QCOMPARE(capture.messages(QtCriticalMsg),
                 (QStringList {"This UdpConnectionPool contains UdpConnection with given userSessionId",
                               "UdpConnection not found by userSessionId"}));

        // Read before the delete, after which the session can no longer be looked up.
        const int lastId = pool.udpConnectionByUserSessionId("id-c")->audioChannelId();
        pool.deleteUdpConnectionByUserSessionId("id-c");
        // A delete has to clear the hash and user indexes as well as the id index, or they would
        // still lead to the ended session.
        QVERIFY(pool.udpConnectionByUserSessionIdHash("hash-c") == nullptr);
        QVERIFY(pool.udpConnectionsByUserId(6).isEmpty());
        // Ids are never reused, not even after a session ended.
        pool.createUdpConnection(6, "id-c", "hash-c");
        // The next number also shows that the refused create above used none up: the sessions took
        // 1, 2 and 3, so the remade one gets 4.
        QCOMPARE(pool.udpConnectionByUserSessionId("id-c")->audioChannelId(), lastId + 1);
        QCOMPARE(pool.udpConnectionCount(), 3);
    }

    void relayTargets_data()
    {
        QTest::addColumn<QVector<qint64>>("talkRooms");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QVector<qint64>>("expectedUserIds");
        // Room 1: users 1, 2, 3; room 2: users 1, 4; user 2 listens in 1,
        // user 3 in 2 only (not a member there), user 4 in 2, user 1 in 1 and 2.
        QTest::newRow("room 1") << QVector<qint64> {1} << false << QVector<qint64> {2};
        // Echo adds only the sender. User 3 stays out although it belongs to room 1, because it
        // listens in room 2 alone.
        QTest::newRow("room 1, echo") << QVector<qint64> {1} << true << QVector<qint64> {1, 2};
        QTest::newRow("room 2") << QVector<qint64> {2} << false << QVector<qint64> {4};
        // The candidates are users 1, 2, 3 and 4. User 3 comes in through its membership of room 1
        // and passes because it listens in room 2, also a talk room: the two rooms need not be the
        // same. User 1 falls out as the sender.
        QTest::newRow("both, each once") << QVector<qint64> {1, 2} << false << QVector<qint64> {2, 3, 4};
        // Room 9 is not in the map and is skipped. Echo does not help, since the sender must first
        // be a candidate through a room.
        QTest::newRow("a room without members") << QVector<qint64> {9} << true << QVector<qint64> {};
        QTest::newRow("talks nowhere") << QVector<qint64> {} << true << QVector<qint64> {};
    }
    void relayTargets()
    {
        QFETCH(QVector<qint64>, talkRooms);
        QFETCH(bool, echo);
        QFETCH(QVector<qint64>, expectedUserIds);
        UdpConnectionPool pool(8, nullptr);
        UdpDatagramDispatcher dispatcher(&pool, nullptr);
        dispatcher.setUserIdsByRoomId({{1, {1, 2, 3}}, {2, {1, 4}}});
        // User id to the rooms it listens in. Only user 1 also gets the talk rooms of the row.
        const QMap<qint64, QVector<qint64>> listens {{1, {1, 2}}, {2, {1}}, {3, {2}}, {4, {2}}};
        for (auto it = listens.cbegin(); it != listens.cend(); ++it) {
            const QByteArray id = QByteArray::number(it.key());
            pool.createUdpConnection(it.key(), id, "hash" + id);
            pool.udpConnectionByUserSessionId(id)->setUserIntercomSummary(
                UserIntercomSummary(it.key(), it.value(), it.key() == 1 ? talkRooms : QVector<qint64> {}, {}, {}));
        }
        // Session ids here are the user ids in decimal, so "1" is user 1's session.
        UdpConnection *sender = pool.udpConnectionByUserSessionId("1");
        sender->setVoiceEchoEnabled(echo);
        QVector<qint64> userIds;
        // The order is compared too: rooms as given, then users as listed in each room.
        for (UdpConnection *target : dispatcher.relayTargets(sender))
            userIds << target->userId();
        QCOMPARE(userIds, expectedUserIds);
        // Without the listening filter all four users are found. The two rooms hold five
        // memberships, but user 1 is in both and counts once.
        QCOMPARE(dispatcher.udpConnectionsByRoomIds({2, 1}).size(), 4);
    }
};

// processDatagram over real sockets on 127.0.0.1, the implementation object
// on the test's thread.
class UdpDatagramProcessorImplTest : public QObject {
    Q_OBJECT

private slots:
    void relaysFromTheArrivalAddressToEachListener()
    {
        RelayFixture relay;
        UdpTestClient *talker = relay.addSession(1, {1}, {1});
        UdpTestClient *listener = relay.addSession(2, {1}, {});
        // A member that listens in the room but never sends, so the relay has no address for it.
        UdpTestClient *silent = relay.addSession(3, {1}, {});
        relay.setRoom(1, {1, 2, 3});
        test_support::LogCapture capture;
        // The listener's address is known after its first datagram.
        listener->sendMessage(client_server_protocol::PingRequest(1, 0, 0));
        talker->sendAudioFrame("frame-1");
        QVERIFY(listener->waitForReceivedCount(1));
        QVERIFY(relay.barrier());
        QCOMPARE(listener->receivedTexts(), QStringList {eventOf(relay, 1, "frame-1")});
        const QNetworkDatagram received = listener->received().first();
        // Both sides are reduced to the IPv4 number, so an IPv4-mapped IPv6 form of the address
        // compares equal.
        QCOMPARE(received.senderAddress().toIPv4Address(), QHostAddress(QHostAddress::LocalHost).toIPv4Address());
        QCOMPARE(received.senderPort(), int(relay.port()));
        // The talker does not hear itself; a session that never sent gets
        // nothing and costs no socket error.
        QVERIFY(talker->received().isEmpty());
        QVERIFY(silent->received().isEmpty());
        QCOMPARE(capture.messages(QtCriticalMsg), QStringList());
    }

    void onlyAuthenticatedDatagramsMoveTheAddress_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("moves");
        // The split follows the order in processDatagram: what fails before setSenderAddress
        // leaves the address alone, and what is turned away later has already moved it.
        QTest::newRow("wrong key") << "wrong key" << false;
        QTest::newRow("wrong inner session id") << "wrong id" << false;
        QTest::newRow("no inner message") << "no message" << true;
        QTest::newRow("another message type") << "ping" << true;
        QTest::newRow("a 162 inside") << "162" << true;
        QTest::newRow("a 161") << "161" << true;
    }
    void onlyAuthenticatedDatagramsMoveTheAddress()
    {
        QFETCH(QString, kind);
        QFETCH(bool, moves);
        RelayFixture relay;
        UdpTestClient *listener = relay.addSession(2, {1}, {1});
        UdpTestClient *sender = relay.addSession(3, {1}, {1});
        relay.setRoom(1, {2, 3});
        listener->sendMessage(client_server_protocol::PingRequest(1, 0, 0));
        sender->sendMessage(client_server_protocol::PingRequest(1, 0, 0));
        // Both pings must be handled before the port is read below, or there would be no learned
        // address to compare with.
        QVERIFY(relay.barrier());
        // Taken before move(), so a session that must not move can be checked against its old
        // port.
        const quint16 before = relay.connection(2)->senderPort();
        listener->move();
        listener->sendOfKind(kind, relay.connection(3)->userSessionId(), QByteArray());
        QVERIFY(relay.barrier());
        QCOMPARE(relay.connection(2)->senderPort(), moves ? listener->port() : before);
        // Only the 161 reaches the other listener.
        QCOMPARE(sender->received().size(), kind == "161" ? 1 : 0);
        // A mover is reached at its new address after its next datagram.
        sender->sendAudioFrame("back");
        QVERIFY(relay.barrier());
        // Where the address did not move, the relay still writes to the old port and the moved
        // client gets nothing. Otherwise the one datagram is the "back" frame.
        QCOMPARE(listener->received().size(), moves ? 1 : 0);
    }

    void replayedDatagramIsDropped()
    {
        RelayFixture relay;
        UdpTestClient *talker = relay.addSession(1, {1}, {1});
        UdpTestClient *listener = relay.addSession(2, {1}, {});
        relay.setRoom(1, {1, 2});
        listener->sendMessage(client_server_protocol::PingRequest(1, 0, 0));
        // The sealed bytes are kept so that exactly the same payload, with the same IV, can be
        // sent again.
        const QByteArray captured = talker->sendAudioFrame("frame-1");
        QVERIFY(listener->waitForReceivedCount(1));
        QVERIFY(relay.barrier());
        UdpConnection *connection = relay.connection(1);
        const quint16 talkerPort = connection->senderPort();
        // Each session has its own set, so the listener's ping is not counted here.
        QCOMPARE(connection->seenIvs().count(), 1);

        // Sent again from another host and port: no relay, no move.
        UdpTestClient attacker("", "", "", relay.port());
        // Hash, IV and ciphertext are unchanged, so the lookup, the decryption and the inner id
        // check all pass; acceptIv is what stops it.
        attacker.sendRaw(captured);
        QVERIFY(relay.barrier());
        QCOMPARE(connection->senderPort(), talkerPort);
        QCOMPARE(listener->received().size(), 1);
        // A repeated IV is not added again, so replays do not fill the set.
        QCOMPARE(connection->seenIvs().count(), 1);

        // Under a new key the old datagram no longer decrypts, and the set
        // starts empty.
        connection->setUdpCryptKey(AesCrypt::generateKey());
        QCOMPARE(connection->seenIvs().count(), 0);
        // A key change frees the set's storage too, not just its count.
        QCOMPARE(connection->seenIvs().allocatedBytes(), qint64(0));
        attacker.sendRaw(captured);
        QVERIFY(relay.barrier());
        QCOMPARE(connection->senderPort(), talkerPort);
        // Still 0: the datagram was turned away before acceptIv, so one that fails under the
        // current key takes no place in the set.
        QCOMPARE(connection->seenIvs().count(), 0);
        QCOMPARE(listener->received().size(), 1);
    }

    void fullGuardDropsUntilTheNextKey()
    {
        UdpRelayLimits limits;
        // Small enough to fill with real frames. The eight sent below are accepted and use it up
        // exactly.
        limits.maxAcceptedIvCount = 8;
        RelayFixture relay(limits);
        UdpTestClient *talker = relay.addSession(1, {1}, {1});
        UdpTestClient *listener = relay.addSession(2, {1}, {});
        relay.setRoom(1, {1, 2});
        listener->sendMessage(client_server_protocol::PingRequest(1, 0, 0));
        test_support::LogCapture capture;
        for (int i = 0; i < 8; ++i)
            talker->sendAudioFrame("fresh");
        QVERIFY(listener->waitForReceivedCount(8));
        // The ninth and tenth fresh datagrams of the key are dropped, with one
        // warning.
        talker->sendAudioFrame("ninth");
        // A second dropped frame is needed to show that the warning is not repeated.
        talker->sendAudioFrame("tenth");
        QVERIFY(relay.barrier());
        QCOMPARE(listener->received().size(), 8);
        // Dropped datagrams leave the count at the limit.
        QCOMPARE(relay.connection(1)->seenIvs().count(), 8);
        QCOMPARE(capture.messages(QtWarningMsg),
                 QStringList {"UDP replay guard of user 1 is full (8 datagrams under one key): further datagrams "
                              "dropped until the next key"});

        const QByteArray key = AesCrypt::generateKey();
        // Both ends must change before the next frame: the new key empties the relay's set, and
        // the client has to seal with the same key.
        relay.connection(1)->setUdpCryptKey(key);
        talker->setKey(key);
        talker->sendAudioFrame("new key");
        // Eight frames from the old key and one from the new; the ninth and tenth never arrive.
        QVERIFY(listener->waitForReceivedCount(9));
        QCOMPARE(listener->receivedTexts().last(), eventOf(relay, 1, "new key"));
    }

    // The hash travels in clear, so anyone can make a session's cipher fail
    // at will: its lines are bounded per session, then summarised.
    void undecryptableDatagramLinesAreBounded_data()
    {
        QTest::addColumn<bool>("keyless");
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<QString>("line");
        // Five bytes cannot hold an AES IV, so the length fails although the session has a key. In
        // the next row 40 bytes are long enough, which leaves the missing key as the cause.
        QTest::newRow("payload shorter than an IV") << false << 5 << "Insufficient input data";
        QTest::newRow("session without key") << true << 40 << "Invalid crypt key size.";
    }
    void undecryptableDatagramLinesAreBounded()
    {
        QFETCH(bool, keyless);
        QFETCH(int, payloadSize);
        QFETCH(QString, line);
        UdpRelayLimits limits;
        limits.decryptFailureLogSummaryIntervalMs = 200;
        RelayFixture relay(limits);
        relay.addSession(2, {1}, {1});
        if (keyless)
            relay.connection(2)->setUdpCryptKey(QByteArray());
        // The outer list is well formed and carries the session's real hash, so processDatagram
        // gets past the lookup and reaches decrypt().
        ArgList outer;
        outer.appendByteArray(relay.connection(2)->userSessionIdHash());
        outer.appendByteArray(RandomUtil::randomBytes(payloadSize));
        QNetworkDatagram datagram;
        datagram.setData(outer.toByteArray());
        test_support::LogCapture capture;
        for (int i = 0; i < 1000; ++i)
            relay.impl().processDatagram(datagram);
        QStringList firstLines;
        for (int i = 0; i < LogLineBound::DefaultFirstLineCount; ++i)
            firstLines << line;
        // Only the first lines are written at once; the rest are held for the summary.
        QCOMPARE(capture.messages(QtCriticalMsg), firstLines);
        capture.clear();
        // The summary comes without another datagram. qWait keeps the event loop running, with 100
        // ms to spare beyond the interval.
        QTest::qWait(int(limits.decryptFailureLogSummaryIntervalMs) + 100);
        // 1000 failures less the 10 lines logged at once leave 990.
        QCOMPARE(capture.messages(QtCriticalMsg),
                 QStringList {QStringLiteral("Undecryptable datagrams for user 2's session: 990 more not logged "
                                             "within 200 ms")});
    }

    void unknownHashLineIsRateLimited()
    {
        UdpRelayLimits limits;
        limits.unknownHashLogIntervalMs = 200;
        RelayFixture relay(limits);
        test_support::LogCapture capture;
        QNetworkDatagram datagram;
        // A new random hash each time matches no session, so the limit has to hold for the relay
        // as a whole and not per hash.
        for (int i = 0; i < 10000; ++i) {
            ArgList outer;
            outer.appendByteArray(RandomUtil::randomBytes(16));
            outer.appendByteArray(RandomUtil::randomBytes(40));
            datagram.setData(outer.toByteArray());
            relay.impl().processDatagram(datagram);
        }
        // Lets the interval run out, so the one datagram after it writes a line that reports the
        // count still held.
        QTest::qWait(limits.unknownHashLogIntervalMs + 50);
        relay.impl().processDatagram(datagram);
        const QStringList lines = capture.messages(QtCriticalMsg);
        // The first line and the closing one make the minimum of two. Each line in between needs
        // another 200 ms, so ten lines allow the loop to take up to about 1.8 s.
        QVERIFY2(lines.size() >= 2 && lines.size() <= 10, qPrintable(lines.join('\n')));
        QCOMPARE(lines.first(), QStringLiteral("UdpConnection not found by userSessionIdHash"));
        // Every datagram is either a line or counted in the next one.
        qint64 counted = lines.size();
        const QRegularExpression pattern(
            QStringLiteral("^UdpConnection not found by userSessionIdHash \\((\\d+) lines left out\\)$"));
        // Every line after the first must carry a count. If the loop ends within 200 ms there are
        // two lines, the second with 9999 left out, and 2 + 9999 = 10001.
        for (const QString &line : lines.mid(1)) {
            const QRegularExpressionMatch match = pattern.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            counted += match.captured(1).toLongLong();
        }
        // The 10,000 datagrams of the loop and the one sent after the wait.
        QCOMPARE(counted, qint64(10001));

        // Over the socket, at the default interval: 10,000 datagrams write a
        // few lines. Sent in slices that the socket's buffer holds.
        RelayFixture socketRelay;
        // The capture is still the one from the first half, so its lines are removed before the
        // socket half is counted.
        capture.clear();
        UdpTestClient stranger("", "", "", socketRelay.port());
        for (int slice = 0; slice < 100; ++slice) {
            for (int i = 0; i < 100; ++i)
                stranger.sendRaw(datagram.data());
            // Has the relay read these 100 datagrams before the next slice is sent.
            QVERIFY(socketRelay.barrier());
        }
        const QStringList socketLines = capture.messages(QtCriticalMsg);
        // The new relay's log timer has not started, so its first unknown hash is logged at once
        // and the list cannot be empty.
        QVERIFY2(!socketLines.isEmpty() && socketLines.size() <= 4, qPrintable(socketLines.join('\n')));
    }
};

// The facade and its thread: calls queued in order, into the named thread.
class UdpDatagramProcessorTest : public QObject {
    Q_OBJECT

private slots:
    void callsRunInTheRelayThreadInOrder()
    {
        QObject server;
        auto *processor = new UdpDatagramProcessor(&server);
        UdpDatagramProcessorThread *thread = processor->udpDatagramProcessorThread();
        QCOMPARE(thread->objectName(), QStringLiteral("udp_datagram_processor_impl::UdpDatagramProcessorThread"));
        // The thread is a child of the server, not of the processor; the last check of this test
        // depends on that.
        QCOMPARE(thread->parent(), &server);
        QVERIFY(thread->isRunning());
        const QByteArray key = AesCrypt::generateKey();
        const UserIntercomSummary summary(4, {1}, {2}, {}, {});
        // No session has this id yet, so the call finds nothing to change. The key is set again
        // once the session exists.
        processor->setUdpCryptKey("id", key);
        processor->onUserSessionCreated(4, "id", "hash");
        processor->setUdpCryptKey("id", key);
        processor->setVoiceEchoEnabled("id", true);
        processor->setUserIntercomSummary("id", summary);
        // Both users relate to room 2, but only user 4 has a session: the dispatcher's map holds
        // memberships whether or not a user is connected.
        processor->setUserToRoomRelations(
            UserToRoomRelationMap({UserToRoomRelation(4, 2, UserToRoomRelationProperties()),
                                   UserToRoomRelation(5, 2, UserToRoomRelationProperties())}));
        processor->setVoiceEchoEnabled("unknown", true);
        // The state is read inside the relay thread, which owns the connection, and comes back as
        // text. Being queued after the calls above, the read sees their effects.
        const QString state = udp_test::onRelayThread(processor, [](UdpDatagramProcessorImpl *impl) {
            UdpConnection *connection = impl->udpConnectionPool()->udpConnectionByUserSessionIdHash("hash");
            return QStringLiteral("%1 %2 %3 %4 %5")
                .arg(QThread::currentThread()->objectName())
                .arg(connection->udpCryptKey().toHex().constData())
                .arg(int(connection->isVoiceEchoEnabled()))
                .arg(connection->userIntercomSummary().toString())
                .arg(impl->udpDatagramDispatcher()->userIdsByRoomId().value(2).size());
        });
        // In order: thread name, key in hex, echo on as 1, the summary, and the two users of room
        // 2.
        QCOMPARE(state, QStringLiteral("udp_datagram_processor_impl::UdpDatagramProcessorThread %1 1 %2 2")
                            .arg(key.toHex().constData(), summary.toString()));
        processor->onUserSessionIsAboutToBeDestroyed("id");
        // A count of 0 shows that the removal, queued first, ran before this read.
        QCOMPARE(udp_test::onRelayThread(
                     processor,
                     [](UdpDatagramProcessorImpl *impl) { return impl->udpConnectionPool()->udpConnectionCount(); }),
                 0);
        delete processor;
        // As the thread is the server's child, an empty list shows that deleting the processor
        // also removed the thread.
        QVERIFY(server.children().isEmpty());
    }
};

// Keep this class first: it expects channel ids 1 and 2, which hold only while no other test has
// made a connection in the process.
TOLVAR_TEST_CLASS(UdpConnectionPoolTest)
TOLVAR_TEST_CLASS(UdpDatagramProcessorImplTest)
TOLVAR_TEST_CLASS(UdpDatagramProcessorTest)
#include "tst_udp_datagram_processor.moc"
