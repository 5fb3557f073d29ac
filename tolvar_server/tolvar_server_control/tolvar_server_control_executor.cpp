/*
 * Hides the concrete control-server link behind the abstract interface: create() builds the
 * implementation object and returns it as the base type, so callers depend on this header alone
 * and still have to call start() themselves.
 */
#include "tolvar_server_control/tolvar_server_control_executor.h"

#include "tolvar_server_control/impl/tolvar_server_control_executor_impl.h"

TolvarServerControlExecutor *TolvarServerControlExecutor::create(Engine *engine, const HostPort &controlServerHostPort,
                                                                 const HostPort &serverHostPort,
                                                                 const TolvarServerControlSettings &settings,
                                                                 QObject *parent)
{
    return new tolvar_server_control_executor_impl::TolvarServerControlExecutorImpl(engine, controlServerHostPort,
                                                                                    serverHostPort, settings, parent);
}
