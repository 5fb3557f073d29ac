/*
 * Cuts a user's intercom summary down to the rooms where each direction is permitted. Each of the
 * four room lists is paired with its own watcher type, and a room stays only if that watcher
 * grants. The lists are filtered separately, so a room may stay in one and drop out of another.
 */
#include "permission_watchers/filter_user_intercom_summary_by_permissions.h"

#include <QVector>

#include "permission_watchers/intercom_listen_permission_watcher.h"
#include "permission_watchers/intercom_stream_video_permission_watcher.h"
#include "permission_watchers/intercom_talk_permission_watcher.h"
#include "permission_watchers/intercom_watch_video_permission_watcher.h"

namespace {

// The room ids, in their order, for which a Watcher of the user grants.
template <class Watcher>
QVector<qint64> allowedRoomIds(const IntercomPeers &peers, qint64 userId, Engine *engine)
{
    QVector<qint64> allowed;
    for (qint64 roomId : peers.roomIds()) {
        // The watcher is a temporary that decides on construction, so the result holds for this
        // moment and does not follow later changes.
        if (Watcher(roomId, userId, engine).permission().isGranted())
            allowed.append(roomId);
    }
    return allowed;
}

} // namespace

UserIntercomSummary filterUserIntercomSummaryByPermissions(Engine *engine, const UserIntercomSummary &summary)
{
    if (summary.isNull())
        return UserIntercomSummary();
    const qint64 userId = summary.userId();
    // The argument order pairs each list with its right, and all four lists have the same type, so
    // a swap would compile.
    return UserIntercomSummary(
        userId, allowedRoomIds<IntercomListenPermissionWatcher>(summary.peersToReceiveAudioFrom(), userId, engine),
        allowedRoomIds<IntercomTalkPermissionWatcher>(summary.peersToStreamAudioTo(), userId, engine),
        allowedRoomIds<IntercomWatchVideoPermissionWatcher>(summary.peersToReceiveCameraFrom(), userId, engine),
        allowedRoomIds<IntercomStreamVideoPermissionWatcher>(summary.peersToStreamCameraTo(), userId, engine));
}
