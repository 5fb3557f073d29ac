#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <functional>
#include <map>

class QObject;

namespace tolvar_server_core_impl {

// The deadlines of many objects of one thread under one timer. Every
// moveToThread walks the thread's whole timer list, so a timer per
// connection or session would make each new connection cost as much as the
// connections held; this list keeps one entry there however many objects
// wait. An object has at most one deadline and is taken out before it goes.
// A deadline is met within the coarse timer's slack, never early. Used in
// its owner's thread only.
class DeadlineList {
public:
    // Called with each object whose deadline has come, once per deadline;
    // the object is out of the list by then and may set a new one.
    using OnDue = std::function<void(QObject *object)>;

    explicit DeadlineList(OnDue onDue);
    DeadlineList(const DeadlineList &) = delete;
    DeadlineList &operator=(const DeadlineList &) = delete;

    // The object's deadline, this long from now; replaces the one it had.
    void set(QObject *object, qint64 intervalMs);
    void remove(QObject *object);
    // -1 when the object has none.
    qint64 remainingMs(QObject *object) const;
    int size() const { return m_byObject.size(); }

private:
    using ByDue = std::multimap<qint64, QObject *>;

    void onTimeout();
    // The timer for the earliest deadline, when that is earlier than the
    // one it runs for; a later one costs the timer nothing.
    void arm();

    OnDue m_onDue;
    QElapsedTimer m_clock;
    ByDue m_byDue;
    QHash<QObject *, ByDue::iterator> m_byObject;
    QTimer m_timer;
    // On m_clock; meaningful while the timer runs.
    qint64 m_armedDueMs = 0;
};

} // namespace tolvar_server_core_impl
