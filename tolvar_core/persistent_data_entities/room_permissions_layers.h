#pragma once

#include <QList>
#include <QVector>

#include "persistent_data_entities/room_permissions.h"

// The stack handed to RoomPermissions::merge, most general layer first, with
// one restrict-only flag per layer. The first layer is never restrict-only.
class RoomPermissionsLayers {
public:
    void append(const RoomPermissions &layer, bool restrictOnly)
    {
        m_layers.append(layer);
        m_restrictOnlyFlags.append(restrictOnly);
    }

    const QList<RoomPermissions> &layers() const { return m_layers; }
    const QVector<bool> &restrictOnlyFlags() const { return m_restrictOnlyFlags; }

private:
    QList<RoomPermissions> m_layers;
    QVector<bool> m_restrictOnlyFlags;
};
