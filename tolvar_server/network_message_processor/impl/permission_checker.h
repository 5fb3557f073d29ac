#pragma once

#include <QtGlobal>

#include <functional>

#include "permission_watchers/permission.h"

class Engine;

namespace client_server_protocol {
class NetworkMessage;
} // namespace client_server_protocol

namespace network_message_processor_impl {

struct RequestRow;

// May this user do what this message asks? The rule of the message type's
// row in the request table decides (request_table.h); a type without a row,
// or one answered before the login, is refused as unexpected. Decides from
// the data at the moment of the call and keeps nothing; built for one
// message.
class PermissionChecker {
public:
    // The current UTC time in milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // How long after its creation a message of one's own with text still
    // counts as being written, so that files sent with it join it under the
    // new-message rule.
    static constexpr qint64 NewTextMessageAttachmentWindowMs = 15000;

    // The engine is not owned. The clock is the system's unless a test sets one.
    PermissionChecker(qint64 userId, Engine *engine, const Clock &clock = Clock());

    // A storage failure of a read passes through.
    Permission checkPermission(const client_server_protocol::NetworkMessage &message) const;
    // The same with the message's row found already (null when it has none).
    Permission checkPermission(const client_server_protocol::NetworkMessage &message, const RequestRow *row) const;

    // For the rules: the watcher's decision over the subject, for this user.
    template <class Watcher, class... Subject>
    Permission decide(const Subject &...subject) const
    {
        return Watcher(subject..., m_userId, m_engine).permission();
    }
    qint64 userId() const { return m_userId; }
    Engine *engine() const { return m_engine; }
    qint64 nowUtcMillis() const { return m_clock(); }

private:
    qint64 m_userId;
    Engine *m_engine;
    Clock m_clock;
};

} // namespace network_message_processor_impl
