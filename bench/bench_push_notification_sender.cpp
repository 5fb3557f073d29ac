// The push sender against the bare work it stands on, in the same run.
//
// Pushes for one message to a room of 5,000 members: create and send (the
// queue's insert) per member, against the user lookup, unread summary and
// server id the records need. A kind-14 event over 50,000 queued entries,
// against a plain scan of the same entries in a map of the queue's shape.
// The tick that sends 500 due Android pushes to a local TLS peer, against
// a plain QNetworkAccessManager loop posting the same bodies there.

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/impl/engine_impl.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/push_notification_options.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "push_notification_sender/impl/push_notification_sender_impl.h"
#include "push_notification_sender/impl/text_message_push_notification_queue.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "minimal_http_responder.h"
#include "test_support/test_ca.h"

#include <cstdlib>
#include <map>
#include <memory>

using namespace push_notification_sender_impl;

namespace {

constexpr int Members = 5000;
constexpr int QueuedEntries = 50000;

// The commit runs from the event loop, so events must be processed for the transaction to close.
// With no transaction open this returns at once.
void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// Room 1 with members 1..count, message 1 by user 1, push enabled.
struct RoomFixture {
    // Declared first and so destroyed last: the engine is gone before the directory with the
    // database file is removed.
    QTemporaryDir dir;
    StorageImpl *storage = new StorageImpl;
    std::unique_ptr<engine_impl::EngineImpl> engine;

    explicit RoomFixture(int count)
    {
        if (!storage->init(dir.filePath(QStringLiteral("push.db"))))
            std::abort();
        // Rows go in before the rows that name them: the room, then each user ahead of the
        // relation to the room, then the message. The count must be at least 1, because the
        // message is written by user 1.
        storage->roomDao()->insertRoom(Room(1, RoomType::Public, QStringLiteral("r1"), RoomProperties(), 1, 1));
        for (qint64 id = 1; id <= count; ++id) {
            storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                                UserStatus::Active, false, UserProperties(), 1, 1));
            storage->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(id, 1, UserToRoomRelationProperties()));
        }
        storage->textMessageDao()->insertTextMessage(TextMessage(1, 1, 1, 0, TextMessageType::Regular,
                                                                 TextMarkupType::TextPlain, QStringLiteral("hello"),
                                                                 TextMessageProperties(), 1, 1));
        // The rows are committed before the engine is built on the storage.
        finishTurn(storage);
        engine.reset(new engine_impl::EngineImpl(storage));
        engine->serverPropertyEngine()->setPushNotificationOptions(PushNotificationOptions(true));
        // Ends the turn of the option change too, so no transaction of the setup is still open
        // when a benchmark starts timing.
        finishTurn(storage);
    }
};

void BM_CreateAndSendForRoom(benchmark::State &state)
{
    RoomFixture fixture(Members);
    Engine *engine = fixture.engine.get();
    const TextMessage message = engine->textMessageEngine()->findTextMessageByTextMessageId(1);
    double senderTotal = 0;
    double bareTotal = 0;
    for (auto _ : state) {
        // A new sender per iteration starts with an empty queue, which the size check below relies
        // on.
        PushNotificationSenderImpl sender(engine, PushServiceSettings());
        QElapsedTimer timer;
        timer.start();
        // User 1 wrote the message, so the pushes go to users 2 to 5000, which makes 4999.
        for (qint64 userId = 2; userId <= Members; ++userId)
            sender.send(PushNotificationSender::createTextMessagePushNotification(
                ClientOsType::Android, engine, QStringLiteral("token"), message, userId, false, QByteArray()));
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Read after the timer, so the check costs nothing in the result. It proves that each send
        // left its own entry in the queue; pushes dropped early would make the sender look faster
        // than it is.
        if (sender.queue()->size() != Members - 1)
            std::abort();
        timer.restart();
        qint64 sink = 0;
        for (qint64 userId = 2; userId <= Members; ++userId) {
            // The name looked up is the author's, the same for each member, while the unread
            // summary is the member's own. Everything is added to sink so that the compiler must
            // keep the calls.
            sink += engine->userEngine()->findUserByUserId(message.userId()).displayName().size();
            sink += engine->textMessageEngine()->unreadTextMessagesSummaryByUserId(userId).unreadTextMessageCount();
            sink += engine->serverPropertyEngine()->tolvarServerId().size();
            // Whether push is on, as each send asks.
            sink += engine->serverPropertyEngine()->pushNotificationOptions().isPushNotificationsEnabled();
        }
        benchmark::DoNotOptimize(sink);
        bareTotal += timer.nsecsElapsed() / 1e9;
        senderTotal += seconds;
        // With manual time the benchmark reports only this value, so the bare loop in the same
        // iteration doesn't count.
        state.SetIterationTime(seconds);
    }
    // A ratio of sums over all iterations: 45 ms for the sender against 30 ms for the bare work
    // gives 1.5.
    state.counters["sender_to_bare"] = senderTotal / bareTotal;
}
// Timing is the sender's; goal: sender_to_bare at most 1.5.
BENCHMARK(BM_CreateAndSendForRoom)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadStampOverQueue(benchmark::State &state)
{
    RoomFixture fixture(1);
    Engine *engine = fixture.engine.get();
    TextMessagePushNotificationQueue queue(engine, nullptr, nullptr);
    std::multimap<qint64, TextMessagePushNotification> plain;
    for (int i = 0; i < QueuedEntries; ++i) {
        TextMessagePushNotification notification;
        // Message ids 1 to 1000 and user ids 1 to 50 combine so that each pair occurs once. Entry
        // 2006, for example, is message 7 for user 3.
        notification.m_messageId = 1 + i % 1000;
        notification.m_userId = 1 + i / 1000;
        queue.insert(notification);
        plain.emplace(i, notification);
    }
    TextMessage read(7, 1, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("m"),
                     TextMessageProperties(), 1, 1);
    // User 3 has read message 7, which fits exactly one queued entry, number 2006.
    read.properties().textMessageReadTimestamps().insert(3, 1);
    const TextMessageList updated(read);
    const TextMessagesUpdatedEngineEvent event(updated, updated);
    double queueTotal = 0;
    double scanTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        queue.onEngineEvent(event);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Exactly one entry has to go. Any other count means that the queue matched wrongly, and
        // its time would be worthless.
        if (queue.size() != QueuedEntries - 1)
            std::abort();
        // Puts the removed pair back outside both timers, so the next iteration again starts with
        // 50,000 entries and finds one to remove.
        TextMessagePushNotification back;
        back.m_messageId = 7;
        back.m_userId = 3;
        queue.insert(back);
        timer.restart();
        int matches = 0;
        // The message id is compared first, so the timestamp lookup runs only for the 50 entries
        // of message 7. The comparison result is added as 0 or 1.
        for (const auto &entry : plain)
            matches += entry.second.m_messageId == read.textMessageId()
                       && read.properties().textMessageReadTimestamps().contains(entry.second.m_userId);
        benchmark::DoNotOptimize(matches);
        scanTotal += timer.nsecsElapsed() / 1e9;
        queueTotal += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["queue_to_scan"] = queueTotal / scanTotal;
}
// Timing is the queue's; goal: queue_to_scan at most 2.
BENCHMARK(BM_ReadStampOverQueue)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr int TickPushes = 500;

// Turns the event loop until count replies of the managers finished.
void waitForReplies(const QList<QNetworkAccessManager *> &managers, int count)
{
    // Called after the requests were posted. QNetworkAccessManager reports finished replies from
    // the event loop, so none is missed as long as the caller doesn't run the loop in between. A
    // failed reply ends the program, so the count is one of successes.
    int finished = 0;
    QList<QMetaObject::Connection> connections;
    for (QNetworkAccessManager *manager : managers) {
        connections << QObject::connect(manager, &QNetworkAccessManager::finished, [&finished](QNetworkReply *reply) {
            if (reply->error() != QNetworkReply::NoError)
                std::abort();
            ++finished;
        });
    }
    // Sleeps until an event arrives instead of spinning, which would take processor time from the
    // peer in the same process.
    while (finished < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The handlers hold a reference to the local counter, so they must be gone before it is. They
    // would also pile up on the managers with each call.
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
}

void BM_TickSendsToPeer(benchmark::State &state)
{
    const test_support::TestCa &ca = test_support::TestCa::instance();
    if (!ca.isValid())
        std::abort();
    // Comes before the first request, because both sides must accept the responder's certificate;
    // a failed handshake would end the program in waitForReplies.
    ca.trustInDefaultConfiguration();
    MinimalHttpResponder responder("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", ca.serverCertificate(),
                                   ca.serverKey());
    // Port 0 lets the system choose a free port, which the endpoint then reads back.
    if (!responder.listen(QHostAddress::LocalHost, 0))
        std::abort();
    const QString endpoint = QStringLiteral("https://127.0.0.1:%1").arg(responder.serverPort());
    // Two members are enough: user 1 writes the message and user 2 receives the push.
    RoomFixture fixture(2);
    Engine *engine = fixture.engine.get();
    const TextMessage message = engine->textMessageEngine()->findTextMessageByTextMessageId(1);
    const TextMessagePushNotification push = PushNotificationSender::createTextMessagePushNotification(
        ClientOsType::Android, engine, QStringLiteral("token"), message, 2, false, QByteArray());
    qint64 now = 0;
    PushNotificationSenderTimings timings;
    // The queue reads this variable as its clock, so the benchmark can move time forward without
    // waiting. The lambda refers to now, which is declared before the sender and so outlives it.
    timings.queueClock = [&now]() { return now; };
    PushNotificationSenderImpl sender(
        engine, PushServiceSettings(QString(), QString(), QStringLiteral("P"), QString(), QString(), endpoint), nullptr,
        timings);
    // The replies arrive at the managers the sender owns, so these are the ones to listen to. The
    // list is taken once and reused for each tick.
    const QList<QNetworkAccessManager *> senderManagers = sender.findChildren<QNetworkAccessManager *>();
    QNetworkAccessManager plain;
    // Nothing else here deletes the replies, so without this they would pile up over the
    // iterations.
    plain.setAutoDeleteReplies(true);
    // The body the sender writes for a push without a key.
    const QJsonObject notification {{"title", "Tolvar"}, {"body", "You have a new message"}, {"sound", "default"}};
    const QJsonObject android {{"priority", "high"}, {"notification", notification}};
    const QJsonObject fcmMessage {{"token", "token"}, {"android", android}};
    const QByteArray body = QJsonDocument(QJsonObject {{"message", fcmMessage}}).toJson(QJsonDocument::Indented);
    QNetworkRequest request(QUrl(endpoint + QStringLiteral("/v1/projects/P/messages:send")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; UTF-8"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer "));
    // Connections opened before either side is timed.
    for (int i = 0; i < 6; ++i)
        plain.post(request, body);
    // QNetworkAccessManager runs up to six HTTP/1.1 requests to one host in parallel, so six posts
    // at once can open its full set of connections.
    waitForReplies({&plain}, 6);
    double senderTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        // Queueing is done before the timer starts; only the sending is measured.
        for (int i = 0; i < TickPushes; ++i)
            sender.send(push);
        // Moves the clock by exactly the default delay, so the pushes just queued become due.
        now += TextMessagePushNotificationQueue::DefaultDelayMs;
        QElapsedTimer timer;
        timer.start();
        // Runs the tick directly instead of waiting for a timer. The time ends when the last of
        // the 500 replies is in, and the plain loop below is measured the same way.
        sender.queue()->sendPendingNotifications();
        waitForReplies(senderManagers, TickPushes);
        const double seconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (int i = 0; i < TickPushes; ++i)
            plain.post(request, body);
        waitForReplies({&plain}, TickPushes);
        plainTotal += timer.nsecsElapsed() / 1e9;
        senderTotal += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["sender_to_plain"] = senderTotal / plainTotal;
}
// Timing is the sender's; goal: sender_to_plain at most 2.
BENCHMARK(BM_TickSendsToPeer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before a fixture processes events or a network manager is used.
    QCoreApplication app(argc, argv);
    // The queue's debug lines would dominate the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
