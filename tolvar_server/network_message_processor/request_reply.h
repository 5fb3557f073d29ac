#pragma once

#include <functional>

#include "permission_watchers/permission.h"

namespace client_server_protocol {
class Response;
}

// What a request's one way in hands back: its handler's response, or the
// refusal of its rule. The response lives only during the call: a receiver
// that keeps it clones it.
class RequestReply {
public:
    explicit RequestReply(const client_server_protocol::Response &response)
        : m_response(&response)
        , m_permission(Permission::granted())
    {
    }
    explicit RequestReply(const Permission &refusal)
        : m_permission(refusal)
    {
    }

    // Null for a refusal.
    const client_server_protocol::Response *response() const { return m_response; }
    bool isRefused() const { return m_response == nullptr; }
    // Granted with a response; the rule's decision with a refusal.
    const Permission &permission() const { return m_permission; }

private:
    const client_server_protocol::Response *m_response = nullptr;
    Permission m_permission;
};

using RequestReplyCallback = std::function<void(const RequestReply &reply)>;
