#pragma once

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/response_error.h"

namespace client_server_protocol {

// The base of responses: the id of the request answered and the error, if any.
class Response : public NetworkMessage {
public:
    // The null response: request id 0, no error.
    explicit Response(NetworkMessageType type);
    Response(NetworkMessageType type, qint32 requestId, const ResponseError &error);

    bool isResponse() const override;
    qint32 requestId() const { return m_requestId; }
    const ResponseError &error() const { return m_error; }

protected:
    qint32 m_requestId;
    ResponseError m_error;
};

} // namespace client_server_protocol
