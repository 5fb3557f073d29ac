#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include "client_server_protocol/network_message_type.h"

namespace network_message_processor_impl {

// How long the dispatch of each message took: a warning for a slow one at
// once, and per type a count and total in the log at every interval.
class NetworkMessageProcessorStats : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultDumpIntervalMs = 60000;
    // 51 ms or more is slow.
    static constexpr qint64 SlowThresholdNanoseconds = 50999999;

    explicit NetworkMessageProcessorStats(QObject *parent, int dumpIntervalMs = DefaultDumpIntervalMs);

    void onProcessingStarted();
    void onProcessingFinished(client_server_protocol::NetworkMessageType type);
    // The elapsed time as given, so that a test needs no clock.
    void onProcessingFinished(client_server_protocol::NetworkMessageType type, qint64 elapsedNanoseconds);

public slots:
    // Logs the interval's figures and starts the next interval empty.
    void dump();

private:
    struct Record {
        client_server_protocol::NetworkMessageType m_type;
        qint64 m_count = 0;
        qint64 m_totalNanoseconds = 0;
    };

    QElapsedTimer m_elapsedTimer;
    QHash<qint16, Record> m_statsByType;
    QTimer *m_dumpTimer;
};

} // namespace network_message_processor_impl
