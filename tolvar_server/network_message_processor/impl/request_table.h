#pragma once

#include <QVector>
#include <QtGlobal>

#include <type_traits>

#include "client_server_protocol/network_message_type.h"
#include "client_server_protocol/request.h"
#include "network_message_processor/impl/permission_checker.h"
#include "network_message_processor/request_reply.h"
#include "permission_watchers/admin_action_permission_watcher.h"

class AsyncRequestHandler;
class Connection;
class TolvarServer;
class UserSession;

// The request table: one row per message type a client sends over its
// connection, naming the message class, how it is handled and the rule of
// who may send it. The rows are in request_table.cpp; adding a request is a
// row there and its handler.
namespace network_message_processor_impl {

enum class RequestHandling {
    // handle(message, server, connection), before and without a session.
    BeforeLogin,
    // handle(message, server, session, connection): needs the connection.
    OnConnection,
    // handle(request, user id, server) gives the response.
    Sync,
    // Constructed with (request, user id, server), then started.
    Async,
    // Taken and checked, but nothing handles it: "Unhandled case: ".
    Unhandled,
};

struct RequestRow {
    client_server_protocol::NetworkMessageType type;
    RequestHandling handling = RequestHandling::Unhandled;
    // Null for what is answered before the login: no rule, so the checker
    // refuses it as unexpected after it.
    Permission (*rule)(const client_server_protocol::NetworkMessage &message,
                       const PermissionChecker &checker) = nullptr;
    // The one of these that handling names is set.
    void (*beforeLogin)(const client_server_protocol::NetworkMessage &message, TolvarServer *server,
                        Connection *connection) = nullptr;
    void (*onConnection)(const client_server_protocol::NetworkMessage &message, TolvarServer *server,
                         UserSession *session, Connection *connection) = nullptr;
    void (*sync)(const client_server_protocol::Request &request, qint64 userId, TolvarServer *server,
                 const RequestReplyCallback &reply) = nullptr;
    AsyncRequestHandler *(*createAsync)(const client_server_protocol::Request &request, qint64 userId,
                                        TolvarServer *server) = nullptr;
};

// Every row, in the table's order.
const QVector<RequestRow> &requestRows();
// Null for a type without a row.
const RequestRow *findRequestRow(client_server_protocol::NetworkMessageType type);

// How a row is handled, with the message class and its handler.

template <class MessageClass, class Handler>
struct BeforeLogin {
    using Message = MessageClass;
    static void fill(RequestRow *row)
    {
        row->handling = RequestHandling::BeforeLogin;
        row->beforeLogin = [](const client_server_protocol::NetworkMessage &message, TolvarServer *server,
                              Connection *connection) {
            Handler::handle(static_cast<const Message &>(message), server, connection);
        };
    }
};

template <class MessageClass, class Handler>
struct OnConnection {
    using Message = MessageClass;
    static void fill(RequestRow *row)
    {
        row->handling = RequestHandling::OnConnection;
        row->onConnection = [](const client_server_protocol::NetworkMessage &message, TolvarServer *server,
                               UserSession *session, Connection *connection) {
            Handler::handle(static_cast<const Message &>(message), server, session, connection);
        };
    }
};

template <class RequestClass, class Handler>
struct Sync {
    using Message = RequestClass;
    static void fill(RequestRow *row)
    {
        row->handling = RequestHandling::Sync;
        row->sync = [](const client_server_protocol::Request &request, qint64 userId, TolvarServer *server,
                       const RequestReplyCallback &reply) {
            reply(RequestReply(Handler::handle(static_cast<const Message &>(request), userId, server)));
        };
    }
};

template <class RequestClass, class Handler>
struct Async {
    using Message = RequestClass;
    static void fill(RequestRow *row)
    {
        row->handling = RequestHandling::Async;
        row->createAsync = [](const client_server_protocol::Request &request, qint64 userId,
                              TolvarServer *server) -> AsyncRequestHandler * {
            return new Handler(static_cast<const Message &>(request), userId, server);
        };
    }
};

template <class MessageClass>
struct NoHandler {
    using Message = MessageClass;
    static void fill(RequestRow *row) { row->handling = RequestHandling::Unhandled; }
};

// Who may send a row's message: Rule::check(message, checker).

struct Granted {
    template <class Message>
    static Permission check(const Message &, const PermissionChecker &)
    {
        return Permission::granted();
    }
};

// Active administrators.
struct AdminOnly {
    template <class Message>
    static Permission check(const Message &, const PermissionChecker &checker)
    {
        return checker.decide<AdminActionPermissionWatcher>();
    }
};

// The watcher judges the requester alone.
template <class Watcher>
struct ByRequester {
    template <class Message>
    static Permission check(const Message &, const PermissionChecker &checker)
    {
        return checker.decide<Watcher>();
    }
};

template <class Watcher>
struct ByRoomId {
    template <class Message>
    static Permission check(const Message &message, const PermissionChecker &checker)
    {
        return checker.decide<Watcher>(message.roomId());
    }
};

template <class Watcher>
struct ByTextMessageId {
    template <class Message>
    static Permission check(const Message &message, const PermissionChecker &checker)
    {
        return checker.decide<Watcher>(message.textMessageId());
    }
};

template <class Watcher>
struct ByAttachmentId {
    template <class Message>
    static Permission check(const Message &message, const PermissionChecker &checker)
    {
        return checker.decide<Watcher>(message.attachmentId());
    }
};

// The user the request is about.
template <class Watcher>
struct ByUserId {
    template <class Message>
    static Permission check(const Message &message, const PermissionChecker &checker)
    {
        return checker.decide<Watcher>(message.userId());
    }
};

// A rule that thinks: Permission rule(const Message &, const PermissionChecker &).
template <auto Rule>
struct Custom {
    template <class Message>
    static Permission check(const Message &message, const PermissionChecker &checker)
    {
        return Rule(message, checker);
    }
};

// Answered before the login; the checker has no rule for it.
struct NotChecked {};

template <class Handling, class Rule>
RequestRow row()
{
    using Message = typename Handling::Message;
    RequestRow row;
    row.type = Message().type();
    Handling::fill(&row);
    if constexpr (!std::is_same_v<Rule, NotChecked>) {
        row.rule = [](const client_server_protocol::NetworkMessage &message, const PermissionChecker &checker) {
            return Rule::check(static_cast<const Message &>(message), checker);
        };
    }
    return row;
}

} // namespace network_message_processor_impl
