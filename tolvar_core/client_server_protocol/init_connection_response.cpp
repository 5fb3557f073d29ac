/*
 * Compiles the response and the status check that its field codec is given.
 */
#include "client_server_protocol/init_connection_response.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE(InitConnectionResponse)

InitConnectionResponse::Status InitConnectionResponse::castToStatus(qint8 statusValue)
{
    // 2 is no enumerator, so like 4 or -1 it leaves the switch for the log.
    switch (statusValue) {
    case Success:
    case NoSuchUserSessionError:
    case UnknownError:
        return Status(statusValue);
    }
    qCritical() << "Unexpected statusValue:" << int(statusValue);
    return UnknownError;
}

} // namespace client_server_protocol
