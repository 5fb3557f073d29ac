#pragma once

#include <QByteArray>
#include <QString>
#include <QtDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

// The scheme shared by the entity serializers. The entity form: empty bytes
// for a null entity, else an ArgList of its fields. The list form: one
// ByteArray element per entity, in list order, each holding the entity's own
// form; no count.
//
// A failed read is reported with TOLVAR_REPORTED in the serializer's .cpp,
// so the log line names that file and function; the readers leave *out as it
// was. TOLVAR_DEFINE_ENTITY_LIST_READER(Serializer, List) and
// TOLVAR_DEFINE_ENTITY_LIST_WRITER(Serializer, List) define a serializer's
// list functions over its entity functions.
namespace client_server_protocol_impl {

// Tag byte and 32-bit length in front of each element's bytes.
constexpr int ListElementHeaderBytes = 5;

struct EntityRead {
    bool ok = false;
    // The reader's error, if it had one; empty when a nested reader refused
    // its bytes (and logged that itself).
    QString readerError;
};

// readFields takes the fields from the reader and gives a function that
// builds the entity from them; it runs only when every read succeeded, so
// enumeration fallbacks log only for whole entities.
template <typename T, typename ReadFields>
EntityRead readEntity(const QByteArray &bytes, T *out, ReadFields readFields)
{
    if (bytes.isEmpty()) {
        *out = T();
        return EntityRead {true, QString()};
    }
    ArgReader reader(bytes);
    const auto build = readFields(reader);
    if (reader.hasError())
        return EntityRead {false, reader.errorText()};
    *out = build();
    return EntityRead {true, QString()};
}

template <typename T, typename WriteFields>
QByteArray writeEntity(const T &entity, WriteFields writeFields)
{
    if (entity.isNull())
        return QByteArray();
    ArgList args;
    writeFields(args);
    return args.toByteArray();
}

template <typename List>
EntityRead readEntityList(const QByteArray &bytes, List *out,
                          bool (*readOne)(const QByteArray &, typename List::value_type *))
{
    ArgReader reader(bytes);
    List entities;
    while (reader.hasNext()) {
        const QByteArray element = reader.readByteArray();
        if (reader.hasError())
            break;
        typename List::value_type entity;
        if (!readOne(element, &entity))
            return EntityRead();
        entities.append(entity);
    }
    if (reader.hasError())
        return EntityRead {false, reader.errorText()};
    *out = entities;
    return EntityRead {true, QString()};
}

template <typename List>
QByteArray writeEntityList(const List &entities, QByteArray (*writeOne)(const typename List::value_type &))
{
    ArgList args;
    for (const auto &entity : entities)
        args.appendByteArray(writeOne(entity));
    return args.toByteArray();
}

// Logs the reader's error, if any, at critical level under the caller's file,
// line and function, and gives whether the read succeeded.
inline bool reported(const EntityRead &read, const char *file, int line, const char *function)
{
    if (!read.readerError.isEmpty())
        QMessageLogger(file, line, function).critical().noquote() << read.readerError;
    return read.ok;
}

} // namespace client_server_protocol_impl

#define TOLVAR_REPORTED(read) \
    client_server_protocol_impl::reported((read), QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

#define TOLVAR_DEFINE_ENTITY_LIST_READER(Serializer, List) \
    bool Serializer::fromByteArray(const QByteArray &bytes, List *out) \
    { \
        return TOLVAR_REPORTED(client_server_protocol_impl::readEntityList(bytes, out, &Serializer::fromByteArray)); \
    }

#define TOLVAR_DEFINE_ENTITY_LIST_WRITER(Serializer, List) \
    QByteArray Serializer::toByteArray(const List &entities) \
    { \
        return client_server_protocol_impl::writeEntityList(entities, &Serializer::toByteArray); \
    }
