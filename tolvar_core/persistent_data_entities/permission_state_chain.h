#pragma once

#include <QVector>

#include "persistent_data_entities/permission_state.h"

// The values of one right collected from a stack of layers, most general
// first. A restrict-only layer may narrow what the layers before it allow but
// may not grant; the layer right above it may not grant back what the layers
// below the restrict-only one deny.
class PermissionStateChain {
public:
    // Adds one layer's value. A Granted that the layer may not give is kept as
    // Inherited. The first value is never replaced.
    void append(PermissionState state, bool restrictOnly);

    // The values the newest layer may hold.
    QVector<PermissionState> allowedStates() const;

    // The last value that is not Inherited; Inherited when there is none.
    PermissionState result() const;

    const QVector<PermissionState> &states() const { return m_states; }
    const QVector<bool> &restrictOnlyFlags() const { return m_restrictOnlyFlags; }

private:
    PermissionState fold(int count) const;

    QVector<PermissionState> m_states;
    QVector<bool> m_restrictOnlyFlags;
};
