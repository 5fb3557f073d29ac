#pragma once

#include <QString>

#include "tolvar_server_control/network_message.h"
#include "vudov_core/arg_list.h"

namespace tolvar_server_control_protocol {

// An error that the control server reports to the server program.
class ServerErrorEvent : public NetworkMessage {
public:
    // The null event.
    ServerErrorEvent();
    explicit ServerErrorEvent(const QString &explanation);

    const QString &explanation() const { return m_explanation; }

    // The null event (logged) when an element is missing or of another tag.
    static ServerErrorEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    QString m_explanation;
};

} // namespace tolvar_server_control_protocol
