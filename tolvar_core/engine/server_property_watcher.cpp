/*
 * Narrows the engine's events to changes of one server property type. The signal carries no value,
 * so a receiver has to read the property itself.
 */
#include "engine/server_property_watcher.h"

#include "engine/engine.h"
#include "engine/engine_events.h"

ServerPropertyWatcher::ServerPropertyWatcher(const ServerPropertyType &type, Engine *engine, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
    connect(engine, &Engine::engineEvent, this, &ServerPropertyWatcher::onEngineEvent);
}

void ServerPropertyWatcher::onEngineEvent(const EngineEvent &event)
{
    // The event type is tested first, as the cast is valid only for that class.
    if (event.type() == EngineEventType::ServerPropertyChangedEngineEvent
        && static_cast<const ServerPropertyChangedEngineEvent &>(event).serverProperty().type() == m_type)
        emit serverPropertyChanged();
}
