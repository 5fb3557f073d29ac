#include "vudov_core/impl/single_instance_app_guard_linux.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr int ConnectRetryIntervalMs = 10;

} // namespace

SingleInstanceAppGuardLinuxImpl::SingleInstanceAppGuardLinuxImpl(const QString &name, QObject *parent,
                                                                 int handOverTimeoutMs)
    : QObject(parent)
    , m_name(name)
    , m_handOverTimeoutMs(handOverTimeoutMs)
{
    // Qt makes sure the runtime folder exists and is private to the user.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        qCritical() << "No runtime folder for the single-instance guard";
        quitLater();
        return;
    }
    if (!becomePrimary(folder))
        tellPrimary(folder);
}

SingleInstanceAppGuardLinuxImpl::~SingleInstanceAppGuardLinuxImpl()
{
    if (m_server != nullptr)
        m_server->close();
}

bool SingleInstanceAppGuardLinuxImpl::becomePrimary(const QString &folder)
{
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(m_name + QLatin1String(".lock")));
    // Only a dead owner's lock is taken over, never one by its age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            qCritical() << "Cannot take the single-instance lock:" << int(m_lock->error());
            m_lock.reset();
            quitLater();
            // Handled as a second instance, without telling anyone.
            return true;
        }
        m_lock.reset();
        return false;
    }
    const QString socketPath = QDir(folder).filePath(m_name + QLatin1String(".sock"));
    // A socket file left by a primary that died; we hold the lock now.
    QLocalServer::removeServer(socketPath);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        qCritical() << "Cannot listen for later starts:" << server->errorString();
        delete server;
        m_lock.reset();
        quitLater();
        return true;
    }
    connect(server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Every start counts once, whatever it wrote.
            emit activated();
            socket->disconnectFromServer();
        }
    });
    m_server = server;
    return true;
}

void SingleInstanceAppGuardLinuxImpl::tellPrimary(const QString &folder)
{
    const QString socketPath = QDir(folder).filePath(m_name + QLatin1String(".sock"));
    QElapsedTimer timer;
    timer.start();
    QLocalSocket socket;
    // The primary may hold the lock and not listen yet: try again until the
    // hand-over time is up.
    for (;;) {
        socket.connectToServer(socketPath);
        const int left = int(qMax<qint64>(0, m_handOverTimeoutMs - timer.elapsed()));
        if (socket.waitForConnected(left))
            break;
        if (timer.elapsed() >= m_handOverTimeoutMs) {
            qCritical() << "Cannot reach the running instance:" << socket.errorString();
            quitLater();
            return;
        }
        socket.abort();
        QThread::msleep(ConnectRetryIntervalMs);
    }
    socket.write("1", 1);
    const int left = int(qMax<qint64>(1, m_handOverTimeoutMs - timer.elapsed()));
    if (!socket.waitForBytesWritten(left))
        qCritical() << "Cannot reach the running instance:" << socket.errorString();
    socket.disconnectFromServer();
    quitLater();
}

void SingleInstanceAppGuardLinuxImpl::quitLater()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
