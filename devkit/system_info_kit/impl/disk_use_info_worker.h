#pragma once

#include "system_info_kit/disk_use_info.h"
#include "system_info_kit/impl/sampling_thread.h"

namespace system_info_kit_impl {

class DiskUseInfoMonitorImpl;

// The disk sampler of one path, shared by every monitor of that path; runs
// while a monitor listens and is deleted once the last one has gone.
class DiskUseInfoWorker : public SamplingThread {
    Q_OBJECT

public:
    DiskUseInfoWorker(const QString &path, QObject *parent);
    ~DiskUseInfoWorker() override;

    // The application object's worker of this exact path, created on demand.
    static DiskUseInfoWorker *forPath(const QString &path);

    const QString &path() const { return m_path; }

    void attach(DiskUseInfoMonitorImpl *monitor);
    Q_INVOKABLE void updateRunningState();

    // One sample of the path; a folder is walked in full. A walk cut short
    // by a stop request gives the null sample.
    DiskUseInfo sampleDiskUseInfo();

signals:
    // On the main thread, to the monitors.
    void diskUseInfoChanged(const DiskUseInfo &diskUseInfo);
    // From the sampling thread; passed on as diskUseInfoChanged.
    void diskUseInfoSampled(const DiskUseInfo &diskUseInfo);

protected:
    void sampleAndEmit() override;

private:
    // Stops the application object's workers; at its end.
    static void stopAll();

    QString m_path;
};

} // namespace system_info_kit_impl
