/*
 * Computes a name on the first request for a room and viewer and keeps it. Engine events then lead
 * to the affected rooms, whose kept names are computed again and signalled only where they differ.
 * A pair that was never asked for is neither computed nor signalled by an event, so a receiver
 * must ask once before it can expect signals. A deleted room loses its names without a signal.
 */
#include "engine/rooms_display_names_watcher.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/user_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "vudov_core/string_util.h"

#include <QDebug>
#include <QPair>
#include <QStringList>
#include <QVector>

namespace {

// Used for both the lookup and the naming in instance. The two must agree, or each call would make
// and connect another watcher.
const QString &watcherObjectName()
{
    static const QString name =
        StringUtil::fullClassNameFromFullMethodName(QStringLiteral("RoomsDisplayNamesWatcher::instance"));
    return name;
}

} // namespace

RoomsDisplayNamesWatcher::RoomsDisplayNamesWatcher(Engine *engine)
    : QObject(engine)
    , m_engine(engine)
{
}

RoomsDisplayNamesWatcher *RoomsDisplayNamesWatcher::instance(Engine *engine)
{
    // Direct children suffice, as the constructor makes the engine the parent.
    RoomsDisplayNamesWatcher *watcher =
        engine->findChild<RoomsDisplayNamesWatcher *>(watcherObjectName(), Qt::FindDirectChildrenOnly);
    if (watcher == nullptr) {
        watcher = new RoomsDisplayNamesWatcher(engine);
        connect(engine, &Engine::engineEvent, watcher, &RoomsDisplayNamesWatcher::onEngineEvent);
        watcher->setObjectName(watcherObjectName());
    }
    return watcher;
}

QString RoomsDisplayNamesWatcher::roomDisplayName(qint64 roomId, qint64 myUserId)
{
    // Makes an empty entry for a room not asked about before. The reference stays valid while the
    // name is computed, because createRoomDisplayName is static and does not touch m_names.
    QHash<qint64, QString> &viewers = m_names[roomId];
    const auto cached = viewers.constFind(myUserId);
    if (cached != viewers.constEnd())
        return cached.value();
    const QString name = createRoomDisplayName(roomId, myUserId, m_engine);
    viewers.insert(myUserId, name);
    return name;
}

// A private room of Ann (1) and Bob (2) is "Bob" to viewer 1 and "Ann" to viewer 2. A public room
// without a name shows "Ann, Bob" to both, in the order in which the user engine lists them.
QString RoomsDisplayNamesWatcher::createRoomDisplayName(qint64 roomId, qint64 myUserId, Engine *engine)
{
    const Room room = engine->roomEngine()->findRoomByRoomId(roomId);
    if (room.isNull()) {
        qCritical() << roomNotFoundText(roomId);
        return QString::number(roomId);
    }
    // Trimming serves the test only: a name of nothing but spaces counts as none, while a usable
    // one is returned with its spaces.
    if (room.roomType() == RoomType::Public && !room.roomName().trimmed().isEmpty())
        return room.roomName();
    QStringList names;
    for (const User &user : engine->userEngine()->selectUsersByRoomId(roomId)) {
        // A public room lists every member, the viewer too.
        if (room.roomType() == RoomType::Private && user.userId() == myUserId)
            continue;
        names << user.displayName();
    }
    const QString joined = names.join(QStringLiteral(", "));
    // A private room with only the viewer left in it ends here with its id.
    return joined.isEmpty() ? QString::number(roomId) : joined;
}

void RoomsDisplayNamesWatcher::refreshRoomDisplayNames(qint64 roomId)
{
    const auto viewers = m_names.find(roomId);
    if (viewers == m_names.end())
        return;
    QVector<qint64> changed;
    // Goes through the current members and passes over those who never asked for the name.
    for (qint64 memberId : m_engine->userToRoomRelationEngine()->userIdsByRoomId(roomId)) {
        const auto cached = viewers->find(memberId);
        if (cached == viewers->end())
            continue;
        const QString name = createRoomDisplayName(roomId, memberId, m_engine);
        if (name != cached.value()) {
            cached.value() = name;
            changed << memberId;
        }
    }
    // Signals wait until all names are stored. A slot may call roomDisplayName, which can insert
    // into the hashes and would invalidate the iterators of the loop above. Changes for 3, 5 and 8
    // are signalled as 8, 5, 3.
    for (int i = changed.size() - 1; i >= 0; --i)
        emit roomDisplayNameChanged(roomId, changed.at(i));
}

void RoomsDisplayNamesWatcher::onEngineEvent(const EngineEvent &event)
{
    switch (event.type().value()) {
    case EngineEventType::UserUpdatedEngineEvent: {
        const qint64 userId = static_cast<const UserUpdatedEngineEvent &>(event).user().userId();
        // His display name may be part of the name of any room he is in.
        for (qint64 roomId : m_engine->userToRoomRelationEngine()->roomIdsByUserId(userId))
            refreshRoomDisplayNames(roomId);
        break;
    }
    case EngineEventType::RoomUpdatedEngineEvent:
        refreshRoomDisplayNames(static_cast<const RoomUpdatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::RoomDeletedEngineEvent:
        m_names.remove(static_cast<const RoomDeletedEngineEvent &>(event).roomId());
        break;
    // A member joining or leaving changes the names the others see.
    case EngineEventType::UserToRoomRelationCreatedEngineEvent:
        refreshRoomDisplayNames(static_cast<const UserToRoomRelationCreatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::UserToRoomRelationUpdatedEngineEvent:
        refreshRoomDisplayNames(static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).roomId());
        break;
    case EngineEventType::UserToRoomRelationDeletedEngineEvent:
        refreshRoomDisplayNames(static_cast<const UserToRoomRelationDeletedEngineEvent &>(event).roomId());
        break;
    default:
        break;
    }
}
