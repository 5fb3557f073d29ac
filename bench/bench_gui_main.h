#pragma once

#include "bench_main.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

// The resident set of this process in MiB, from /proc/self/statm; 0 when
// it cannot be read.
inline double rssMib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0.0;
}

// The main of widget benchmarks: an offscreen QApplication at 96 DPI, so that
// sizes do not follow the desktop.
inline int runGuiBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
