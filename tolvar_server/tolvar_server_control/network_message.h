#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "tolvar_server_control/network_message_type.h"

class ArgList;

// The messages between the server program and the outside control server.
// They travel in the same DataFrame and ArgList encoding as the client
// protocol but are a set of their own: no class is shared with it.
namespace tolvar_server_control_protocol {

// The base of every control message. The type tells the kind; a null message
// is what a failed parse gives.
class NetworkMessage {
public:
    NetworkMessage(NetworkMessageType type, bool isNull);
    NetworkMessage(const NetworkMessage &) = default;
    NetworkMessage &operator=(const NetworkMessage &) = default;
    virtual ~NetworkMessage();

    virtual ArgList toArgs() const = 0;
    virtual QString toString() const = 0;

    NetworkMessageType type() const { return m_type; }
    bool isNull() const { return m_isNull; }

    // The frame payload: the type as signed 16-bit little-endian, then the
    // bytes of toArgs() with no header.
    QByteArray toByteArray() const;

    // The type at the head of the bytes; Unknown (logged) for fewer than 2.
    static NetworkMessageType type(const QByteArray &serializedNetworkMessage);
    // A new message that the caller owns, or nullptr after critical log lines
    // when the bytes hold no complete message of a defined type. Elements
    // after the last field are ignored.
    static NetworkMessage *fromByteArray(const QByteArray &serializedNetworkMessage);

protected:
    // "TypeName[fields]", or "TypeName[Null]": the hand-made text form.
    QString fieldsText(const QString &fields) const;
    // The critical line of a failed fromArgs, with the elements' text.
    static void logWrongArgs(const ArgList &args);

    NetworkMessageType m_type;
    bool m_isNull;
};

// The base of the two requests: the id that the response repeats.
class Request : public NetworkMessage {
public:
    // The null request: request id 0.
    explicit Request(NetworkMessageType type);
    Request(NetworkMessageType type, qint32 requestId);

    qint32 requestId() const { return m_requestId; }

protected:
    qint32 m_requestId;
};

// The base of the two responses: the id of the request answered. There is no
// error field.
class Response : public NetworkMessage {
public:
    // The null response: request id 0.
    explicit Response(NetworkMessageType type);
    Response(NetworkMessageType type, qint32 requestId);

    qint32 requestId() const { return m_requestId; }

protected:
    qint32 m_requestId;
};

// 1, 2, 3 ... one per call, for the whole process, never reset. Main thread
// only, like every control message.
qint32 nextRequestId();

} // namespace tolvar_server_control_protocol
