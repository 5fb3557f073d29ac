#pragma once

#include <QString>
#include <QtGlobal>

#include "tolvar_server_control/network_message.h"
#include "vudov_core/arg_list.h"

namespace tolvar_server_control_protocol {

// The server program's answer: its process id, working directory and the
// address it listens on.
class ServerInitialInfoResponse : public Response {
public:
    // The null response.
    ServerInitialInfoResponse();
    ServerInitialInfoResponse(qint32 requestId, qint64 processId, const QString &workingDirectory, const QString &host,
                              quint16 port);

    qint64 processId() const { return m_processId; }
    const QString &workingDirectory() const { return m_workingDirectory; }
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }

    // The null response (logged) when an element is missing or of another tag.
    static ServerInitialInfoResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    qint64 m_processId = 0;
    QString m_workingDirectory;
    QString m_host;
    quint16 m_port = 0;
};

} // namespace tolvar_server_control_protocol
