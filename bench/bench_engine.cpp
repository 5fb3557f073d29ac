// The text message engine against its own storage in the same run.
//
// Creating 100,000 messages in one room through the engine (its checks, the
// insert and the event), against the text message DAO inserting the same
// messages; both with 1000 messages per event-loop turn. Deleting a room of
// 10,000 and one of 100,000 messages (every tenth a reply, every hundredth
// with an attachment), per message: the cascade is to stay linear.

#include "engine/engine.h"
#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int MessagesPerTurn = 1000;

// Returns to the event loop until the turn's commit ran.
void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

TextMessage message(qint64 id)
{
    return TextMessage(id, 1, 1, id % 10 == 0 ? id - 1 : 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("message %1").arg(id), TextMessageProperties(), 1600000000000LL + id,
                       1600000000000LL + id);
}

// A storage over a fresh file holding user 1 and room 1, committed.
StorageImpl *openStorage(const QString &path)
{
    auto *storage = new StorageImpl;
    if (!storage->init(path))
        std::abort();
    storage->userDao()->insertUser(
        User(1, QStringLiteral("u1"), QStringLiteral("hash"), UserStatus::Active, false, UserProperties(), 1, 1));
    storage->roomDao()->insertRoom(Room(1, RoomType::Public, QStringLiteral("r1"), RoomProperties(), 1, 1));
    storage->userToRoomRelationDao()->insertUserToRoomRelation(
        UserToRoomRelation(1, 1, UserToRoomRelationProperties()));
    finishTurn(storage);
    return storage;
}

// Seconds for count messages through insert, MessagesPerTurn per turn.
double insertSeconds(StorageImpl *storage, int count, const std::function<void(const TextMessage &)> &insert)
{
    QElapsedTimer timer;
    timer.start();
    for (int id = 1; id <= count;) {
        for (int k = 0; k < MessagesPerTurn && id <= count; ++k, ++id)
            insert(message(id));
        finishTurn(storage);
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_CreateTextMessages(benchmark::State &state)
{
    const int count = int(state.range(0));
    double engineTotal = 0;
    double daoTotal = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        {
            std::unique_ptr<StorageImpl> storage(openStorage(dir.filePath(QStringLiteral("dao.db"))));
            TextMessageDao *dao = storage->textMessageDao();
            daoTotal += insertSeconds(storage.get(), count, [dao](const TextMessage &m) { dao->insertTextMessage(m); });
        }
        StorageImpl *storage = openStorage(dir.filePath(QStringLiteral("engine.db")));
        engine_impl::EngineImpl engine(storage);
        int events = 0;
        QObject::connect(&engine, &Engine::engineEvent, [&events](const EngineEvent &) { ++events; });
        TextMessageEngine *textMessages = engine.textMessageEngine();
        const double seconds =
            insertSeconds(storage, count, [textMessages](const TextMessage &m) { textMessages->createTextMessage(m); });
        if (events != count || storage->lostTurnCount() != 0)
            std::abort();
        engineTotal += seconds;
        state.SetIterationTime(seconds);
    }
    const double messages = double(count) * double(state.iterations());
    state.counters["engine_messages_per_s"] = messages / engineTotal;
    state.counters["dao_messages_per_s"] = messages / daoTotal;
    state.counters["engine_to_dao"] = daoTotal / engineTotal;
}
// Timing is the engine's; goal: engine_to_dao at least 0.5.
BENCHMARK(BM_CreateTextMessages)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Seconds of one deleteRoom over a room of count messages.
double deleteRoomSeconds(int count)
{
    QTemporaryDir dir;
    StorageImpl *storage = openStorage(dir.filePath(QStringLiteral("room.db")));
    for (int id = 1; id <= count;) {
        for (int k = 0; k < MessagesPerTurn && id <= count; ++k, ++id) {
            storage->textMessageDao()->insertTextMessage(message(id));
            if (id % 100 == 1)
                storage->attachmentDao()->insertAttachment(Attachment(id, id, 1, AttachmentState::Initial,
                                                                      QStringLiteral("f"), 1, QByteArray(),
                                                                      AttachmentProperties(), 1, 1));
        }
        finishTurn(storage);
    }
    engine_impl::EngineImpl engine(storage);
    QElapsedTimer timer;
    timer.start();
    engine.roomEngine()->deleteRoom(1);
    finishTurn(storage);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!engine.roomEngine()->findRoomByRoomId(1).isNull() || engine.textMessageEngine()->textMessageCount() != 0)
        std::abort();
    return seconds;
}

void BM_DeleteRoom(benchmark::State &state)
{
    double smallTotal = 0;
    double largeTotal = 0;
    for (auto _ : state) {
        smallTotal += deleteRoomSeconds(10000);
        const double seconds = deleteRoomSeconds(100000);
        largeTotal += seconds;
        state.SetIterationTime(seconds);
    }
    const double smallPerMessage = smallTotal / (10000.0 * double(state.iterations()));
    const double largePerMessage = largeTotal / (100000.0 * double(state.iterations()));
    state.counters["us_per_message_10k"] = smallPerMessage * 1e6;
    state.counters["us_per_message_100k"] = largePerMessage * 1e6;
    state.counters["100k_to_10k_per_message"] = largePerMessage / smallPerMessage;
}
// Timing is the room of 100,000; goal: 100k_to_10k_per_message at most 1.5.
BENCHMARK(BM_DeleteRoom)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The engine's debug lines would dominate the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
