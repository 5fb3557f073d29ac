// Real processes for the tests of the single-instance guard and the autostart
// switch. Usage:
//   vudov_core_probe autostart [ARGS...]    prints "true" or "false"
//   vudov_core_probe guard NAME COUNT      primary: "primary", then
//                                          "activated N" until N == COUNT;
//                                          a later start: "secondary", exit 0
//   vudov_core_probe guard-twice | guard-no-app | guard-other-thread | bare
#include "vudov_core/single_instance_app_guard.h"
#include "vudov_core/startup_manager.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void say(const QByteArray &line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *mode = argv[1];
    if (std::strcmp(mode, "guard-no-app") == 0) {
        SingleInstanceAppGuard::global();
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvar Probe"));
    if (std::strcmp(mode, "bare") == 0)
        return 0;
    if (std::strcmp(mode, "autostart") == 0) {
        say(StartupManager::isAutostarted() ? "true" : "false");
        return 0;
    }
    if (std::strcmp(mode, "guard-other-thread") == 0) {
        std::thread other([]() { SingleInstanceAppGuard::global(); });
        other.join();
        return 0;
    }
    if (std::strcmp(mode, "guard-twice") == 0) {
        say(SingleInstanceAppGuard::global() == SingleInstanceAppGuard::global() ? "same" : "different");
        return 0;
    }
    if (std::strcmp(mode, "guard") != 0 || argc < 4)
        return 2;
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    const int wanted = std::atoi(argv[3]);
    SingleInstanceAppGuard *guard = SingleInstanceAppGuard::global();
    if (!guard->isPrimary()) {
        say("secondary");
        return app.exec();
    }
    int count = 0;
    QObject::connect(guard, &SingleInstanceAppGuard::activated, &app, [&count, wanted]() {
        ++count;
        say("activated " + QByteArray::number(count));
        if (count == wanted)
            QCoreApplication::quit();
    });
    say("primary");
    return app.exec();
}
