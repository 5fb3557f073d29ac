/*
 * Turns any list of room ids into one normal form, so two lists with the same rooms compare equal.
 */
#include "persistent_data_entities/intercom_peers.h"

#include <algorithm>

#include "vudov_core/to_string_builder.h"

IntercomPeers::IntercomPeers(const QVector<qint64> &roomIds)
    : m_roomIds(roomIds)
{
    std::sort(m_roomIds.begin(), m_roomIds.end());
    // std::unique drops only adjacent repeats, so the sort must come first: {5, 3, 5} becomes {3,
    // 5}.
    m_roomIds.erase(std::unique(m_roomIds.begin(), m_roomIds.end()), m_roomIds.end());
}

QString IntercomPeers::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt64Vector(QStringLiteral("m_roomIds"), m_roomIds);
    return builder.toString();
}
