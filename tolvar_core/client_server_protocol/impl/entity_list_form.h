#pragma once

#include <QByteArray>
#include <QString>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

// The list form shared by the entity serializers: one ByteArray element per
// entity, in list order, each holding the entity's own form; no count. The
// serializers log themselves, so their lines name their own file and function.
namespace client_server_protocol_impl {

// Tag byte and 32-bit length in front of each element's bytes.
constexpr int ListElementHeaderBytes = 5;

struct EntityListRead {
    bool ok = false;
    // The reader's error when the list itself could not be read; empty when
    // an entity's reader refused its element (and logged that itself).
    QString readerError;
};

// *out is replaced only on success.
template <typename List>
EntityListRead readEntityList(const QByteArray &bytes, List *out,
                              bool (*readEntity)(const QByteArray &, typename List::value_type *))
{
    ArgReader reader(bytes);
    List entities;
    while (reader.hasNext()) {
        const QByteArray element = reader.readByteArray();
        if (reader.hasError())
            break;
        typename List::value_type entity;
        if (!readEntity(element, &entity))
            return EntityListRead();
        entities.append(entity);
    }
    if (reader.hasError())
        return EntityListRead {false, reader.errorText()};
    *out = entities;
    return EntityListRead {true, QString()};
}

template <typename List>
QByteArray writeEntityList(const List &entities, QByteArray (*writeEntity)(const typename List::value_type &))
{
    ArgList args;
    for (const auto &entity : entities)
        args.appendByteArray(writeEntity(entity));
    return args.toByteArray();
}

} // namespace client_server_protocol_impl
