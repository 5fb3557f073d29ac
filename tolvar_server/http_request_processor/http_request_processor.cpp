/*
 * Links the compiled-in static pages into the program and hands out the concrete HTTP request
 * processor behind its interface.
 */
#include "http_request_processor/http_request_processor.h"

#include "http_request_processor/impl/http_request_processor_impl.h"

#include <mutex>

// Resources of a static library are registered by name, outside any namespace.
static void initHttpRequestProcessorResources()
{
    Q_INIT_RESOURCE(http_request_processor);
}

void registerHttpRequestProcessorResources()
{
    // The flag is static, so all callers share it; a concurrent second caller waits until the
    // pages are registered.
    static std::once_flag once;
    std::call_once(once, initHttpRequestProcessorResources);
}

HttpRequestProcessor *HttpRequestProcessor::create(TolvarServer *server,
                                                   NetworkMessageProcessor *networkMessageProcessor, QObject *parent)
{
    return new http_request_processor_impl::HttpRequestProcessorImpl(server, networkMessageProcessor, parent);
}
