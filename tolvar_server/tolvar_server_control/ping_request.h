#pragma once

#include <QtGlobal>

#include "tolvar_server_control/network_message.h"
#include "vudov_core/arg_list.h"

namespace tolvar_server_control_protocol {

// The server's ping: its clock and its process id.
class PingRequest : public Request {
public:
    // The null request.
    PingRequest();
    PingRequest(qint32 requestId, qint64 clientTimestampUtcMillis, qint64 processId);

    qint64 clientTimestampUtcMillis() const { return m_clientTimestampUtcMillis; }
    qint64 processId() const { return m_processId; }

    // The null request (logged) when an element is missing or of another tag.
    static PingRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The process id is not shown.
    QString toString() const override;

private:
    qint64 m_clientTimestampUtcMillis = 0;
    qint64 m_processId = 0;
};

} // namespace tolvar_server_control_protocol
