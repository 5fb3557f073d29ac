#pragma once

#include "application_config_core/application_config.h"

#include <QApplication>

// The control panel's application object: the kit's style and font, its
// icon, the settings store, and the autostart entry kept in step with the
// start-at-system-startup setting.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

public slots:
    void onConfigUpdated(const ConfigUpdatedEvent &event);
};
