#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QtGlobal>

#include "persistent_data_entities/user_intercom_summary.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "udp_datagram_processor/udp_relay_limits.h"

namespace udp_datagram_processor_impl {
class UdpDatagramProcessorThread;
}

// The UDP media relay as the main thread sees it: each call queues its
// operation, with its arguments copied, into the relay thread and returns at
// once; calls run there in the order they were made. The setters change
// nothing for an unknown session id.
class UdpDatagramProcessor : public QObject {
    Q_OBJECT

public:
    // Starts the relay thread, a child of the parent (the server); binds
    // nothing until restart.
    explicit UdpDatagramProcessor(QObject *parent, const UdpRelayLimits &limits = UdpRelayLimits());
    // Ends the relay thread and waits for it.
    ~UdpDatagramProcessor() override;

    // (Re)binds the address (the TCP listener's; Any for every local one)
    // at the port; a failed bind ends the application's event loop with
    // exit code 1.
    void restart(const QHostAddress &address, quint16 port);
    void onUserSessionCreated(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    void onUserSessionIsAboutToBeDestroyed(const QByteArray &userSessionId);
    void setVoiceEchoEnabled(const QByteArray &userSessionId, bool isVoiceEchoEnabled);
    // A new key forgets the datagrams seen under the old one.
    void setUdpCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey);
    void setUserIntercomSummary(const QByteArray &userSessionId, const UserIntercomSummary &userIntercomSummary);
    // Replaces the relay's copy of the room memberships.
    void setUserToRoomRelations(const UserToRoomRelationMap &userToRoomRelations);

    // For tests: the thread whose implementation object the calls reach.
    udp_datagram_processor_impl::UdpDatagramProcessorThread *udpDatagramProcessorThread() const { return m_thread; }

private:
    udp_datagram_processor_impl::UdpDatagramProcessorThread *m_thread;
};
