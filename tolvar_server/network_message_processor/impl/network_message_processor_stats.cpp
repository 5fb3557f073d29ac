/*
 * Times message dispatch with one elapsed timer: a start call restarts it, and a finish call reads
 * it and adds the time to the record of the message's type. A repeating timer logs the records and
 * empties them. A finish measures from the latest start, so starts and finishes must come in
 * pairs, not nested.
 */
#include "network_message_processor/impl/network_message_processor_stats.h"

#include <QDebug>
#include <QVector>

#include <algorithm>

namespace network_message_processor_impl {

NetworkMessageProcessorStats::NetworkMessageProcessorStats(QObject *parent, int dumpIntervalMs)
    : QObject(parent)
    , m_dumpTimer(new QTimer(this))
{
    m_dumpTimer->setInterval(dumpIntervalMs);
    connect(m_dumpTimer, &QTimer::timeout, this, &NetworkMessageProcessorStats::dump);
    m_dumpTimer->start();
}

void NetworkMessageProcessorStats::onProcessingStarted()
{
    m_elapsedTimer.restart();
}

void NetworkMessageProcessorStats::onProcessingFinished(client_server_protocol::NetworkMessageType type)
{
    onProcessingFinished(type, m_elapsedTimer.nsecsElapsed());
}

void NetworkMessageProcessorStats::onProcessingFinished(client_server_protocol::NetworkMessageType type,
                                                        qint64 elapsedNanoseconds)
{
    // Strictly greater: 50999999 ns stays silent, 51000000 ns warns and prints 51.
    if (elapsedNanoseconds > SlowThresholdNanoseconds)
        qWarning().noquote() << elapsedNanoseconds / 1000000 << "millis elapsed by" << type.name();
    // operator[] creates a zeroed record for the first message of a type since the last dump.
    Record &record = m_statsByType[type.value()];
    record.m_type = type;
    ++record.m_count;
    record.m_totalNanoseconds += elapsedNanoseconds;
}

void NetworkMessageProcessorStats::dump()
{
    QVector<Record> records;
    records.reserve(m_statsByType.size());
    for (const Record &record : qAsConst(m_statsByType))
        records << record;
    // Costliest type in total first, however few its messages.
    std::sort(records.begin(), records.end(),
              [](const Record &a, const Record &b) { return a.m_totalNanoseconds > b.m_totalNanoseconds; });
    QString text;
    for (const Record &record : qAsConst(records)) {
        if (!text.isEmpty())
            text += QLatin1String(", ");
        // Divided after summing, so ten messages of 400000 ns show as 4, not 0.
        text += QStringLiteral("%1:%2:%3")
                    .arg(record.m_type.name())
                    .arg(record.m_count)
                    .arg(record.m_totalNanoseconds / 1000000);
    }
    qDebug().noquote() << QStringLiteral("NetworkMessageProcessorStats[%1]").arg(text);
    m_statsByType.clear();
}

} // namespace network_message_processor_impl
