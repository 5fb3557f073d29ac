// Runs one misuse of the settings store in its own process, so a test can see
// the fatal line it ends with. Usage: config_probe MODE
#include "application_config_core/application_config.h"

#include <QCoreApplication>

#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const char *mode = argv[1];
    if (std::strcmp(mode, "global-without-instance") == 0) {
        ApplicationConfig::global();
        return 0;
    }
    if (std::strcmp(mode, "no-application") == 0) {
        // With an application object the name falls back to the program's
        // file name; only without one can it be empty.
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvar Probe"));
        ApplicationConfig config(nullptr);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const bool noOrganization = std::strcmp(mode, "no-organization") == 0;
    QCoreApplication::setOrganizationName(noOrganization ? QString() : QStringLiteral("Tolvar Probe"));
    QCoreApplication::setApplicationName(QStringLiteral("Config Probe"));
    ApplicationConfig first(&app);
    if (std::strcmp(mode, "second-instance") == 0)
        ApplicationConfig second(&app);
    return 0;
}
