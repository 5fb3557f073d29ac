#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

#include "client_server_protocol/network_message_type.h"

class ArgList;

namespace client_server_protocol {

class Request;
class ResponseError;

// The base of every protocol message: a value with its type and a null flag.
// Events, commands and broadcasts derive from it directly; requests and
// responses through Request and Response.
class NetworkMessage {
public:
    NetworkMessage(NetworkMessageType type, bool isNull);
    NetworkMessage(const NetworkMessage &) = default;
    NetworkMessage &operator=(const NetworkMessage &) = default;
    virtual ~NetworkMessage();

    virtual bool isRequest() const;
    virtual bool isResponse() const;
    // A heap copy that the caller owns.
    virtual NetworkMessage *clone() const = 0;
    virtual ArgList toArgs() const = 0;
    virtual QString toString() const = 0;

    NetworkMessageType type() const { return m_type; }
    bool isNull() const { return m_isNull; }

    // The frame payload: the 16-bit type, little-endian, then the bytes of toArgs().
    QByteArray toByteArray() const;

    // The type at the head of a payload; Unknown (logged) for fewer than 2 bytes.
    static NetworkMessageType type(const QByteArray &serializedNetworkMessage);
    // The message factory: a new heap message that the caller owns, or null
    // (after a critical log line) when the payload is no message it builds.
    static NetworkMessage *createFromByteArray(const QByteArray &serializedNetworkMessage);
    // The response that answers a refused request of a known type, carrying
    // the request's id and the error; null for any other type.
    static QSharedPointer<NetworkMessage> createErrorResponse(const Request &request, const ResponseError &error);
    // The same from the request's type and id alone.
    static QSharedPointer<NetworkMessage> createErrorResponse(NetworkMessageType requestType, qint32 requestId,
                                                              const ResponseError &error);

protected:
    NetworkMessageType m_type;
    bool m_isNull;
};

} // namespace client_server_protocol
