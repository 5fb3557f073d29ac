#include "system_info_kit/impl/disk_use_info_worker.h"

#include "system_info_kit/impl/disk_use_info_monitor_impl.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

namespace system_info_kit_impl {

namespace {
const QString kObjectName = QStringLiteral("DiskUseInfoWorker");
}

DiskUseInfoWorker::DiskUseInfoWorker(const QString &path, QObject *parent)
    : SamplingThread(parent)
    , m_path(path)
{
    setObjectName(kObjectName);
    // Monitors connect and go on the main thread while this thread samples:
    // they listen to a signal emitted there, as an emission from the sampling
    // thread would read their connections while they change.
    connect(this, &DiskUseInfoWorker::diskUseInfoSampled, this, &DiskUseInfoWorker::diskUseInfoChanged,
            Qt::QueuedConnection);
}

DiskUseInfoWorker::~DiskUseInfoWorker()
{
    if (isRunning())
        stop();
}

DiskUseInfoWorker *DiskUseInfoWorker::forPath(const QString &path)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application) {
        const QList<DiskUseInfoWorker *> workers =
            application->findChildren<DiskUseInfoWorker *>(kObjectName, Qt::FindDirectChildrenOnly);
        for (DiskUseInfoWorker *worker : workers) {
            if (worker->m_path == path)
                return worker;
        }
    }
    // Monitors that go after the event loop has ended leave their worker
    // running; it ends with the application object, before that stops being
    // the application (a thread that is just starting reads it).
    static const bool stopsAtExit = [] {
        qAddPostRoutine(&DiskUseInfoWorker::stopAll);
        return true;
    }();
    Q_UNUSED(stopsAtExit)
    return new DiskUseInfoWorker(path, application);
}

void DiskUseInfoWorker::stopAll()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    const QList<DiskUseInfoWorker *> workers =
        application->findChildren<DiskUseInfoWorker *>(kObjectName, Qt::FindDirectChildrenOnly);
    for (DiskUseInfoWorker *worker : workers) {
        if (worker->isRunning())
            worker->stop();
    }
}

void DiskUseInfoWorker::attach(DiskUseInfoMonitorImpl *monitor)
{
    qRegisterMetaType<DiskUseInfo>("DiskUseInfo");
    connect(this, &DiskUseInfoWorker::diskUseInfoChanged, monitor, &DiskUseInfoMonitorImpl::onDiskUseInfoChanged);
    connect(monitor, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, "updateRunningState", Qt::QueuedConnection); });
    updateRunningState();
}

void DiskUseInfoWorker::updateRunningState()
{
    if (receivers(SIGNAL(diskUseInfoChanged(DiskUseInfo))) > 0) {
        if (!isRunning())
            start(QThread::LowestPriority);
    } else if (isRunning()) {
        stop();
        // Out of forPath's sight at once: a monitor of the same path created
        // before the deferred deletion gets a new worker, not this dying one.
        setParent(nullptr);
        deleteLater();
    }
}

void DiskUseInfoWorker::sampleAndEmit()
{
    const DiskUseInfo info = sampleDiskUseInfo();
    if (!isInterruptionRequested())
        emit diskUseInfoSampled(info);
}

DiskUseInfo DiskUseInfoWorker::sampleDiskUseInfo()
{
    const QFileInfo info(m_path);
    qint64 used = 0;
    if (info.isFile()) {
        used = info.size();
    } else if (info.isDir()) {
        QDirIterator it(m_path, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // A walk of a large tree must not hold up a stop request.
            if (isInterruptionRequested())
                return DiskUseInfo();
            it.next();
            used += it.fileInfo().size();
        }
    } else {
        return DiskUseInfo();
    }
    const QStorageInfo storage(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    return DiskUseInfo(m_path, storage.bytesTotal(), storage.bytesAvailable(), used);
}

} // namespace system_info_kit_impl
