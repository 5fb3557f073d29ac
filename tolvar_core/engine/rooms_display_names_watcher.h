#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

class Engine;
class EngineEvent;

// The name under which each room is shown to each user: a public room's own
// name, else its members' names. Caches what was asked and follows user,
// room and membership changes. One per engine, its child.
class RoomsDisplayNamesWatcher : public QObject {
    Q_OBJECT

public:
    // The engine's watcher, made on the first call.
    static RoomsDisplayNamesWatcher *instance(Engine *engine);

    QString roomDisplayName(qint64 roomId, qint64 myUserId);
    // Without the cache. A missing room, or one whose members give no name,
    // is shown as its id in decimal.
    static QString createRoomDisplayName(qint64 roomId, qint64 myUserId, Engine *engine);

signals:
    void roomDisplayNameChanged(qint64 roomId, qint64 myUserId);

public slots:
    void onEngineEvent(const EngineEvent &event);

private:
    explicit RoomsDisplayNamesWatcher(Engine *engine);

    // Recomputes the cached names of the room's members; signals the changed
    // ones last to first.
    void refreshRoomDisplayNames(qint64 roomId);

    Engine *m_engine;
    // Room id → viewer id → name, only for the pairs asked.
    QHash<qint64, QHash<qint64, QString>> m_names;
};
