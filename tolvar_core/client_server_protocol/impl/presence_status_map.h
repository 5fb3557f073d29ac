#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "persistent_data_entities/presence_status.h"

namespace client_server_protocol_impl {

// User id to presence status, in ascending user id.
using PresenceStatusMap = QMap<qint64, PresenceStatus>;

// "{12:Away, 40:Available}"; "{}" for an empty map.
inline QString presenceStatusMapText(const PresenceStatusMap &statuses)
{
    QStringList entries;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        entries.append(QString::number(it.key()) + QLatin1Char(':') + it.value().name());
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace client_server_protocol_impl
