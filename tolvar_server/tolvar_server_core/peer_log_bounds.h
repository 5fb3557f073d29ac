#pragma once

#include "vudov_core/log_line_bound.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// The bounds of the lines a peer can cause without logging in, one
// LogLineBound per peer address group (PeerAddressGroup) and kind of line:
// a peer that reconnects in a loop gets the first lines of each kind logged,
// then one summary per interval. A group's bounds go once it has been idle
// for two intervals, by which time their summary is out, so that the bounds
// do not grow with the peers ever seen. Lives on the main thread; the server
// makes one.
class PeerLogBounds : public QObject {
public:
    enum Kind {
        FailedTlsHandshake,
        PreLoginFrameRefusal,
        LoginOverflow,
        KindCount,
    };

    explicit PeerLogBounds(QObject *parent = nullptr, int firstLineCount = LogLineBound::DefaultFirstLineCount,
                           qint64 summaryIntervalMs = LogLineBound::DefaultSummaryIntervalMs);
    ~PeerLogBounds() override;

    // This object's thread only: true when the line is to be logged; false
    // counts it for the group's summary. Never logs.
    bool admit(const QHostAddress &peerAddress, Kind kind);

    // From any thread: `write` logs the line, on the thread of the bounds
    // of the server made last (and still there) when they admit it; with no
    // server at once, as before.
    static void log(const QHostAddress &peerAddress, Kind kind, std::function<void()> write);

    int groupCount() const { return m_groups.size(); }

private:
    struct Group {
        std::unique_ptr<LogLineBound> bounds[KindCount];
        QElapsedTimer lastUse;
    };

    void dropIdleGroups();

    int m_firstLineCount;
    qint64 m_summaryIntervalMs;
    QHash<QString, std::shared_ptr<Group>> m_groups;
    QTimer m_sweepTimer;
};
