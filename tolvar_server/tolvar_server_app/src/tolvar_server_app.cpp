#include "tolvar_server_app/src/tolvar_server_app.h"

#include "application_logger/application_logger.h"
#include "engine/impl/engine_impl.h"
#include "execution_monitor/execution_monitor.h"
#include "http_request_processor/http_request_processor.h"
#include "initial_data_filler/initial_data_filler.h"
#include "network_message_processor/network_message_processor.h"
#include "push_notification_sender/push_notification_sender.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "tolvar_server_app/src/command_line_args.h"
#include "tolvar_server_app/src/command_line_args_handler.h"
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"
#include "tolvar_server_control/tolvar_server_control_executor.h"
#include "tolvar_server_core/attachment_storage.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/tolvar_server_idle_detector.h"
#include "tolvar_server_core/tolvar_server_settings.h"
#include "vudov_core/event_loop_freeze_logger.h"
#include "vudov_core/file_util.h"
#include "vudov_core/quit_signal_handler.h"
#include "vudov_core/version.h"
#include "vudov_network/ca_certificate_loader.h"
#include "vudov_network/open_file_limit.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// The static pages are registered as the program starts.
static const bool httpPagesRegistered = (registerHttpRequestProcessorResources(), true);

void exitLater(int code)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [code] { QCoreApplication::exit(code); });
}

TolvarServerApp::TolvarServerApp(int &argc, char **argv)
    : QCoreApplication(argc, argv)
{
    // Names first: the logger names its folders after the application.
    setOrganizationName(QString::fromLatin1(OrganizationName));
    setApplicationName(QString::fromLatin1(ApplicationName)
                       + (QLibraryInfo::isDebugBuild() ? QStringLiteral(" Debug") : QString()));
    setApplicationVersion(Version(1, 0, 0, 1).toString());

    ApplicationLogger::global()->setSettings(
        ApplicationLoggerSettings(true, false, LogLevel::Debug, 0, 0, false, QString()));
    QThread::currentThread()->setObjectName(QStringLiteral("MainThread"));
    // SIGTERM and SIGINT stand for the close request the control panel sends.
    new QuitSignalHandler(this);
    // Watching from the event loop's first turn: the start-up's own work
    // (the initial passwords' hashes, the first certificate's key) blocks no
    // client, and a default start logs no warning.
    QTimer::singleShot(0, this, [this] { new EventLoopFreezeLogger(this); });

    const CommandLineArgs args(*this);
    CommandLineArgs::overwritePasswordArguments(argc, argv);
    qInfo().noquote() << "Starting Tolvar Server...";
    qInfo().noquote() << QStringLiteral("Version: ") + applicationVersion();
    // Every connection costs a descriptor; the soft default would turn
    // clients away long before the system's own bound.
    const qint64 openFileLimitBefore = OpenFileLimit::current();
    const qint64 openFileLimit = OpenFileLimit::raiseToHardLimit();
    qInfo().noquote() << QStringLiteral("Open-file limit: %1%2")
                             .arg(openFileLimit)
                             .arg(openFileLimit != openFileLimitBefore
                                      ? QStringLiteral(" (raised from %1)").arg(openFileLimitBefore)
                                      : QString());
    CommandLineArgsHandler argsHandler(args);

    if (!ensureStorageDir(args.m_storageDir))
        return;
    const QString storageDir = QFileInfo(args.m_storageDir).absoluteFilePath();
    if (!FileUtil::makePrivateFolderChain(storageDir)) {
        qCritical() << "Cannot create directory:" << storageDir;
        exitLater(1);
        return;
    }
    const TolvarServerSettings settings = TolvarServerSettings::read(storageDir);
    PasswordCheckPool::setMaxWaitingCount(settings.m_maxWaitingPasswordChecks);
    qInfo().noquote() << QStringLiteral("Waiting password checks at most: %1").arg(settings.m_maxWaitingPasswordChecks);

    // Locked before converting, so that two starts on one folder never both
    // write the converter's temporary file.
    const QString databaseFilePath =
        QFileInfo(storageDir + QLatin1Char('/') + QLatin1String(DatabaseFileName)).absoluteFilePath();
    m_lockFile = new QLockFile(databaseFilePath + QStringLiteral(".lock"));
    m_lockFile->setStaleLockTime(0);
    m_lockFile->removeStaleLockFile();
    if (!m_lockFile->tryLock(0)) {
        qCritical().noquote() << "Database is locked by another process.";
        exitLater(1);
        return;
    }
    if (!V8ToV9DatabaseConvertor().tryToConvertIfNotExists(storageDir)) {
        exitLater(1);
        return;
    }
    if (QFileInfo::exists(databaseFilePath))
        qInfo() << "Using existing database: " << databaseFilePath;

    auto *storage = new StorageImpl;
    if (!storage->init(databaseFilePath)) {
        delete storage;
        exitLater(1);
        return;
    }
    StorageCache *cache = storage_cache_impl::createStorageCache(storage, this);
    m_eventGuard.reset(new StorageEventGuard(storage, cache));
    m_engine = new engine_impl::EngineImpl(cache, this);

    // Run in the storage's event scope: a storage failure undoes what the
    // commands and the filler wrote (logged critical) and ends the start,
    // so that a later start finds no half-made initial data.
    const bool filled = m_eventGuard->run([&] {
        argsHandler.execute(m_engine);
        return InitialDataFiller::fill(args.m_testDataDir, args.m_isCloudModeEnabled, m_engine, settings);
    });
    if (!filled) {
        exitLater(1);
        return;
    }

    const QString attachmentsDir = QFileInfo(databaseFilePath).absolutePath() + QStringLiteral("/attachments");
    if (!FileUtil::makePrivateFolderChain(attachmentsDir))
        qCritical() << "Cannot create directory:" << attachmentsDir;
    auto *attachmentStorage = new AttachmentStorage(attachmentsDir, this);
    CaCertificateLoader::loadExtraCaCertificates();
    // Before the server makes its push sender: the sender reads them when made.
    PushNotificationSender::setServiceSettings(settings.m_pushServiceSettings);
    m_server = new TolvarServer(args.m_listenHostPort, args.m_isCloudModeEnabled, m_engine, attachmentStorage, this);
    PreLoginConnectionLimiter *limiter = m_server->preLoginConnectionLimiter();
    limiter->setMaxPerPeerGroup(settings.m_maxPreLoginConnectionsPerPeerGroup);
    limiter->setMaxTotal(settings.m_maxPreLoginConnections);
    limiter->logCaps();
    // A response or event leaves only once the writes it tells of are stored.
    m_server->connectionPool()->followTransactions(storage->transactionEvents());
    auto *processor = new NetworkMessageProcessor(m_server, m_server, settings.m_codeMailLimits);
    connect(m_server, &TolvarServer::networkMessage, processor, &NetworkMessageProcessor::onNetworkMessage);
    HttpRequestProcessor *httpProcessor = HttpRequestProcessor::create(m_server, processor, m_server);
    // So does a web API reply that tells of a change.
    httpProcessor->followTransactions(storage->transactionEvents());
    // A functor: the processor's entry is a virtual call, not a slot.
    connect(m_server, &TolvarServer::httpRequest, httpProcessor,
            [httpProcessor](QTcpSocket *socket) { httpProcessor->handleIncomingConnection(socket); });
    m_server->restart();
    if (!args.m_isCloudModeEnabled)
        return;
    if (args.m_idleTimeoutInSec != 0)
        new TolvarServerIdleDetector(int(args.m_idleTimeoutInSec), m_server->connectionPool(), this);
    if (!args.m_controlServerHostPort.isNull()) {
        TolvarServerControlSettings controlSettings;
        controlSettings.controlServerCertificate = settings.m_controlServerCertificate;
        TolvarServerControlExecutor::create(m_engine, args.m_controlServerHostPort, m_server->hostPort(),
                                            controlSettings, this)
            ->start();
    }
}

TolvarServerApp::~TolvarServerApp()
{
    delete m_server;
    m_server = nullptr;
    // The guard must not reach the storage while it closes.
    m_eventGuard.reset();
    delete m_engine;
    m_engine = nullptr;
    delete m_lockFile;
    m_lockFile = nullptr;
}

bool TolvarServerApp::notify(QObject *receiver, QEvent *event)
{
    // Events of the socket workers' threads pass here too; the storage and
    // its guard belong to the main thread.
    if (!m_eventGuard || QThread::currentThread() != thread())
        return QCoreApplication::notify(receiver, event);
    return m_eventGuard->run([&] { return QCoreApplication::notify(receiver, event); });
}

bool TolvarServerApp::ensureStorageDir(const QString &dir)
{
    const QString path = QFileInfo(dir).absoluteFilePath();
    if (FileUtil::makePrivateFolderChain(path))
        return true;
    qCritical() << "Cannot create storage folder:" << path;
    exitLater(1);
    return false;
}

int TolvarServerApp::runEventLoop(const std::function<int()> &loop)
{
    int result = 0;
    // The monitor's own result tells a failure that escaped the loop.
    if (ExecutionMonitor::execute([&] { result = loop(); }) != 0)
        return 1;
    return result;
}
