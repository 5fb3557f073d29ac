#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstdio>

#include "bench_main.h"

// The main of benchmarks that run a Qt event loop and whose subjects log
// freely: an application object, and warnings and worse only, on stderr.
inline int runQuietBenchmarks(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    return runBenchmarks(argc, argv);
}
