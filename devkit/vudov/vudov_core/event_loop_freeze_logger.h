#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Watches the event loop of the thread it lives in and writes a warning
// whenever two of its 100 ms ticks are more than 200 ms apart:
// "Freeze for" <lateness> "millis in" <thread name>.
class EventLoopFreezeLogger : public QObject {
    Q_OBJECT

public:
    static constexpr int kTickMillis = 100;

    // Milliseconds since the Unix epoch (UTC).
    using Clock = std::function<qint64()>;

    // Starts ticking at once; start-up work done on this thread before the
    // event loop runs is reported by the first tick. Tests give a clock.
    explicit EventLoopFreezeLogger(QObject *parent = nullptr, const Clock &clock = Clock());

public slots:
    void onService();

private:
    qint64 now() const;

    Clock m_clock;
    qint64 m_lastTickTime = 0;
    QTimer m_timer;
};
