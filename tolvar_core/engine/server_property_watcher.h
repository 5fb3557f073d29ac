#pragma once

#include <QObject>

#include "persistent_data_entities/server_property_type.h"

class Engine;
class EngineEvent;

// Signals each change of one server setting. The engine announces a setting
// only when its stored bytes change, so nothing is compared here.
class ServerPropertyWatcher : public QObject {
    Q_OBJECT

public:
    ServerPropertyWatcher(const ServerPropertyType &type, Engine *engine, QObject *parent = nullptr);

signals:
    void serverPropertyChanged();

public slots:
    void onEngineEvent(const EngineEvent &event);

private:
    ServerPropertyType m_type;
};
