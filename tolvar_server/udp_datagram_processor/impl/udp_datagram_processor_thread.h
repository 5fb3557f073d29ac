#pragma once

#include <QThread>

#include "udp_datagram_processor/udp_relay_limits.h"

namespace udp_datagram_processor_impl {

class UdpDatagramProcessorImpl;

// The relay's thread: a plain event loop, not under the execution monitor.
// Owns the implementation object, which lives and dies in it.
class UdpDatagramProcessorThread : public QThread {
    Q_OBJECT

public:
    // Named "udp_datagram_processor_impl::UdpDatagramProcessorThread" and
    // started at once.
    UdpDatagramProcessorThread(const UdpRelayLimits &limits, QObject *parent);
    // Quits the event loop and waits for the thread without a time limit;
    // the implementation object is deleted in the thread as it ends.
    ~UdpDatagramProcessorThread() override;

    // Only for calls queued into the thread.
    UdpDatagramProcessorImpl *udpDatagramProcessorImpl() const { return m_impl; }

private:
    UdpDatagramProcessorImpl *m_impl;
};

} // namespace udp_datagram_processor_impl
