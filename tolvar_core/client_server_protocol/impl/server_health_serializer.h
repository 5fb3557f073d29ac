#pragma once

#include <QByteArray>

#include "persistent_data_entities/tolvar_server_health.h"

namespace client_server_protocol {

// The byte form of a health sample in messages: always an ArgList of fifteen
// elements, the measurements in the record's order (eight Int64, three
// Double, four Int32), whatever the null flag; so a null sample reads back as
// a sample of zeros.
class ServerHealthSerializer {
public:
    // Logs "Cannot create args" for bytes that are no element list and
    // "Wrong args:" with the list for one that lacks an element (elements
    // after the fifteenth are ignored); then gives false and leaves *out as
    // it was.
    static bool fromByteArray(const QByteArray &bytes, TolvarServerHealth *out);
    static QByteArray toByteArray(const TolvarServerHealth &health);
};

} // namespace client_server_protocol
