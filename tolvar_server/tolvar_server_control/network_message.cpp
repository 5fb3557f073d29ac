/*
 * Converts control messages to and from frame payloads and holds what their classes share. On the
 * way out, toByteArray puts the type in front of the elements that the subclass lists in toArgs.
 * On the way in, fromByteArray reads the type, picks the class and lets parsed() run that class's
 * fromArgs. The two directions must agree on the type's length and on the order of the elements. A
 * new message type needs its own case in fromByteArray.
 */
#include "tolvar_server_control/network_message.h"

#include <QDebug>

#include <memory>

#include "tolvar_server_control/create_or_update_admin_account_command.h"
#include "tolvar_server_control/ping_request.h"
#include "tolvar_server_control/ping_response.h"
#include "tolvar_server_control/server_error_event.h"
#include "tolvar_server_control/server_initial_info_request.h"
#include "tolvar_server_control/server_initial_info_response.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/byte_array_reader.h"
#include "vudov_core/byte_array_writer.h"

namespace tolvar_server_control_protocol {

namespace {

// The bytes that the type takes at the head of a payload; it must match the 16-bit write in
// toByteArray.
constexpr int TypeLength = 2;

// Steps 2 to 4 of a parse: the elements behind the type, then the class's own reader.
template <class Message>
NetworkMessage *parsed(const QByteArray &serializedNetworkMessage, const char *className)
{
    ArgList args;
    // mid() skips the type, so the element list starts at its own first byte.
    if (!ArgList::fromByteArray(serializedNetworkMessage.mid(TypeLength), &args)) {
        qCritical() << "Cannot create args";
        return nullptr;
    }
    // fromArgs returns by value, so the result is copied to the heap as its real class. The
    // unique_ptr frees it if it turns out to be null.
    std::unique_ptr<Message> message(new Message(Message::fromArgs(args)));
    if (message->isNull()) {
        qCritical() << "Cannot create" << className << "from QByteArray";
        return nullptr;
    }
    // Ownership passes to the caller of fromByteArray.
    return message.release();
}

} // namespace

NetworkMessage::NetworkMessage(NetworkMessageType type, bool isNull)
    : m_type(type)
    , m_isNull(isNull)
{
}

NetworkMessage::~NetworkMessage() = default;

QByteArray NetworkMessage::toByteArray() const
{
    ByteArrayWriter writer;
    // Written first and in a fixed width, so that the reader can tell the class before it touches
    // the elements: type 14 goes out as the bytes 0E 00.
    writer.writeInt16(m_type.value());
    writer.writeBytes(toArgs().toByteArray());
    return writer.data();
}

NetworkMessageType NetworkMessage::type(const QByteArray &serializedNetworkMessage)
{
    // Checked before reading, so a payload of 0 or 1 bytes never reaches the reader.
    if (serializedNetworkMessage.size() < TypeLength) {
        qCritical().nospace() << "serializedNetworkMessage.length() too small: " << serializedNetworkMessage.size()
                              << ". Must be at least " << TypeLength << ".";
        return NetworkMessageType::Unknown;
    }
    ByteArrayReader reader(&serializedNetworkMessage);
    // Read as unsigned and cast back to the signed type: the bytes FF FF give 65535, then -1,
    // which is no defined type and becomes Unknown.
    return NetworkMessageType::fromInt16Value(qint16(reader.readUInt16()));
}

NetworkMessage *NetworkMessage::fromByteArray(const QByteArray &serializedNetworkMessage)
{
    const NetworkMessageType messageType = type(serializedNetworkMessage);
    switch (messageType.value()) {
    case NetworkMessageType::ServerErrorEvent:
        return parsed<tolvar_server_control_protocol::ServerErrorEvent>(serializedNetworkMessage, "ServerErrorEvent");
    case NetworkMessageType::PingRequest:
        return parsed<tolvar_server_control_protocol::PingRequest>(serializedNetworkMessage, "PingRequest");
    case NetworkMessageType::PingResponse:
        return parsed<tolvar_server_control_protocol::PingResponse>(serializedNetworkMessage, "PingResponse");
    case NetworkMessageType::ServerInitialInfoRequest:
        return parsed<tolvar_server_control_protocol::ServerInitialInfoRequest>(serializedNetworkMessage,
                                                                                "ServerInitialInfoRequest");
    case NetworkMessageType::ServerInitialInfoResponse:
        return parsed<tolvar_server_control_protocol::ServerInitialInfoResponse>(serializedNetworkMessage,
                                                                                 "ServerInitialInfoResponse");
    case NetworkMessageType::CreateOrUpdateAdminAccountCommand:
        return parsed<tolvar_server_control_protocol::CreateOrUpdateAdminAccountCommand>(
            serializedNetworkMessage, "CreateOrUpdateAdminAccountCommand");
    default:
        break;
    }
    // Reached for Unknown, which also stands for a short payload or an undefined number. The
    // number logged here is then 0; the earlier log line tells the cause.
    qCritical() << "Unexpected NetworkMessage::NetworkMessageType:" << messageType.value();
    return nullptr;
}

QString NetworkMessage::fieldsText(const QString &fields) const
{
    // For a null message the passed text is discarded, so default field values are not mistaken
    // for received ones.
    return m_type.name() + QLatin1Char('[') + (m_isNull ? QStringLiteral("Null") : fields) + QLatin1Char(']');
}

void NetworkMessage::logWrongArgs(const ArgList &args)
{
    qCritical() << "Wrong args:" << args.toString();
}

// This constructor makes the null form; the one that takes an id makes a valid request, whatever
// the id is.
Request::Request(NetworkMessageType type)
    : NetworkMessage(type, true)
    , m_requestId(0)
{
}

Request::Request(NetworkMessageType type, qint32 requestId)
    : NetworkMessage(type, false)
    , m_requestId(requestId)
{
}

Response::Response(NetworkMessageType type)
    : NetworkMessage(type, true)
    , m_requestId(0)
{
}

// The id comes from the request being answered and is not drawn from nextRequestId().
Response::Response(NetworkMessageType type, qint32 requestId)
    : NetworkMessage(type, false)
    , m_requestId(requestId)
{
}

qint32 nextRequestId()
{
    // Incremented before it is returned, so the first id is 1 and differs from the 0 of a null
    // request. The counter is a plain static without a lock.
    static qint32 lastRequestId = 0;
    return ++lastRequestId;
}

} // namespace tolvar_server_control_protocol
