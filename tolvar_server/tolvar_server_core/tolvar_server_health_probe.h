#pragma once

#include <QObject>
#include <QString>

#include "persistent_data_entities/tolvar_server_health.h"

class CpuUseInfoMonitor;
class DiskUseInfoMonitor;
class Engine;

// The server's health record for administrators: uptime, disk, memory and
// processor figures. It measures again only when the last record is older
// than the cache interval, so that frequent requests cost nothing; the
// monitors sample in their own threads and are only read here. Traffic is not
// measured: those fields are 0. Main thread only.
class TolvarServerHealthProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultCacheIntervalMs = 1000;

    TolvarServerHealthProbe(Engine *engine, const QString &attachmentsRootPath, QObject *parent = nullptr,
                            int cacheIntervalMs = DefaultCacheIntervalMs);

    // Measures first when the last record is too old (always the first time).
    const TolvarServerHealth &serverHealth();

private:
    TolvarServerHealth measure() const;

    TolvarServerHealth m_serverHealth;
    qint64 m_startTimeInMillis;
    qint64 m_lastSamplingTimeInMillis = 0;
    int m_cacheIntervalMs;
    CpuUseInfoMonitor *m_cpuUseInfoMonitor;
    DiskUseInfoMonitor *m_databaseDiskUseInfoMonitor;
    DiskUseInfoMonitor *m_attachmentsDiskUseInfoMonitor;
};
