#pragma once

#include <QtGlobal>

#include "tolvar_server_control/network_message.h"
#include "vudov_core/arg_list.h"

namespace tolvar_server_control_protocol {

// The control server asks who the server program is and where it listens.
class ServerInitialInfoRequest : public Request {
public:
    // The null request.
    ServerInitialInfoRequest();
    explicit ServerInitialInfoRequest(qint32 requestId);

    // The null request (logged) when an element is missing or of another tag.
    static ServerInitialInfoRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;
};

} // namespace tolvar_server_control_protocol
