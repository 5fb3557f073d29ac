// Listens on the HOST:PORT of its argument and runs the event loop; the test
// checks the exit status and the log when the address is taken.
#include "vudov_network/tcp_listener.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TcpListener listener(HostPort::fromString(QString::fromLocal8Bit(argv[1])), QSslCertificate(), QSslKey());
    // A listener that did bind ends the probe normally.
    if (listener.isListening())
        return 0;
    return app.exec();
}
