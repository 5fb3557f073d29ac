#pragma once

#include "system_info_kit/cpu_use_info.h"

#include <QObject>

// The latest processor-use sample, refreshed once a second by the process's
// one processor sampler, which runs while at least one monitor exists.
class CpuUseInfoMonitor : public QObject {
    Q_OBJECT

public:
    static CpuUseInfoMonitor *create(QObject *parent = nullptr);

    // Null until the first sample arrives; never blocks.
    virtual const CpuUseInfo &cpuUseInfo() const = 0;

signals:
    // Emitted on the monitor's thread after each new sample has been stored.
    void changed();

protected:
    explicit CpuUseInfoMonitor(QObject *parent);
};
