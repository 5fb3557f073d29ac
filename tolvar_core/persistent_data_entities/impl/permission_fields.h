#pragma once

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>
#include <QVector>

#include <cstddef>

#include "vudov_core/arg_map.h"

#include "persistent_data_entities/permission_state.h"
#include "persistent_data_entities/permission_state_chain.h"

namespace persistent_data_entities_impl {

// One right of a permission set: the member and its name in toString. The
// set's table lists its rights in stored-key order (key = index + 1).
template <class Set>
struct PermissionField {
    PermissionState Set::*member;
    const char *name;
};

template <class Set, std::size_t N>
Set filledWith(const PermissionField<Set> (&fields)[N], PermissionState state)
{
    Set result;
    for (const PermissionField<Set> &field : fields)
        result.*field.member = state;
    return result;
}

// An ArgMap of keys 1..N, each an Int8 state number.
template <class Set, std::size_t N>
QByteArray toByteArray(const PermissionField<Set> (&fields)[N], const Set &set)
{
    ArgMap map;
    for (std::size_t i = 0; i < N; ++i)
        map.setInt8(qint16(i + 1), (set.*fields[i].member).value());
    return map.toByteArray();
}

// False (with a critical log line) when the bytes are no ArgMap; missing keys
// read as Inherited.
template <class Set, std::size_t N>
bool readMap(const PermissionField<Set> (&fields)[N], const QByteArray &bytes, Set *out)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map)) {
        qCritical() << "ArgMap::fromByteArray failed";
        return false;
    }
    Set read;
    for (std::size_t i = 0; i < N; ++i)
        read.*fields[i].member = PermissionState::fromInt(map.getInt8(qint16(i + 1), PermissionState::Inherited));
    *out = read;
    return true;
}

template <class Set, std::size_t N>
bool equal(const PermissionField<Set> (&fields)[N], const Set &a, const Set &b)
{
    for (const PermissionField<Set> &field : fields) {
        if (a.*field.member != b.*field.member)
            return false;
    }
    return true;
}

// Right by right through a PermissionStateChain; `restrictOnly` holds one flag
// per layer (missing flags count as false).
template <class Set, std::size_t N>
Set merge(const PermissionField<Set> (&fields)[N], const QList<Set> &layers, const QVector<bool> &restrictOnly)
{
    Set result;
    for (const PermissionField<Set> &field : fields) {
        PermissionStateChain chain;
        for (int i = 0; i < layers.size(); ++i)
            chain.append(layers.at(i).*field.member, restrictOnly.value(i));
        result.*field.member = chain.result();
    }
    return result;
}

} // namespace persistent_data_entities_impl
