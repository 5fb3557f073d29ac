// A test process that ends badly: it starts a peer, prints
// "peer PID FOLDER" and, without stopping the peer, aborts ("abort") or kills
// itself ("kill"). The test-peer test checks that the peer does not outlive it.
#include "test_support/test_peer.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

#include <signal.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    test_support::TestPeer peer;
    peer.setProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo ready; exec sleep 600")});
    peer.setReadyLine(QRegularExpression(QStringLiteral("^ready$"), QRegularExpression::MultilineOption));
    if (!peer.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(peer.errorString()));
        return 1;
    }
    std::printf("peer %lld %s\n", peer.processId(), qPrintable(peer.folder()));
    std::fflush(stdout);
    if (application.arguments().value(1) == QLatin1String("kill"))
        ::raise(SIGKILL);
    std::abort();
}
