// The user-facing reads of the engine against their plain forms in the same run.
//
// The users-to-rooms chart of an administrator among 10,000 users in 1,000
// rooms of 10 members, against the same three reads in plain SQL (every
// user, the target's rooms, their memberships); goal chart_to_sql as
// printed. The thumbnail of a 6000 × 4000 JPEG against a plain
// QImageReader decode, 64 × 64 scale and JPEG encode: goal at most 1.2.
// The refusal of a PNG header announcing 60,000 × 60,000 pixels against
// decoding a 1000 × 1000 PNG: goal at most 0.05.

#include "engine/impl/engine_impl.h"
#include "engine/user_thumbnail.h"
#include "engine/users_to_rooms_chart_builder.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "engine_testing/test_pictures.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int UserCount = 10000;
constexpr int RoomCount = 1000;
constexpr int MembersPerRoom = 10;

// Spins the event loop until the storage reports no open transaction. Inserts leave one open
// across calls, so without this wait the rows might not yet be committed when the next step runs.
// It needs the application object that main creates first.
void finishTurn(StorageImpl *storage)
{
    while (storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen())
        QCoreApplication::processEvents();
}

// User 1 is the administrator and a member of every room.
StorageImpl *openChartStorage(const QString &path)
{
    auto *storage = new StorageImpl;
    // A failed start aborts the whole program, since timings over a missing database would mean
    // nothing.
    if (!storage->init(path))
        std::abort();
    for (int id = 1; id <= UserCount; ++id) {
        storage->userDao()->insertUser(User(id, QStringLiteral("u%1").arg(id), QStringLiteral("hash"),
                                            UserStatus::Active, id == 1, UserProperties(), id, 1000 + id));
        // Ends the turn after ids 1000, 2000 and so on, so the 10,000 inserts are spread over ten
        // turns instead of one huge transaction.
        if (id % 1000 == 0)
            finishTurn(storage);
    }
    for (int room = 1; room <= RoomCount; ++room) {
        storage->roomDao()->insertRoom(
            Room(room, RoomType::Public, QStringLiteral("r%1").arg(room), RoomProperties(), room, 2000 + room));
        storage->userToRoomRelationDao()->insertUserToRoomRelation(
            UserToRoomRelation(1, room, UserToRoomRelationProperties()));
        // k starts at 1 because user 1 already fills the first of the ten places. The remainder
        // runs from 0 to 9998, so ids run from 2 to 10,000 and never hit user 1 again. Room 1 with
        // k = 1 gives 2 + 138 = 140. Within a room the nine values step by 101 and span only 808,
        // less than 9999, so no member is inserted twice.
        for (int k = 1; k < MembersPerRoom; ++k)
            storage->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(2 + (room * 37 + k * 101) % (UserCount - 1), room, UserToRoomRelationProperties()));
        finishTurn(storage);
    }
    return storage;
}

// Wall time of one call in seconds, from nanoseconds. Both sides of each comparison go through it,
// so its small call overhead falls on both alike.
double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// The three reads the chart makes, as plain queries into the same maps.
std::size_t plainSqlChart(const QSqlDatabase &database)
{
    QMap<qint64, qint64> users;
    QMap<qint64, qint64> rooms;
    QMap<QPair<qint64, qint64>, QByteArray> relations;
    QSqlQuery query(database);
    // Every user is read without a filter, to match the chart of an administrator, which must list
    // all 10,000.
    query.exec(QStringLiteral("SELECT USER_ID, LAST_MODIFIED_UTC_MILLIS FROM USER"));
    while (query.next())
        users.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    query.exec(QStringLiteral("SELECT ROOM.ROOM_ID, ROOM.LAST_MODIFIED_UTC_MILLIS FROM ROOM JOIN "
                              "USER_TO_ROOM_RELATION ON ROOM.ROOM_ID = USER_TO_ROOM_RELATION.ROOM_ID "
                              "WHERE USER_TO_ROOM_RELATION.USER_ID = 1"));
    while (query.next())
        rooms.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    // User 1 is in every room, so the subquery matches all 1,000 rooms and this returns 1,000 × 10
    // = 10,000 rows.
    query.exec(QStringLiteral("SELECT USER_ID, ROOM_ID, PROPERTIES FROM USER_TO_ROOM_RELATION WHERE ROOM_ID IN "
                              "(SELECT ROOM_ID FROM USER_TO_ROOM_RELATION WHERE USER_ID = 1)"));
    while (query.next())
        relations.insert(qMakePair(query.value(0).toLongLong(), query.value(1).toLongLong()),
                         query.value(2).toByteArray());
    // Here 10,000 + 1,000 + 10,000 = 21,000. The caller uses the sum to notice a query that failed
    // or came back short.
    return std::size_t(users.size() + rooms.size() + relations.size());
}

// Each iteration times the SQL form first, then the chart, on the same data. Only the chart's time
// is handed to the library; the SQL time shows up in the counters alone.
void BM_AdministratorChart(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.db"));
    StorageImpl *storage = openChartStorage(path);
    engine_impl::EngineImpl engine(storage);
    // The lookup relies on the storage having registered its connection under the file path.
    // Passing false means the call does not try to open it, so the plain queries run on the
    // storage's own connection.
    const QSqlDatabase database = QSqlDatabase::database(path, false);
    double chartTotal = 0;
    double sqlTotal = 0;
    for (auto _ : state) {
        std::size_t sqlItems = 0;
        sqlTotal += seconds([&] { sqlItems = plainSqlChart(database); });
        UsersToRoomsChart chart;
        const double chartSeconds = seconds([&] { chart = UsersToRoomsChartBuilder(1, &engine).build(); });
        // Guards against a fast but incomplete result: the chart must hold exactly 10,000 users
        // and 1,000 rooms, and the SQL side at least 11,000 items.
        if (chart.userIdToLastModifiedPairs().size() != UserCount
            || chart.roomIdToLastModifiedPairs().size() != RoomCount || sqlItems < UserCount + RoomCount)
            std::abort();
        chartTotal += chartSeconds;
        state.SetIterationTime(chartSeconds);
    }
    state.counters["chart_ms"] = chartTotal * 1e3 / double(state.iterations());
    state.counters["sql_ms"] = sqlTotal * 1e3 / double(state.iterations());
    // A ratio of the two sums, so a single noisy iteration weighs less than it would in a mean of
    // ratios.
    state.counters["chart_to_sql"] = chartTotal / sqlTotal;
}
// Ten fixed iterations spare the library its search for a count, which would call the function,
// and so fill the database, several times.
BENCHMARK(BM_AdministratorChart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

QByteArray encoded(int width, int height, const char *format)
{
    return engine_test::encodedPicture(width, height, format);
}

// The baseline decodes the picture at full size, then stretches it to a square, ignoring the
// aspect ratio. The format is detected from the content, as none is given.
QByteArray plainThumbnail(const QByteArray &data)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QImage scaled = reader.read().scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer target(&bytes);
    target.open(QIODevice::WriteOnly);
    scaled.save(&target, "JPEG");
    return bytes;
}

void BM_Thumbnail(benchmark::State &state)
{
    const QByteArray jpeg = encoded(6000, 4000, "JPEG");
    double thumbnailTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        QByteArray plain;
        plainTotal += seconds([&] { plain = plainThumbnail(jpeg); });
        QByteArray thumbnail;
        const double thumbnailSeconds = seconds([&] { thumbnail = makeUserThumbnail(jpeg); });
        // Both sides signal failure by an empty array, which would otherwise pass as a very quick
        // thumbnail.
        if (thumbnail.isEmpty() || plain.isEmpty())
            std::abort();
        thumbnailTotal += thumbnailSeconds;
        state.SetIterationTime(thumbnailSeconds);
    }
    state.counters["thumbnail_to_plain"] = thumbnailTotal / plainTotal;
}
BENCHMARK(BM_Thumbnail)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The announced picture would have 3.6 billion pixels, against one million in the PNG decoded as
// the yardstick. A low ratio shows that the refusal comes without decoding work.
void BM_OversizedHeaderRefusal(benchmark::State &state)
{
    const QByteArray png = encoded(1000, 1000, "PNG");
    const QByteArray oversized = engine_test::pngAnnouncing(60000, 60000);
    double refusalTotal = 0;
    double decodeTotal = 0;
    for (auto _ : state) {
        QImage decoded;
        decodeTotal += seconds([&] { decoded = QImage::fromData(png); });
        QByteArray refused;
        const double refusalSeconds = seconds([&] { refused = makeUserThumbnail(oversized); });
        // Unlike in the thumbnail run, an empty result is the right one here; a non-empty one
        // would mean that the header was accepted.
        if (decoded.isNull() || !refused.isEmpty())
            std::abort();
        refusalTotal += refusalSeconds;
        state.SetIterationTime(refusalSeconds);
    }
    state.counters["refusal_to_decode"] = refusalTotal / decodeTotal;
}
BENCHMARK(BM_OversizedHeaderRefusal)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops all Qt messages, so that log lines do not mix with the results table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
