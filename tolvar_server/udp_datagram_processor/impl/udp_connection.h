#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

#include "persistent_data_entities/user_intercom_summary.h"
#include "udp_datagram_processor/impl/seen_iv_set.h"
#include "udp_datagram_processor/udp_relay_limits.h"
#include "vudov_core/log_line_bound.h"
#include "vudov_network/aes_crypt.h"

class QObject;

namespace udp_datagram_processor_impl {

// The relay's view of one user session: its names, key, intercom summary,
// voice-echo flag and the address its last accepted datagram came from.
// Relay thread only.
class UdpConnection {
public:
    // Takes the next audio channel id of the process (from 1, never reused).
    // The owner (the pool) carries the summary timer of the cipher's lines.
    UdpConnection(
        qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash, int maxAcceptedIvCount,
        QObject *owner,
        qint64 decryptFailureLogSummaryIntervalMs = UdpRelayLimits::DefaultDecryptFailureLogSummaryIntervalMs);
    UdpConnection(const UdpConnection &) = delete;
    UdpConnection &operator=(const UdpConnection &) = delete;

    qint64 userId() const { return m_userId; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }
    int audioChannelId() const { return m_audioChannelId; }
    const UserIntercomSummary &userIntercomSummary() const { return m_userIntercomSummary; }
    bool isVoiceEchoEnabled() const { return m_isVoiceEchoEnabled; }
    const QHostAddress &senderAddress() const { return m_senderAddress; }
    quint16 senderPort() const { return m_senderPort; }
    const QByteArray &udpCryptKey() const { return m_udpCryptKey; }
    // Null address and port 0 until the first accepted datagram.
    bool isSenderAddressKnown() const { return !m_senderAddress.isNull() && m_senderPort != 0; }

    // IV first; empty (logged by the cipher) without a usable key.
    QByteArray encrypt(const QByteArray &data);
    // Empty for a datagram too short or a session without key; the cipher's
    // lines for it are bounded per session, since any sender can provoke them.
    QByteArray decrypt(const QByteArray &data);

    void setSenderAddress(const QHostAddress &address, quint16 port);
    // A new key epoch: the IVs seen under the old key are forgotten.
    void setUdpCryptKey(const QByteArray &udpCryptKey);
    void setUserIntercomSummary(const UserIntercomSummary &summary) { m_userIntercomSummary = summary; }
    void setVoiceEchoEnabled(bool isVoiceEchoEnabled) { m_isVoiceEchoEnabled = isVoiceEchoEnabled; }

    // The replay guard: a captured datagram sent again carries an IV seen
    // before and must neither move the address nor be relayed.
    SeenIvSet::Result acceptIv(const QByteArray &sealedPayload) { return m_seenIvs.insert(sealedPayload); }
    const SeenIvSet &seenIvs() const { return m_seenIvs; }
    // One warning a key epoch when the guard is full.
    bool takeGuardFullWarning();

private:
    qint64 m_userId;
    QByteArray m_userSessionId;
    QByteArray m_userSessionIdHash;
    int m_audioChannelId;
    UserIntercomSummary m_userIntercomSummary;
    bool m_isVoiceEchoEnabled = false;
    QHostAddress m_senderAddress;
    quint16 m_senderPort = 0;
    QByteArray m_udpCryptKey;
    AesCrypt m_aesCrypt;
    LogLineBound m_decryptFailureLog;
    SeenIvSet m_seenIvs;
    bool m_isGuardFullWarned = false;
};

} // namespace udp_datagram_processor_impl
