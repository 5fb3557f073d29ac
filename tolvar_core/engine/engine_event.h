#pragma once

#include <QString>

#include "engine/engine_event_type.h"

// One data change, announced by Engine::engineEvent. Built on the emitter's
// stack for one emission; listeners switch on type() and cast to the class
// of that name. Copied only by a listener that keeps it.
class EngineEvent {
public:
    explicit EngineEvent(EngineEventType type)
        : m_type(type)
    {
    }
    virtual ~EngineEvent() = default;

    EngineEventType type() const { return m_type; }
    // The kind's name and "[]"; classes that carry what a log needs print it.
    virtual QString toString() const;

protected:
    EngineEvent(const EngineEvent &) = default;
    EngineEvent &operator=(const EngineEvent &) = default;

private:
    EngineEventType m_type;
};
