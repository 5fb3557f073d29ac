// Starts the server on the HOST:PORT of its first argument, over an engine on
// a temporary database whose configured certificate and key are the PEM files
// of the next two, prints hostPort() once restart() returned and runs the
// event loop. A fourth argument, an idle time-out in milliseconds, adds the
// idle detector as the cloud-mode start-up does. Tests watch how the process
// ends. With "--thread-counts" alone it makes a server without an engine and
// prints the threads of its password-check pool, its socket workers and its
// handshakes, one line "pool workers handshakes", and ends.
#include "engine/server_property_engine.h"
#include "engine_testing/engine_test_util.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/tolvar_server_idle_detector.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

#include <cstdio>

namespace {

QString readText(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--thread-counts") == 0) {
        TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false, nullptr, nullptr);
        std::printf("%d %d %d\n", PasswordCheckPool::instance()->maxThreadCount(), int(tcpSocketWorkerThreads().size()),
                    int(handshakeThreads().size()));
        return 0;
    }
    if (argc < 4)
        return 2;
    engine_test::EngineFixture engine(engine_test::sqliteStorage);
    if (!engine.open())
        return 3;
    engine.engine()->serverPropertyEngine()->setServerSslOptions(
        ServerSslOptions(true, readText(argv[2]), readText(argv[3]), QString()));
    int exitCode = 0;
    {
        TolvarServer server(HostPort::fromString(QString::fromLocal8Bit(argv[1])), argc > 4, engine.engine(), nullptr);
        server.restart();
        std::printf("%s\n", qPrintable(server.hostPort().toText()));
        std::fflush(stdout);
        if (argc > 4)
            new TolvarServerIdleDetector(QByteArray(argv[4]).toLongLong(), server.connectionPool(), &app);
        exitCode = app.exec();
    }
    return exitCode;
}
