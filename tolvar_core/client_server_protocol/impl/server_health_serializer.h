#pragma once

#include <QByteArray>

#include "client_server_protocol/impl/wire_codecs.h"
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

namespace client_server_protocol_impl {

// A health sample as one ByteArray element. The first read step takes the
// bytes alone; the second decodes them once every element has read, leaving
// the null sample where they do not decode (the message then refuses it).
struct ServerHealthBytes : wire::DefaultText {
    using Value = TolvarServerHealth;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *)
    {
        QByteArray bytes;
        return wire::ByteArray::read(cursor, &bytes);
    }
    static void finish(const ArgList &args, int at, Value *value)
    {
        QByteArray bytes;
        args.getByteArray(at, &bytes);
        client_server_protocol::ServerHealthSerializer::fromByteArray(bytes, value);
    }
    static void write(ArgList &args, const Value &value)
    {
        args.appendByteArray(client_server_protocol::ServerHealthSerializer::toByteArray(value));
    }
};

} // namespace client_server_protocol_impl
