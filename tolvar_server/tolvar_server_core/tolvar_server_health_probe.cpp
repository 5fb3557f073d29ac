/*
 * Builds the health record from three monitors, one for the processor and one each for the paths
 * of the database and the attachments, plus a memory reading made on the spot. Callers go through
 * serverHealth(), which decides by the age of the stored record whether it still serves or
 * measure() must build a new one.
 */
#include "tolvar_server_core/tolvar_server_health_probe.h"

#include "engine/engine.h"
#include "system_info_kit/cpu_use_info_monitor.h"
#include "system_info_kit/disk_use_info_monitor.h"
#include "system_info_kit/memory_use_info.h"

#include <QDateTime>

// The engine must not be null: its database path is read here, and the pointer is not kept.
TolvarServerHealthProbe::TolvarServerHealthProbe(Engine *engine, const QString &attachmentsRootPath, QObject *parent,
                                                 int cacheIntervalMs)
    : QObject(parent)
    , m_startTimeInMillis(QDateTime::currentMSecsSinceEpoch())
    , m_cacheIntervalMs(cacheIntervalMs)
    , m_cpuUseInfoMonitor(CpuUseInfoMonitor::create(this))
    , m_databaseDiskUseInfoMonitor(DiskUseInfoMonitor::create(engine->databaseFilePathName(), this))
    , m_attachmentsDiskUseInfoMonitor(DiskUseInfoMonitor::create(attachmentsRootPath, this))
{
}

const TolvarServerHealth &TolvarServerHealthProbe::serverHealth()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The last sampling time starts at 0, so the first call measures. With an interval of 1000 ms,
    // a record taken at 5000 serves through 6000 and is replaced from 6001 on.
    if (now > m_lastSamplingTimeInMillis + m_cacheIntervalMs) {
        m_lastSamplingTimeInMillis = now;
        m_serverHealth = measure();
    }
    // This refers to the member, which a later call may overwrite; copy the record to keep it.
    return m_serverHealth;
}

TolvarServerHealth TolvarServerHealthProbe::measure() const
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Copies: the samplers replace the samples from their own threads.
    const DiskUseInfo database = m_databaseDiskUseInfoMonitor->diskUseInfo();
    const DiskUseInfo attachments = m_attachmentsDiskUseInfoMonitor->diskUseInfo();
    const CpuUseInfo cpu = m_cpuUseInfoMonitor->cpuUseInfo();
    const MemoryUseInfo memory = MemoryUseInfo::current();
    // Total space is reported for the database's path alone, used space for both paths.
    return TolvarServerHealth(
        now - m_startTimeInMillis, now, database.totalDiskSpaceInBytes(), database.usedDiskSpaceInBytes(),
        attachments.usedDiskSpaceInBytes(), memory.totalRamInBytes(), memory.freeRamInBytes(),
        memory.ramUsedByCurrentProcessInBytes(), cpu.totalCpuUsageInPercents(),
        cpu.cpuUsageByCurrentProcessInPercents(), cpu.cpuUsageByMainThreadInPercents(), 0, 0, 0, 0);
}
