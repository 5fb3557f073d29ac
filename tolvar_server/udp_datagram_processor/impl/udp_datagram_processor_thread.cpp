#include "udp_datagram_processor/impl/udp_datagram_processor_thread.h"

#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"

namespace udp_datagram_processor_impl {

UdpDatagramProcessorThread::UdpDatagramProcessorThread(const UdpRelayLimits &limits, QObject *parent)
    : QThread(parent)
    , m_impl(new UdpDatagramProcessorImpl(limits))
{
    setObjectName(QStringLiteral("udp_datagram_processor_impl::UdpDatagramProcessorThread"));
    m_impl->moveToThread(this);
    // Deferred deletions still run in the thread after finished: the socket
    // and its notifiers go in the thread they belong to.
    connect(this, &QThread::finished, m_impl, &QObject::deleteLater);
    start(QThread::InheritPriority);
}

UdpDatagramProcessorThread::~UdpDatagramProcessorThread()
{
    quit();
    wait();
}

} // namespace udp_datagram_processor_impl
