#pragma once

#include <QtGlobal>

#include <functional>

#include "permission_watchers/permission.h"

class Engine;

namespace client_server_protocol {
class CreateAttachmentRequest;
class NetworkMessage;
} // namespace client_server_protocol

namespace network_message_processor_impl {

// May this user do what this message asks? Maps the message's type to its
// rule: always granted, administrators only, a permission watcher over the
// message's subject, or refused as unexpected. Decides from the data at the
// moment of the call and keeps nothing; built for one message.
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

private:
    template <class Watcher, class... Subject>
    Permission decide(const Subject &...subject) const;
    // The message the file is for decides between the new-message and the
    // existing-message rule.
    Permission createAttachmentPermission(const client_server_protocol::CreateAttachmentRequest &request) const;

    qint64 m_userId;
    Engine *m_engine;
    Clock m_clock;
};

} // namespace network_message_processor_impl
