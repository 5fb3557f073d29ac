// Starts the server on the HOST:PORT of its argument, prints hostPort() once
// restart() returned and runs the event loop; a test checks how it ends when
// the port is taken.
#include "tolvar_server_core/tolvar_server.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TolvarServer server(HostPort::fromString(QString::fromLocal8Bit(argv[1])), false, nullptr, nullptr);
    server.restart();
    std::printf("%s\n", qPrintable(server.hostPort().toText()));
    std::fflush(stdout);
    return app.exec();
}
