#include "client_server_protocol/simulate_server_crash_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_TO_ARGS(SimulateServerCrashRequest)
TOLVAR_DEFINE_MESSAGE_TO_STRING(SimulateServerCrashRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(SimulateServerCrashRequest)
SimulateServerCrashRequest SimulateServerCrashRequest::fromArgs(const ArgList &args)
{
    qint32 requestId = 0;
    args.getInt32(0, &requestId); // a failed get leaves 0
    return SimulateServerCrashRequest(requestId);
}
} // namespace client_server_protocol
