/*
 * Keeps one session's key, sender address and replay state, and runs its datagrams through the
 * cipher. Encryption and decryption use the key set last, so a key has to be set before either
 * gives a result. A changed key also starts the replay guard afresh.
 */
#include "udp_datagram_processor/impl/udp_connection.h"

#include <atomic>

namespace udp_datagram_processor_impl {

namespace {

// Several servers (and relay threads) may live in one test process.
std::atomic<int> lastAudioChannelId {0};

} // namespace

UdpConnection::UdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash,
                             int maxAcceptedIvCount, QObject *owner, qint64 decryptFailureLogSummaryIntervalMs)
    : m_userId(userId)
    , m_userSessionId(userSessionId)
    , m_userSessionIdHash(userSessionIdHash)
    , m_audioChannelId(++lastAudioChannelId)
    , m_userIntercomSummary(userId, {}, {}, {}, {})
    , m_decryptFailureLog(owner, QStringLiteral("Undecryptable datagrams for user %1's session").arg(userId),
                          LogLineBound::DefaultFirstLineCount, decryptFailureLogSummaryIntervalMs)
    , m_seenIvs(maxAcceptedIvCount)
{
    m_aesCrypt.setPaddingEnabled(false);
}

QByteArray UdpConnection::encrypt(const QByteArray &data)
{
    return m_aesCrypt.encrypt(data, m_udpCryptKey);
}

QByteArray UdpConnection::decrypt(const QByteArray &data)
{
    QByteArray plain;
    // The cipher runs inside the callback so that the lines it logs are counted; its result comes
    // out through the captured reference.
    m_decryptFailureLog.runCountingLines([&] { plain = m_aesCrypt.decrypt(data, m_udpCryptKey); });
    return plain;
}

void UdpConnection::setSenderAddress(const QHostAddress &address, quint16 port)
{
    m_senderAddress = address;
    m_senderPort = port;
}

void UdpConnection::setUdpCryptKey(const QByteArray &udpCryptKey)
{
    // The same key again is no new epoch: its datagrams stay replays.
    if (udpCryptKey == m_udpCryptKey)
        return;
    // These three change together: old IVs would otherwise fill the new key's limit, and its
    // warning could stay silent.
    m_udpCryptKey = udpCryptKey;
    m_seenIvs.clear();
    m_isGuardFullWarned = false;
}

bool UdpConnection::takeGuardFullWarning()
{
    // True once, then false until the key changes.
    if (m_isGuardFullWarned)
        return false;
    m_isGuardFullWarned = true;
    return true;
}

} // namespace udp_datagram_processor_impl
