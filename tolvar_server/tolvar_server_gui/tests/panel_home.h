/*
 * Gives a control panel process its own settings, data and runtime folders and talks to it over
 * standard output. A test first writes settings with the setters, then either calls run() for a
 * probe that ends by itself, or start() and waitForReady() for one that keeps running. The folders
 * under dir tie the parts together: the setters write the very file that the child finds through
 * environment().
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A home of its own for each run of the control panel's start-up.
struct PanelHome {
    // Removed with this object, so the object must outlive the processes started from it.
    QTemporaryDir dir;

    PanelHome()
    {
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        // Owner-only access is what the desktop convention demands of XDG_RUNTIME_DIR; Qt warns
        // about other permissions.
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Must agree with XDG_CONFIG_HOME in environment() and with the panel's organization and
    // application names, or the panel would not see the values written here.
    QString settingsPath() const { return dir.filePath(QStringLiteral("config/Tolvar/Tolvar Server GUI.conf")); }

    void setGeneral(bool startAtSystemStartup, bool startMinimized) const
    {
        // The local QSettings writes its values to the file when it is destroyed, so they are on
        // disk once the setter returns.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("common_configs/general/m_startAtSystemStartup"),
                          startAtSystemStartup ? QStringLiteral("true") : QStringLiteral("false"));
        settings.setValue(QStringLiteral("common_configs/general/m_startMinimized"),
                          startMinimized ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // The server's launch options as the form stores them.
    void setServerLaunch(const QString &host, quint16 port, const QString &storageDir,
                         const QString &otherOptions) const
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        const QString section = QStringLiteral("common_configs/server_launch/");
        settings.setValue(section + QStringLiteral("m_listenHost"), host);
        settings.setValue(section + QStringLiteral("m_listenPort"), QString::number(port));
        settings.setValue(section + QStringLiteral("m_storageDir"), storageDir);
        settings.setValue(section + QStringLiteral("m_otherOptions"), otherOptions);
    }

    void start(QProcess *process, const QString &mode, const QStringList &arguments = QStringList()) const
    {
        // QProcess hands over the environment at start(), so it has to be set first.
        process->setProcessEnvironment(environment(mode));
        process->start(QStringLiteral(PANEL_PROBE_PATH), arguments);
    }

    QProcessEnvironment environment(const QString &mode) const
    {
        // Starts from the test's own environment, so variables set there with qputenv() reach the
        // panel too; the entries below replace the inherited ones.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TOLVAR_PANEL_PROBE"), mode);
        return environment;
    }

    // The probe's standard output once it ended; its exit code in *exitCode.
    QString run(const QString &mode, int *exitCode, const QStringList &arguments = QStringList()) const
    {
        QProcess process;
        start(&process, mode, arguments);
        // After 30 s the probe is killed and waited for, and *exitCode stays untouched. A probe
        // that crashed reports -1.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return QStringLiteral("<timed out>");
        }
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return probeLines(process.readAllStandardOutput());
    }

    // The probe's own lines, without the log lines around them.
    static QString probeLines(const QByteArray &output)
    {
        QStringList lines;
        for (const QByteArray &line : output.split('\n')) {
            // The prefix has 7 characters: "probe: ready" gives "ready".
            if (line.startsWith("probe: "))
                lines << QString::fromUtf8(line.mid(7).trimmed());
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Waits for the probe's "ready"; the output read so far is kept.
    static bool waitForReady(QProcess *process, QByteArray *output)
    {
        QElapsedTimer timer;
        timer.start();
        // The whole collected output is searched, so a marker that arrives in two pieces is found
        // as well.
        while (!output->contains("probe: ready") && timer.elapsed() < 30000) {
            process->waitForReadyRead(1000);
            *output += process->readAllStandardOutput();
        }
        return output->contains("probe: ready");
    }
};
