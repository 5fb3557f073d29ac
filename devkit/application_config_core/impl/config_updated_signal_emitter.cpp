#include "application_config_core/impl/config_updated_signal_emitter.h"

#include "application_config_core/application_config.h"

#include <QTimer>

application_config_core_impl::ConfigUpdatedSignalEmitter::ConfigUpdatedSignalEmitter(ApplicationConfig *config,
                                                                                     const ConfigSections &oldSections)
    // A child of the store, so a store destroyed before the next turn takes
    // its pending announcements with it.
    : QObject(config)
    , m_config(config)
    , m_oldSections(oldSections)
{
}

void application_config_core_impl::ConfigUpdatedSignalEmitter::emitLater()
{
    QTimer::singleShot(0, this, [this]() {
        ConfigUpdatedEvent event;
        event.config = m_config;
        event.oldSections = ConfigSections::merged(m_oldSections, m_config->commonConfigSections());
        emit m_config->configUpdated(event);
        deleteLater();
    });
}
