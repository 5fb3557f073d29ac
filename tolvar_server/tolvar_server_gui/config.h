#pragma once

#include "application_config_core/application_config.h"

// The control panel's store, with the "general" and "server_launch" sections.
class Config : public ApplicationConfig {
    Q_OBJECT

public:
    // Created on first use; null (and a critical line) without an
    // application object.
    static Config *global();

private:
    Config();
};
