/*
 * Collects one right layer by layer and folds the layers into a decision. append() stores value
 * and flag first, because allowedStates() judges the newest stored layer, and only then replaces a
 * forbidden value.
 */
#include "persistent_data_entities/permission_state_chain.h"

void PermissionStateChain::append(PermissionState state, bool restrictOnly)
{
    m_states.append(state);
    m_restrictOnlyFlags.append(restrictOnly);
    if (m_states.size() == 1)
        return;
    if (!allowedStates().contains(state))
        m_states.last() = PermissionState::Inherited;
}

QVector<PermissionState> PermissionStateChain::allowedStates() const
{
    QVector<PermissionState> allowed {PermissionState::Denied, PermissionState::Granted, PermissionState::Inherited};
    const int newest = m_states.size() - 1;
    if (newest < 1)
        return allowed;
    // The fold below leaves out the restrict-only layer itself. Denied, restrict-only Inherited,
    // Granted turns the last into Inherited; Granted, restrict-only Denied, Granted keeps it.
    bool mayGrant = !m_restrictOnlyFlags.at(newest);
    // Right above a restrict-only layer: no granting back what the layers
    // below it deny.
    if (m_restrictOnlyFlags.at(newest - 1) && fold(newest - 1) == PermissionState::Denied)
        mayGrant = false;
    if (!mayGrant)
        allowed.removeAll(PermissionState::Granted);
    return allowed;
}

PermissionState PermissionStateChain::result() const
{
    return fold(m_states.size());
}

PermissionState PermissionStateChain::fold(int count) const
{
    PermissionState folded = PermissionState::Inherited;
    for (int i = 0; i < count; ++i)
        folded = folded.overriddenBy(m_states.at(i));
    return folded;
}
