/*
 * Turns the rows of TOLVAR_NETWORK_MESSAGE_TYPES into a number check, a name lookup and a list of
 * values. Each function expands the same table with its own row macro, so a new row reaches all
 * three without an edit here.
 */
#include "client_server_protocol/network_message_type.h"

#include <QtDebug>

#include <iterator>

using client_server_protocol::NetworkMessageType;

NetworkMessageType NetworkMessageType::fromInt16Value(qint16 value)
{
    switch (value) {
#define TOLVAR_NETWORK_MESSAGE_TYPE_CASE(number, name, kind, errorResponse) \
    case number: \
        return name;
        // One case per row, so two rows with the same number fail to compile.
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_NETWORK_MESSAGE_TYPE_CASE)
#undef TOLVAR_NETWORK_MESSAGE_TYPE_CASE
    }
    // Numbers in a gap of the table end here too, not just those beyond its range.
    qCritical() << "Unexpected value:" << value;
    return Unknown;
}

QString NetworkMessageType::name() const
{
    switch (m_value) {
#define TOLVAR_NETWORK_MESSAGE_TYPE_NAME(number, name, kind, errorResponse) \
    case number: \
        return QStringLiteral(#name);
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_NETWORK_MESSAGE_TYPE_NAME)
#undef TOLVAR_NETWORK_MESSAGE_TYPE_NAME
    }
    qCritical() << "Unexpected m_value:" << m_value;
    return QString::number(m_value);
}

const QVector<NetworkMessageType> &NetworkMessageType::allValues()
{
    // A function-local static: concurrent first calls build it once.
    static const QVector<NetworkMessageType> values = [] {
        // Follows the order of the rows, whatever their numbers are.
        static constexpr Value table[] = {
#define TOLVAR_NETWORK_MESSAGE_TYPE_VALUE(number, name, kind, errorResponse) name,
            TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_NETWORK_MESSAGE_TYPE_VALUE)
#undef TOLVAR_NETWORK_MESSAGE_TYPE_VALUE
        };
        return QVector<NetworkMessageType>(std::begin(table), std::end(table));
    }();
    return values;
}
