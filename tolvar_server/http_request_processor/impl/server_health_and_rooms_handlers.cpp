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

using namespace client_server_protocol;

namespace http_request_processor_impl {

namespace {

// Counts become JSON numbers (doubles), as clients read them.
QJsonObject healthObject(const TolvarServerHealth &health)
{
    return QJsonObject {
        {QStringLiteral("uptime"), double(health.serverUptimeInMillis())},
        {QStringLiteral("timestamp"), double(health.samplingTimestampInMillis())},
        {QStringLiteral("total_disk_space"), double(health.totalDiskSpaceInBytes())},
        {QStringLiteral("disk_space_used_by_database"), double(health.diskSpaceUsedByDatabaseInBytes())},
        {QStringLiteral("disk_space_used_by_attachments"), double(health.diskSpaceUsedByAttachmentsInBytes())},
        {QStringLiteral("total_ram"), double(health.totalRamInBytes())},
        {QStringLiteral("free_ram"), double(health.freeRamInBytes())},
        {QStringLiteral("ram_used_by_current_process"), double(health.ramUsedByCurrentProcessInBytes())},
        {QStringLiteral("total_cpu_usage"), health.totalCpuUsageInPercents()},
        {QStringLiteral("cpu_usage_by_current_process"), health.cpuUsageByCurrentProcessInPercents()},
        {QStringLiteral("cpu_usage_by_main_thread"), health.cpuUsageByMainThreadInPercents()},
    };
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
        const auto &health = static_cast<const ServerHealthResponse &>(response);
        return QJsonObject {
            {QStringLiteral("health"), healthObject(health.tolvarServerHealth())},
            {QStringLiteral("server_version"), health.tolvarServerVersion()},
            {QStringLiteral("min_protocol_version"), int(health.tolvarServerMinProtocolVersion())},
            {QStringLiteral("max_protocol_version"), int(health.tolvarServerMaxProtocolVersion())},
        };
    });
}

const JsonRoute &GetRoomsJsonRequestHandler::route()
{
    static const JsonRoute route(HttpMethod::Get, QStringLiteral("^rooms$"));
    return route;
}

void GetRoomsJsonRequestHandler::startAndDeleteLater()
{
    startAsyncRequest(UsersToRoomsChartRequest(0, QByteArray()), [this](const Response &response) {
        Engine *engine = networkMessageProcessor()->server()->engine();
        const QMap<qint64, qint64> &roomIds =
            static_cast<const UsersToRoomsChartResponse &>(response).chart().roomIdToLastModifiedPairs();
        RoomsDisplayNamesWatcher *names = RoomsDisplayNamesWatcher::instance(engine);
        QJsonArray rooms;
        for (const Room &room : engine->roomEngine()->selectRoomsByRoomIds(QVector<qint64>::fromList(roomIds.keys()))) {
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
