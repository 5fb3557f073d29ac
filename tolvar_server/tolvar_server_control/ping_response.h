#pragma once

#include <QtGlobal>

#include "tolvar_server_control/network_message.h"
#include "vudov_core/arg_list.h"

namespace tolvar_server_control_protocol {

// The control server's answer to a ping: the timestamp it carried.
class PingResponse : public Response {
public:
    // The null response.
    PingResponse();
    PingResponse(qint32 requestId, qint64 clientTimestampUtcMillis);

    qint64 clientTimestampUtcMillis() const { return m_clientTimestampUtcMillis; }

    // The null response (logged) when an element is missing or of another tag.
    static PingResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    qint64 m_clientTimestampUtcMillis = 0;
};

} // namespace tolvar_server_control_protocol
