/*
 * Answers two read-only GET endpoints by passing a protocol request to startAsyncRequest() and
 * turning the response into JSON in a lambda. Each lambda casts the response to the type that
 * belongs to its request, so the two must be changed together. The health endpoint flattens the
 * sample into an array of numbers, compares it with the thread's last one and builds a new object
 * only on a difference. The rooms endpoint takes just the room ids from the response and asks the
 * engine for the type and the name.
 */
#include "http_request_processor/impl/server_health_and_rooms_handlers.h"

#include "client_server_protocol/server_health_request.h"
#include "client_server_protocol/server_health_response.h"
#include "client_server_protocol/users_to_rooms_chart_request.h"
#include "client_server_protocol/users_to_rooms_chart_response.h"
#include "engine/engine.h"
#include "engine/room_engine.h"
#include "engine/rooms_display_names_watcher.h"
#include "network_message_processor/network_message_processor.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/tolvar_server_health.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

#include <array>

using namespace client_server_protocol;

namespace http_request_processor_impl {

namespace {

// The health values in the reply's order. Counts become JSON numbers
// (doubles), as clients read them.
using HealthValues = std::array<double, 11>;

// Position is the only link to the keys in healthObject(): index 3 here goes out as
// "disk_space_used_by_database". A value added or moved needs the same change there, and an added
// one a larger array size. A double holds whole numbers exactly up to 2^53, so counts below that
// lose nothing.
HealthValues healthValues(const TolvarServerHealth &health)
{
    return {double(health.serverUptimeInMillis()),
            double(health.samplingTimestampInMillis()),
            double(health.totalDiskSpaceInBytes()),
            double(health.diskSpaceUsedByDatabaseInBytes()),
            double(health.diskSpaceUsedByAttachmentsInBytes()),
            double(health.totalRamInBytes()),
            double(health.freeRamInBytes()),
            double(health.ramUsedByCurrentProcessInBytes()),
            health.totalCpuUsageInPercents(),
            health.cpuUsageByCurrentProcessInPercents(),
            health.cpuUsageByMainThreadInPercents()};
}

QJsonObject healthObject(const HealthValues &values)
{
    static const QString keys[] = {
        QStringLiteral("uptime"),
        QStringLiteral("timestamp"),
        QStringLiteral("total_disk_space"),
        QStringLiteral("disk_space_used_by_database"),
        QStringLiteral("disk_space_used_by_attachments"),
        QStringLiteral("total_ram"),
        QStringLiteral("free_ram"),
        QStringLiteral("ram_used_by_current_process"),
        QStringLiteral("total_cpu_usage"),
        QStringLiteral("cpu_usage_by_current_process"),
        QStringLiteral("cpu_usage_by_main_thread"),
    };
    QJsonObject object;
    // The bound comes from the values, so keys must have at least as many entries or the loop
    // reads past its end.
    for (std::size_t i = 0; i < values.size(); ++i)
        object.insert(keys[i], values[i]);
    return object;
}

// The last reply object and what it was made of. The probe keeps a sample
// for a second, so most requests meet the same one; the same object also
// lets the reply's rendering be reused.
struct HealthReply {
    HealthValues values {};
    QString serverVersion;
    int minProtocolVersion = -1;
    int maxProtocolVersion = -1;
    // Empty until the first reply is built, which tells healthReplyObject() that there is nothing
    // to reuse.
    QJsonObject object;
};

QJsonObject healthReplyObject(const ServerHealthResponse &response)
{
    // One per thread, so it needs no lock; threads do not share their last object.
    thread_local HealthReply last;
    const HealthValues values = healthValues(response.tolvarServerHealth());
    const int minVersion = response.tolvarServerMinProtocolVersion();
    const int maxVersion = response.tolvarServerMaxProtocolVersion();
    // Exact comparison of doubles fits, since an unchanged sample converts to the same values. One
    // differing field is enough to rebuild everything, and a NaN, unequal to itself, costs a
    // rebuild but never gives a stale reply.
    if (last.object.isEmpty() || last.values != values || last.serverVersion != response.tolvarServerVersion()
        || last.minProtocolVersion != minVersion || last.maxProtocolVersion != maxVersion) {
        last = HealthReply {values, response.tolvarServerVersion(), minVersion, maxVersion,
                            QJsonObject {
                                {QStringLiteral("health"), healthObject(values)},
                                {QStringLiteral("server_version"), response.tolvarServerVersion()},
                                {QStringLiteral("min_protocol_version"), minVersion},
                                {QStringLiteral("max_protocol_version"), maxVersion},
                            }};
    }
    // QJsonObject is implicitly shared, so this copy refers to the same data as the one kept.
    return last.object;
}

} // namespace

const JsonRoute &GetServerHealthJsonRequestHandler::route()
{
    static const JsonRoute route(HttpMethod::Get, QStringLiteral("^server-health$"));
    return route;
}

void GetServerHealthJsonRequestHandler::startAndDeleteLater()
{
    startAsyncRequest(ServerHealthRequest(0), [](const Response &response) {
        return healthReplyObject(static_cast<const ServerHealthResponse &>(response));
    });
}

const JsonRoute &GetRoomsJsonRequestHandler::route()
{
    // Takes "rooms" alone: "rooms/5/text-messages" fails the whole match and is left to the routes
    // after this one.
    static const JsonRoute route(HttpMethod::Get, QStringLiteral("^rooms$"));
    return route;
}

void GetRoomsJsonRequestHandler::startAndDeleteLater()
{
    // The lambda runs when the response arrives and reads the processor and the user id through
    // this, so the endpoint must live until then.
    startAsyncRequest(UsersToRoomsChartRequest(0, QByteArray()), [this](const Response &response) {
        Engine *engine = networkMessageProcessor()->server()->engine();
        const QMap<qint64, qint64> &roomIds =
            static_cast<const UsersToRoomsChartResponse &>(response).chart().roomIdToLastModifiedPairs();
        RoomsDisplayNamesWatcher *names = RoomsDisplayNamesWatcher::instance(engine);
        QJsonArray rooms;
        // Only the map's keys are used, not the modification times. The array follows the order in
        // which the engine returns the rooms.
        for (const Room &room : engine->roomEngine()->selectRoomsByRoomIds(QVector<qint64>::fromList(roomIds.keys()))) {
            // The id goes out as a string because a client reading JSON numbers as doubles would
            // round it above 2^53: 9007199254740993 would arrive as 9007199254740992.
            rooms.append(QJsonObject {
                {QStringLiteral("id"), QString::number(room.roomId())},
                {QStringLiteral("type"), room.roomType().name()},
                {QStringLiteral("display_name"), names->roomDisplayName(room.roomId(), userId())},
            });
        }
        return QJsonObject {{QStringLiteral("rooms"), rooms}};
    });
}

} // namespace http_request_processor_impl
