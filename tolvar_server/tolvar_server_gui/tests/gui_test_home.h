#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

// A temporary home for the settings store and data folder, and the
// application names the store requires, for one test class.
struct GuiTestHome {
    QTemporaryDir dir;

    void install(const QString &applicationName)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvar"));
        QCoreApplication::setApplicationName(applicationName);
    }
};
