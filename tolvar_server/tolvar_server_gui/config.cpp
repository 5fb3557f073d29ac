/*
 * Creates the control panel's settings store on first use and registers its two sections. The
 * store is parented to the application object, so the QPointer turns null when that object goes
 * and a later application gets a new store.
 */
#include "tolvar_server_gui/config.h"

#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/server_launch_config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

Config::Config()
    : ApplicationConfig(QCoreApplication::instance())
{
    registerCommonConfigSections(ConfigSections({new GeneralConfig, new ServerLaunchConfig}));
}

Config *Config::global()
{
    static QPointer<Config> instance;
    if (instance.isNull()) {
        if (QCoreApplication::instance() == nullptr) {
            qCritical() << "QCoreApplication has no instance";
            return nullptr;
        }
        instance = new Config();
    }
    return instance.data();
}
