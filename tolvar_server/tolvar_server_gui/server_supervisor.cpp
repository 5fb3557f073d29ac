/*
 * Keeps one server process running and starts it again after a delay when it ends, until it is
 * told to stop. start() sets m_keepRunning; from then on the process's state changes decide
 * between a restart and reporting the end. stop() returns at once and leaves the kill to a timer,
 * while stopAndWait() blocks, for quitting and destruction. m_running stays true through the pause
 * between two runs.
 */
#include "tolvar_server_gui/server_supervisor.h"

#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/path_util.h"
#include "tolvar_server_gui/server_command_line.h"
#include "tolvar_server_gui/server_launch_config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>

ServerSupervisor::ServerSupervisor(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    m_restartTimer = new QTimer(this);
    m_restartTimer->setSingleShot(true);
    m_restartTimer->setInterval(m_options.restartDelayMs);
    connect(m_restartTimer, &QTimer::timeout, this, &ServerSupervisor::restart);

    m_killTimer = new QTimer(this);
    m_killTimer->setSingleShot(true);
    m_killTimer->setInterval(m_options.finishWaitMs);
    connect(m_killTimer, &QTimer::timeout, this, &ServerSupervisor::killIfStillThere);

    m_process = new QProcess(this);
    const QString program =
        m_options.programPath.isEmpty() ? PathUtil::tolvarServerAppPathName() : m_options.programPath;
    m_process->setProgram(program);
    m_process->setWorkingDirectory(m_options.workingDirectory.isEmpty() ? QFileInfo(program).absolutePath()
                                                                        : m_options.workingDirectory);
    connect(m_process, &QProcess::stateChanged, this, &ServerSupervisor::onProcessStateChanged);
    connect(m_process, &QProcess::errorOccurred, this, &ServerSupervisor::onProcessErrorOccurred);
    if (QCoreApplication::instance() != nullptr)
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ServerSupervisor::stopAndWait);
}

ServerSupervisor::~ServerSupervisor()
{
    // Must come before the QObject base deletes the child QProcess, whose destructor would kill a
    // running server without SIGTERM.
    stopAndWait();
}

void ServerSupervisor::setStartCheck(const std::function<bool()> &check)
{
    m_startCheck = check;
}

QStringList ServerSupervisor::buildArguments()
{
    // Read at each start, so an automatic restart also picks up settings saved since the last one.
    const ServerLaunchConfig saved = ServerLaunchConfig::getFrom(Config::global()->commonConfigSections());
    QStringList arguments;
    arguments << QStringLiteral("--listen")
              << saved.m_listenHost + QLatin1Char(':') + QString::number(saved.m_listenPort)
              << QStringLiteral("--storage-dir") << saved.m_storageDir;
    arguments += ServerCommandLine::tokenize(saved.m_otherOptions);
    return arguments;
}

void ServerSupervisor::start()
{
    if (m_process->state() != QProcess::NotRunning) {
        qDebug() << "Server is already started.";
        return;
    }
    // Asked on automatic restarts too, as restart() comes through here.
    if (m_startCheck && !m_startCheck())
        return;
    const QStringList arguments = buildArguments();
    qInfo().noquote() << "Starting server with options:" << ServerCommandLine::displayString(arguments);
    // Set before the process starts: a failure reported during start() clears the flag, and
    // setting it afterwards would undo that.
    m_keepRunning = true;
    m_process->setArguments(arguments);
    m_process->start();
}

void ServerSupervisor::restart()
{
    if (!m_keepRunning)
        return;
    qDebug() << "Restarting...";
    start();
}

void ServerSupervisor::stop()
{
    // Cleared before the process is ended; otherwise the change to NotRunning would arm the
    // restart timer again.
    m_keepRunning = false;
    m_restartTimer->stop();
    // Stopped in the pause between two runs: no state change will follow, so the end is reported
    // here.
    if (m_process->state() == QProcess::NotRunning) {
        setRunning(false);
        return;
    }
    // A second Stop does not move the kill further out. SIGTERM ends the
    // server's event loop; the process id exists already while Starting.
    if (m_killTimer->isActive())
        return;
    m_process->terminate();
    m_killTimer->start();
}

void ServerSupervisor::stopAndWait()
{
    m_keepRunning = false;
    m_restartTimer->stop();
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        setRunning(false);
        return;
    }
    m_process->terminate();
    // Blocks for at most finishWaitMs. State changes are still signalled meanwhile, so
    // onProcessStateChanged() reports the end.
    if (!m_process->waitForFinished(m_options.finishWaitMs))
        m_process->kill();
    m_killTimer->stop();
}

void ServerSupervisor::killIfStillThere()
{
    if (m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

void ServerSupervisor::setRunning(bool running)
{
    // Several paths may report the same end; the signal goes out only on a real change.
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged(running);
}

void ServerSupervisor::onProcessStateChanged(QProcess::ProcessState state)
{
    switch (state) {
    case QProcess::NotRunning:
        m_killTimer->stop();
        // When a restart is due, m_running is left true, so receivers see no stop between the
        // runs.
        if (!m_keepRunning)
            setRunning(false);
        else if (!m_restartTimer->isActive())
            m_restartTimer->start();
        break;
    case QProcess::Starting:
        setRunning(true);
        break;
    case QProcess::Running:
        break;
    }
}

void ServerSupervisor::onProcessErrorOccurred(QProcess::ProcessError error)
{
    // Other errors need nothing here: a crash also leads to NotRunning, which the state handler
    // deals with.
    if (error != QProcess::FailedToStart)
        return;
    // A program that cannot be started is not tried again. The change to NotRunning may have armed
    // the restart timer already, so it is stopped too.
    m_keepRunning = false;
    m_restartTimer->stop();
    setRunning(false);
}
