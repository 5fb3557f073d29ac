/*
 * Writes and reads the two-byte type at the head of a message payload, and holds the base class's
 * defaults. toByteArray puts the type before the bytes of the derived class's toArgs, and the
 * static type() takes it back from those two bytes, so both must keep the same byte order.
 */
#include "client_server_protocol/network_message.h"

#include <QtDebug>

#include "vudov_core/arg_list.h"

using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;

namespace {
constexpr int TypeLength = 2;
} // namespace

NetworkMessage::NetworkMessage(NetworkMessageType type, bool isNull)
    : m_type(type)
    , m_isNull(isNull)
{
}

NetworkMessage::~NetworkMessage() = default;

bool NetworkMessage::isRequest() const
{
    return false;
}

bool NetworkMessage::isResponse() const
{
    return false;
}

QByteArray NetworkMessage::toByteArray() const
{
    const QByteArray args = toArgs().toByteArray();
    const quint16 type = quint16(m_type.value());
    QByteArray payload;
    payload.reserve(TypeLength + args.size());
    // Shifts put the low byte first on any host: type 300 (0x012C) goes out as 2C 01.
    payload.append(char(type & 0xFF));
    payload.append(char(type >> 8));
    payload.append(args);
    return payload;
}

NetworkMessageType NetworkMessage::type(const QByteArray &serializedNetworkMessage)
{
    if (serializedNetworkMessage.size() < TypeLength) {
        qCritical().nospace() << "serializedNetworkMessage.length() too small: " << serializedNetworkMessage.size()
                              << ". Must be at least " << TypeLength << ".";
        return NetworkMessageType::Unknown;
    }
    // Without quint8, a byte of 0x80 or more could be sign-extended and spoil the high byte.
    const quint16 low = quint8(serializedNetworkMessage.at(0));
    const quint16 high = quint8(serializedNetworkMessage.at(1));
    return NetworkMessageType::fromInt16Value(qint16(quint16(low | (high << 8))));
}
