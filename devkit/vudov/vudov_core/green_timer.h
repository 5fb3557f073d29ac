#pragma once

#include <QObject>
#include <QtGlobal>

// A lightweight timer for code that keeps many timers alive at once (one
// inactivity time-out per connection, say). It owns no timer of its own: the
// thread's GreenTimerContext checks every pending deadline from one 100 ms
// service timer, so a timer fires within 50 ms before or after its interval.
// start() must be called on the thread that is to service the timer. There is
// no stop: a timer stops by being deleted.
class GreenTimer : public QObject {
    Q_OBJECT

public:
    explicit GreenTimer(QObject *parent = nullptr);

    qint64 interval() const { return m_interval; }
    // Takes effect at the next start().
    void setInterval(qint64 milliseconds) { m_interval = milliseconds; }
    bool isSingleShot() const { return m_singleShot; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }

    // Schedules the timer in the calling thread's context; a pending
    // schedule is replaced, so a second start() restarts the wait.
    void start();

    // Called by the context once the deadline has passed: a repeating timer
    // is scheduled again from now, then timeout is emitted.
    void fire();

signals:
    void timeout();

private:
    qint64 m_interval = 0;
    bool m_singleShot = false;
};
