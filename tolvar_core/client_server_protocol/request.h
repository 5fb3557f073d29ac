#pragma once

#include "client_server_protocol/network_message.h"

namespace client_server_protocol {

// The base of requests: adds the request id that the client chooses and the
// response repeats.
class Request : public NetworkMessage {
public:
    // The null request: request id 0.
    explicit Request(NetworkMessageType type);
    Request(NetworkMessageType type, qint32 requestId);

    bool isRequest() const override;
    qint32 requestId() const { return m_requestId; }

protected:
    qint32 m_requestId;
};

} // namespace client_server_protocol
