#pragma once

#include "application_config_core/config_sections.h"

#include <QObject>

class ApplicationConfig;

namespace application_config_core_impl {

// Carries one change to a later event-loop turn, where it emits the store's
// configUpdated and deletes itself.
class ConfigUpdatedSignalEmitter : public QObject {
    Q_OBJECT

public:
    ConfigUpdatedSignalEmitter(ApplicationConfig *config, const ConfigSections &oldSections);

    void emitLater();

private:
    ApplicationConfig *m_config;
    ConfigSections m_oldSections;
};

} // namespace application_config_core_impl
