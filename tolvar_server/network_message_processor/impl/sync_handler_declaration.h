#pragma once

#include <QtGlobal>

class TolvarServer;

// Declares the synchronous handler of a request class of the protocol: a
// struct named after it with the suffix "Handler" whose one static handle
// takes the request, the requester's user id and the server and gives the
// response.
#define TOLVAR_SYNC_HANDLER_DECLARATION(Class, ResponseClass) \
    struct Class##Handler { \
        static client_server_protocol::ResponseClass handle(const client_server_protocol::Class &request, \
                                                            qint64 userId, TolvarServer *server); \
    };
