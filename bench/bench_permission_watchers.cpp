// The permission rules against the engine reads they are made of, in the same
// run, over a server of 10,000 users and 1,000 public rooms.
//
// effectiveRoomPermissions against its four reads (user, room, membership,
// basic layer) done alone; CanCallPermissionWatcher in a private room of 50
// members against 50 bare effective computations; the intercom filter over a
// summary of 4 x 100 room ids against 400 bare computations.

#include "engine/engine.h"
#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/can_call_permission_watcher.h"
#include "permission_watchers/effective_permissions.h"
#include "permission_watchers/filter_user_intercom_summary_by_permissions.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_intercom_summary.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench_compare.h"
#include "bench_main.h"
#include "bench_storage_world.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using bench_compare::compare;
using bench_storage_world::finishTurn;
using bench_storage_world::openStorageWithUsers;

constexpr qint64 UserCount = 10000;
constexpr qint64 RoomCount = 1000;
constexpr qint64 MembersPerRoom = 10;
constexpr qint64 PrivateRoomMembers = 50;
// The user whose rights are asked: a member of the first 100 public rooms
// and of the private room.
constexpr qint64 Probe = 1;
constexpr qint64 ProbeRooms = 100;

struct World {
    QTemporaryDir dir;
    std::unique_ptr<engine_impl::EngineImpl> engine;
    qint64 privateRoomId = 0;
};

// Built once: users and public rooms stored directly, the private room made
// by the room engine.
World &world()
{
    static World *world = [] {
        auto *w = new World;
        StorageImpl *storage = openStorageWithUsers(w->dir, UserCount);
        for (qint64 roomId = 1; roomId <= RoomCount; ++roomId) {
            storage->roomDao()->insertRoom(
                Room(roomId, RoomType::Public, QStringLiteral("r%1").arg(roomId), RoomProperties(), 1, 1));
            for (qint64 k = 0; k < MembersPerRoom; ++k) {
                const qint64 userId = 2 + (roomId * MembersPerRoom + k) % (UserCount - 1);
                UserToRoomRelationProperties properties;
                properties.setIsModerator(k == 0);
                storage->userToRoomRelationDao()->insertUserToRoomRelation(
                    UserToRoomRelation(userId, roomId, properties));
            }
            if (roomId <= ProbeRooms)
                storage->userToRoomRelationDao()->insertUserToRoomRelation(
                    UserToRoomRelation(Probe, roomId, UserToRoomRelationProperties()));
        }
        finishTurn(storage);
        w->engine.reset(new engine_impl::EngineImpl(storage));
        RoomEngine *rooms = w->engine->roomEngine();
        // The id counter knows nothing of the rooms stored directly.
        w->privateRoomId = RoomCount + 1;
        UserToRoomRelationList members;
        for (qint64 userId = Probe; userId <= PrivateRoomMembers; ++userId)
            members.append(UserToRoomRelation(userId, w->privateRoomId, UserToRoomRelationProperties()));
        rooms->createRoom(Room(w->privateRoomId, RoomType::Private, QString(), RoomProperties(), 1, 1), members);
        finishTurn(storage);
        // The decisions timed below must take their full road.
        if (rooms->findRoomByRoomId(w->privateRoomId).roomType() != RoomType::Private
            || !CanCallPermissionWatcher(w->privateRoomId, Probe + 1, Probe, w->engine.get()).permission().isGranted())
            std::abort();
        return w;
    }();
    return *world;
}

// Keeps the optimiser from dropping a result.
int g_sink = 0;

void BM_EffectiveRoomPermissions(benchmark::State &state)
{
    Engine *engine = world().engine.get();
    compare(
        state, "effective_to_reads",
        [engine] {
            for (qint64 roomId = 1; roomId <= ProbeRooms; ++roomId)
                g_sink += effectiveRoomPermissions(Probe, roomId, engine).canSendNudge().value();
        },
        [engine] {
            for (qint64 roomId = 1; roomId <= ProbeRooms; ++roomId) {
                g_sink +=
                    engine->userToRoomRelationEngine()->findUserToRoomRelationByUserIdAndRoomId(Probe, roomId).isNull();
                g_sink += engine->userEngine()->findUserByUserId(Probe).isNull();
                g_sink += engine->roomEngine()->findRoomByRoomId(roomId).isNull();
                g_sink += engine->serverPropertyEngine()->basicPublicRoomPermissions().canSendNudge().value();
            }
        });
}
// Timing is 100 computations; goal: effective_to_reads at most 1.5.
BENCHMARK(BM_EffectiveRoomPermissions)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CanCallInPrivateRoom(benchmark::State &state)
{
    Engine *engine = world().engine.get();
    const qint64 roomId = world().privateRoomId;
    compare(
        state, "call_to_bare",
        [engine, roomId] {
            g_sink += CanCallPermissionWatcher(roomId, Probe + 1, Probe, engine).permission().isGranted();
        },
        [engine, roomId] {
            for (qint64 userId = Probe; userId <= PrivateRoomMembers; ++userId)
                g_sink += effectiveRoomPermissions(userId, roomId, engine).canIntercomTalk().value();
        });
}
// Timing is one decision; goal: call_to_bare at most 1.2.
BENCHMARK(BM_CanCallInPrivateRoom)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FilterIntercomSummary(benchmark::State &state)
{
    Engine *engine = world().engine.get();
    QVector<qint64> roomIds;
    for (qint64 roomId = 1; roomId <= ProbeRooms; ++roomId)
        roomIds.append(roomId);
    const UserIntercomSummary summary(Probe, roomIds, roomIds, roomIds, roomIds);
    compare(
        state, "filter_to_bare",
        [engine, &summary] {
            g_sink += filterUserIntercomSummaryByPermissions(engine, summary).peersToStreamCameraTo().roomIds().size();
        },
        [engine, &roomIds] {
            for (int list = 0; list < 4; ++list) {
                for (qint64 roomId : roomIds)
                    g_sink += effectiveRoomPermissions(Probe, roomId, engine).canIntercomListen().value();
            }
        });
}
// Timing is one filter of 400 ids; goal: filter_to_bare at most 1.5.
BENCHMARK(BM_FilterIntercomSummary)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The engine's debug lines would dominate the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
