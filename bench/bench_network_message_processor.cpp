// The permission checker against the permission watcher it builds, made
// directly with the same subject, in the same run, over a server of 10,000
// users, 1,000 rooms and 100,000 text messages (one in ten with an
// attachment). One rule of each family is asked about 100 subjects per
// timing (the call rule about one, in a private room of 50 members).

#include "client_server_protocol/append_attachment_chunk_request.h"
#include "client_server_protocol/attachment_chunk_request.h"
#include "client_server_protocol/create_attachment_request.h"
#include "client_server_protocol/delete_room_request.h"
#include "client_server_protocol/delete_text_message_request.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/server_health_request.h"
#include "client_server_protocol/set_text_message_user_reaction_request.h"
#include "client_server_protocol/set_user_profile_fields_request.h"
#include "client_server_protocol/start_call_request.h"
#include "client_server_protocol/update_text_message_request.h"
#include "engine/engine.h"
#include "engine/impl/engine_impl.h"
#include "network_message_processor/impl/permission_checker.h"
#include "permission_watchers/admin_action_permission_watcher.h"
#include "permission_watchers/can_call_permission_watcher.h"
#include "permission_watchers/create_attachment_for_existing_text_message_permission_watcher.h"
#include "permission_watchers/create_attachment_with_new_text_message_permission_watcher.h"
#include "permission_watchers/delete_room_permission_watcher.h"
#include "permission_watchers/delete_text_message_permission_watcher.h"
#include "permission_watchers/download_attachment_permission_watcher.h"
#include "permission_watchers/react_to_text_message_permission_watcher.h"
#include "permission_watchers/update_text_message_permission_watcher.h"
#include "permission_watchers/update_user_profile_permission_watcher.h"
#include "permission_watchers/upload_attachment_permission_watcher.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench_compare.h"
#include "bench_main.h"
#include "bench_storage_world.h"

#include <cstdlib>
#include <functional>
#include <memory>

using namespace client_server_protocol;
using network_message_processor_impl::PermissionChecker;

namespace {

using bench_compare::compare;
using bench_storage_world::finishTurn;
using bench_storage_world::openStorageWithUsers;

constexpr qint64 UserCount = 10000;
constexpr qint64 RoomCount = 1000;
constexpr qint64 MembersPerRoom = 10;
constexpr qint64 MessagesPerRoom = 100;
// The last room is private, with the first 50 users.
constexpr qint64 PrivateRoom = RoomCount;
constexpr qint64 PrivateRoomMembers = 50;
// The user whose rights are asked: a member of the first 100 rooms, where he
// wrote the first message, and of the private room.
constexpr qint64 Probe = 1;
constexpr qint64 ProbeRooms = 100;
constexpr qint64 CreatedUtcMillis = 1600000000000;

// Gives the k-th member of a room, with k wrapping round, so it also serves to pick message
// authors. Public rooms take ten consecutive users from 2 upwards and never the probe: room 1 has
// users 12 to 21, and room 999 has 9992 to 10000 and then, wrapped, user 2.
qint64 memberOf(qint64 roomId, qint64 k)
{
    // The private room has users 1 to 50, the probe among them. Message 50 wraps back to user 1,
    // so every author is a member.
    if (roomId == PrivateRoom)
        return 1 + k % PrivateRoomMembers;
    // The remainder by UserCount - 1 gives 0 to 9998, and adding 2 makes it 2 to 10000. Leaving
    // out user 1 lets the world add the probe to a room separately without a duplicate relation.
    return 2 + (roomId * MembersPerRoom + k % MembersPerRoom) % (UserCount - 1);
}

// The first message of a room, the probe's in his rooms, with its attachment
// under the same id.
qint64 firstMessageOf(qint64 roomId)
{
    // Ids run on from room to room without gaps: room 1 starts at 1, room 2 at 101 and room 1000
    // at 99901, whose last message is 100000. The rules below find their subjects by this
    // arithmetic, so the filling loop must keep to it.
    return (roomId - 1) * MessagesPerRoom + 1;
}

// The storage is opened in dir, so the directory has to last as long as the engine that uses the
// storage.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<engine_impl::EngineImpl> engine;
};

// Builds the world on the first call and gives the same one to every later benchmark, so all
// families are asked over the same rows. compareFamily calls it before it starts comparing, which
// keeps the filling out of the timed lambdas.
World &world()
{
    static World *world = [] {
        auto *w = new World;
        StorageImpl *storage = openStorageWithUsers(w->dir, UserCount);
        for (qint64 roomId = 1; roomId <= RoomCount; ++roomId) {
            const bool isPrivate = roomId == PrivateRoom;
            storage->roomDao()->insertRoom(Room(roomId, isPrivate ? RoomType::Private : RoomType::Public,
                                                isPrivate ? QString() : QStringLiteral("r%1").arg(roomId),
                                                RoomProperties(), 1, 1));
            const qint64 members = isPrivate ? PrivateRoomMembers : MembersPerRoom;
            for (qint64 k = 0; k < members; ++k) {
                UserToRoomRelationProperties properties;
                // The first member of each public room is its moderator. The probe gets default
                // properties in his rooms, so there his rights come from membership and
                // authorship, not from being a moderator.
                properties.setIsModerator(!isPrivate && k == 0);
                storage->userToRoomRelationDao()->insertUserToRoomRelation(
                    UserToRoomRelation(memberOf(roomId, k), roomId, properties));
            }
            // Only the first 100 rooms need this extra relation; in the private room memberOf
            // already gave the probe one, at k = 0.
            if (roomId <= ProbeRooms)
                storage->userToRoomRelationDao()->insertUserToRoomRelation(
                    UserToRoomRelation(Probe, roomId, UserToRoomRelationProperties()));
            for (qint64 k = 0; k < MessagesPerRoom; ++k) {
                const qint64 id = firstMessageOf(roomId) + k;
                // In the probe's rooms only the first message is his. The second message of room
                // 1, id 2, belongs to user 13, and the eleventh, id 11, to user 12, the moderator.
                const qint64 author = k == 0 && roomId <= ProbeRooms ? Probe : memberOf(roomId, k);
                storage->textMessageDao()->insertTextMessage(TextMessage(
                    id, author, roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                    QStringLiteral("message %1").arg(id), TextMessageProperties(), CreatedUtcMillis, CreatedUtcMillis));
                // Messages at offsets 0, 10, 20 and so on up to 90 get an attachment, ten in a
                // room. In room 1 these are ids 1, 11, 21 to 91, so a benchmark that needs an
                // attachment must use an offset divisible by ten.
                if (k % 10 == 0)
                    storage->attachmentDao()->insertAttachment(Attachment(id, id, roomId, AttachmentState::Initial,
                                                                          QStringLiteral("f"), 1, QByteArray(),
                                                                          AttachmentProperties(), 1, 1));
            }
            // Called once for each room, after all its relations, messages and attachments, and
            // not after every insert.
            finishTurn(storage);
        }
        w->engine.reset(new engine_impl::EngineImpl(storage));
        // The decisions timed below must take their full road.
        if (!CanCallPermissionWatcher(PrivateRoom, Probe + 1, Probe, w->engine.get()).permission().isGranted()
            || !DeleteTextMessagePermissionWatcher(firstMessageOf(1), Probe, w->engine.get()).permission().isGranted())
            std::abort();
        return w;
    }();
    return *world;
}

// Keeps the optimiser from dropping a result.
int g_sink = 0;

using Subject = std::function<QSharedPointer<NetworkMessage>(qint64 roomId)>;
using Direct = std::function<Permission(qint64 roomId, Engine *engine)>;

// The checker over the messages of the probe's rooms against the watcher
// built directly for the same subjects; both must decide alike.
void compareFamily(benchmark::State &state, qint64 roomCount, const Subject &subject, const Direct &direct,
                   const PermissionChecker::Clock &clock = PermissionChecker::Clock())
{
    // The first family to run fills the world here; later ones find it ready.
    Engine *engine = world().engine.get();
    // The requests are built once and kept, so the timed checker loop pays for the decision and
    // not for making messages.
    QVector<QSharedPointer<NetworkMessage>> messages;
    for (qint64 roomId = 1; roomId <= roomCount; ++roomId) {
        messages.append(subject(roomId));
        // Every subject is decided once by both sides before any timing. This proves that the two
        // answer the same question, and it also means that neither timed loop is the first to
        // touch these rows.
        const Permission checked = PermissionChecker(Probe, engine, clock).checkPermission(*messages.last());
        // A difference would make the ratio meaningless, so the run stops instead of reporting it.
        // A family whose direct watcher is not the one the checker chooses can end here.
        if (checked != direct(roomId, engine))
            std::abort();
    }
    compare(
        state, "checker_to_watcher",
        [&] {
            // A new checker is made for each message, just as the other side makes a new watcher
            // for each subject, so both pay for construction.
            for (const auto &message : messages)
                g_sink += PermissionChecker(Probe, engine, clock).checkPermission(*message).isGranted();
        },
        [&] {
            // The subjects are the same ones in the same order as in the messages, and the result
            // is added to the same sink.
            for (qint64 roomId = 1; roomId <= roomCount; ++roomId)
                g_sink += direct(roomId, engine).isGranted();
        });
}

// Returns the base pointer type, so that every family's lambda fits Subject. The shared pointer
// owns the message and deletes it as the type it was made with.
template <class Message, class... Args>
QSharedPointer<NetworkMessage> make(Args &&...args)
{
    return QSharedPointer<NetworkMessage>(new Message(std::forward<Args>(args)...));
}

// Asks about deleting rooms 1 to 100, where the probe is an ordinary member and not the moderator.
void BM_RoomRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms, [](qint64 roomId) { return make<DeleteRoomRequest>(1, roomId); },
        [](qint64 roomId, Engine *engine) { return DeleteRoomPermissionWatcher(roomId, Probe, engine).permission(); });
}

// Asks about the first message of each room, ids 1, 101, 201 and so on, which the probe wrote
// himself. The world has already made sure that the one in room 1 is granted.
void BM_TextMessageRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms, [](qint64 roomId) { return make<DeleteTextMessageRequest>(1, firstMessageOf(roomId)); },
        [](qint64 roomId, Engine *engine) {
            return DeleteTextMessagePermissionWatcher(firstMessageOf(roomId), Probe, engine).permission();
        });
}

// The checker reads the message once more to compare its type.
void BM_UpdateTextMessageRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms,
        [](qint64 roomId) {
            // Regular is the type all messages are stored with, so the request does not ask for a
            // change of type.
            return make<UpdateTextMessageRequest>(1, firstMessageOf(roomId), TextMessageType::Regular,
                                                  TextMarkupType::TextPlain, QStringLiteral("t"), QByteArray());
        },
        [](qint64 roomId, Engine *engine) {
            return UpdateTextMessagePermissionWatcher(firstMessageOf(roomId), Probe, engine).permission();
        });
}

void BM_ReactionRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms,
        [](qint64 roomId) {
            // The second message of the room, written by another member: id 2 in room 1, id 102 in
            // room 2.
            return make<SetTextMessageUserReactionRequest>(1, firstMessageOf(roomId) + 1, QStringLiteral("+1"));
        },
        [](qint64 roomId, Engine *engine) {
            return ReactToTextMessagePermissionWatcher(firstMessageOf(roomId) + 1, Probe, engine).permission();
        });
}

// Uses the attachment of the eleventh message, which belongs to another member: id 11 in room 1,
// by user 12. The offset of 10 matters, because messages between the tens have no attachment.
void BM_DownloadAttachmentRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms,
        [](qint64 roomId) { return make<AttachmentChunkRequest>(1, firstMessageOf(roomId) + 10, 0, 1024); },
        [](qint64 roomId, Engine *engine) {
            return DownloadAttachmentPermissionWatcher(firstMessageOf(roomId) + 10, Probe, engine).permission();
        });
}

// Uses the attachment of the room's first message, so both the message and the attachment are the
// probe's. It was stored in the Initial state, and the checks do not change it, so every
// repetition finds it the same.
void BM_UploadAttachmentRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms,
        [](qint64 roomId) { return make<AppendAttachmentChunkRequest>(1, firstMessageOf(roomId), 0, QByteArray("x")); },
        [](qint64 roomId, Engine *engine) {
            return UploadAttachmentPermissionWatcher(firstMessageOf(roomId), Probe, engine).permission();
        });
}

// Type 112 for the probe's own message while it is being written, and once
// it is old; the checker reads the message before the rule does.
void BM_CreateAttachmentForNewMessage(benchmark::State &state)
{
    // The request names an existing message, but the fixed clock makes that message one second
    // old, so the checker must agree with the watcher for new messages, which is asked about the
    // room. With a real clock the stored creation time would lie far in the past and the other
    // rule would be measured.
    compareFamily(
        state, ProbeRooms,
        [](qint64 roomId) {
            return make<CreateAttachmentRequest>(1, roomId, firstMessageOf(roomId), QStringLiteral("f"), 1);
        },
        [](qint64 roomId, Engine *engine) {
            return CreateAttachmentWithNewTextMessagePermissionWatcher(roomId, false, Probe, engine).permission();
        },
        [] { return CreatedUtcMillis + 1000; });
}

// The same request as for the new message; only the clock differs. At 60 seconds the message
// counts as old, and the direct side asks the watcher for existing messages about the message
// itself instead of the room.
void BM_CreateAttachmentForOldMessage(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms,
        [](qint64 roomId) {
            return make<CreateAttachmentRequest>(1, roomId, firstMessageOf(roomId), QStringLiteral("f"), 1);
        },
        [](qint64 roomId, Engine *engine) {
            return CreateAttachmentForExistingTextMessagePermissionWatcher(firstMessageOf(roomId), Probe, engine)
                .permission();
        },
        [] { return CreatedUtcMillis + 60000; });
}

// Each of the first 100 users' profiles: his own, the others refused.
void BM_UserRule(benchmark::State &state)
{
    // The number that counts rooms in other families is used as a user id here. Of the users 1 to
    // 100 only user 1 is the probe, so one decision in a hundred concerns his own profile.
    compareFamily(
        state, ProbeRooms, [](qint64 userId) { return make<SetUserProfileFieldsRequest>(1, userId, UserProperties()); },
        [](qint64 userId, Engine *engine) {
            return UpdateUserProfilePermissionWatcher(userId, Probe, engine).permission();
        });
}

// This rule has no subject but the asking user, so the number is ignored and the same question is
// put 100 times. That keeps the timing on the same scale as the other families.
void BM_AdminRule(benchmark::State &state)
{
    compareFamily(
        state, ProbeRooms, [](qint64) { return make<ServerHealthRequest>(); },
        [](qint64, Engine *engine) { return AdminActionPermissionWatcher(Probe, engine).permission(); });
}

// One subject only, so a timing is a single decision. The probe calls user 2, and both are among
// the 50 members; the world aborts at its building if this call is not granted, as an early
// refusal would time a shorter path.
void BM_CallInPrivateRoom(benchmark::State &state)
{
    compareFamily(
        state, 1, [](qint64) { return make<StartCallRequest>(1, QByteArray("call"), PrivateRoom, Probe + 1); },
        [](qint64, Engine *engine) {
            return CanCallPermissionWatcher(PrivateRoom, Probe + 1, Probe, engine).permission();
        });
}

// Timing is 100 decisions (the call rule: one); goal: checker_to_watcher at
// most 1.2 for every family.
BENCHMARK(BM_RoomRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The iteration count is fixed for all families, and manual time takes the duration that the
// benchmark itself reports instead of the whole loop's.
BENCHMARK(BM_TextMessageRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateTextMessageRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReactionRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownloadAttachmentRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadAttachmentRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAttachmentForNewMessage)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAttachmentForOldMessage)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdminRule)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallInPrivateRoom)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// The application object and the message handler must both be in place before the benchmarks run,
// since the first of them builds the storage and the engine.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The engine's debug lines would dominate the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
