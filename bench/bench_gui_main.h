#pragma once

#include "bench_main.h"

#include <QApplication>

// The main of widget benchmarks: an offscreen QApplication at 96 DPI, so that
// sizes do not follow the desktop.
inline int runGuiBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
