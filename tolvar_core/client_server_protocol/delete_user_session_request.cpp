#include "client_server_protocol/delete_user_session_request.h"

#include "vudov_core/arg_reader.h"

namespace client_server_protocol {

// Logs what the reader says ("Cannot read QByteArray by index 1"), neither
// "Wrong args:" nor the list.
DeleteUserSessionRequest DeleteUserSessionRequest::fromArgs(const ArgList &args)
{
    ArgReader reader(args);
    const qint32 requestId = reader.readInt32();
    const QByteArray userSessionIdHash = reader.readByteArray();
    if (reader.hasError()) {
        qCritical().noquote() << reader.errorText();
        return DeleteUserSessionRequest();
    }
    return DeleteUserSessionRequest(requestId, userSessionIdHash);
}

TOLVAR_DEFINE_MESSAGE_TO_ARGS(DeleteUserSessionRequest)
TOLVAR_DEFINE_MESSAGE_TO_STRING(DeleteUserSessionRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(DeleteUserSessionRequest)

TOLVAR_DEFINE_MESSAGE(DeleteUserSessionResponse)

} // namespace client_server_protocol
