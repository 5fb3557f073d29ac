#pragma once

// The client's side of the relay's datagram format, for tests (and the fuzz
// target): sealing what a client sends, opening what the relay sends, and a
// client on 127.0.0.1 that speaks it for one session.

#include "client_server_protocol/audio_frame_event.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/transmit_audio_frame_command.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_thread.h"
#include "udp_datagram_processor/udp_datagram_processor.h"
#include "vudov_core/arg_list.h"
#include "vudov_network/aes_crypt.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace udp_test {

constexpr int DefaultTimeoutMs = 10000;

// The inner list: the session id, then the message in wire form.
inline QByteArray innerPlaintext(const QByteArray &userSessionId, const QByteArray &serializedMessage)
{
    ArgList inner;
    inner.appendByteArray(userSessionId);
    inner.appendByteArray(serializedMessage);
    return inner.toByteArray();
}

// The outer list: the id's hash, then IV + AES-256-CTR of the plaintext.
inline QByteArray clientDatagram(const QByteArray &userSessionIdHash, const QByteArray &plaintext,
                                 const QByteArray &key)
{
    thread_local AesCrypt crypt;
    ArgList outer;
    outer.appendByteArray(userSessionIdHash);
    outer.appendByteArray(crypt.encrypt(plaintext, key));
    return outer.toByteArray();
}

// What the relay sends: the sealed list of the receiver's session id and an
// AudioFrameEvent. The event's text, or an empty text when the datagram is
// not such a list for this session and key.
inline QString openedEventText(const QByteArray &datagram, const QByteArray &userSessionId, const QByteArray &key)
{
    thread_local AesCrypt crypt;
    ArgList list;
    QByteArray id;
    QByteArray serialized;
    if (!ArgList::fromByteArray(crypt.decrypt(datagram, key), &list) || !list.getByteArray(0, &id)
        || id != userSessionId || !list.getByteArray(1, &serialized))
        return QString();
    const std::unique_ptr<client_server_protocol::NetworkMessage> message(
        client_server_protocol::NetworkMessage::createFromByteArray(serialized));
    if (!message || message->type() != client_server_protocol::NetworkMessageType::AudioFrameEvent)
        return QString();
    return message->toString();
}

// One session's client on 127.0.0.1: seals what it sends with the session's
// key and keeps every datagram it receives.
class UdpTestClient : public QObject {
public:
    UdpTestClient(const QByteArray &userSessionId, const QByteArray &userSessionIdHash, const QByteArray &key,
                  quint16 serverPort)
        : m_userSessionId(userSessionId)
        , m_userSessionIdHash(userSessionIdHash)
        , m_key(key)
        , m_serverPort(serverPort)
    {
        bindSocket();
    }

    const QByteArray &userSessionId() const { return m_userSessionId; }
    void setKey(const QByteArray &key) { m_key = key; }
    const QByteArray &key() const { return m_key; }
    quint16 port() const { return m_socket->localPort(); }

    // A new socket on a new port: the client moved.
    void move() { bindSocket(); }

    // The datagram as sent, for a replay.
    QByteArray sendRaw(const QByteArray &datagram)
    {
        m_socket->writeDatagram(datagram, QHostAddress::LocalHost, m_serverPort);
        return datagram;
    }
    QByteArray sendPlaintext(const QByteArray &plaintext)
    {
        return sendRaw(clientDatagram(m_userSessionIdHash, plaintext, m_key));
    }
    QByteArray sendMessage(const client_server_protocol::NetworkMessage &message)
    {
        return sendPlaintext(innerPlaintext(m_userSessionId, message.toByteArray()));
    }
    QByteArray sendAudioFrame(const QByteArray &frame)
    {
        return sendMessage(client_server_protocol::TransmitAudioFrameCommand(frame));
    }
    // One datagram of a kind the tests' tables name: "wrong key" (sealed
    // with a fresh key, which the client keeps), "wrong id" (the other
    // session's id inside), "no message" (the id alone), "ping", "162" (an
    // AudioFrameEvent inside), "replay" (the captured datagram again); any
    // other kind sends a frame.
    void sendOfKind(const QString &kind, const QByteArray &otherUserSessionId, const QByteArray &captured)
    {
        const client_server_protocol::TransmitAudioFrameCommand frame("x");
        if (kind == QLatin1String("wrong key")) {
            setKey(AesCrypt::generateKey());
            sendMessage(frame);
        } else if (kind == QLatin1String("wrong id")) {
            sendPlaintext(innerPlaintext(otherUserSessionId, frame.toByteArray()));
        } else if (kind == QLatin1String("no message")) {
            ArgList inner;
            inner.appendByteArray(m_userSessionId);
            sendPlaintext(inner.toByteArray());
        } else if (kind == QLatin1String("ping")) {
            sendMessage(client_server_protocol::PingRequest(2, 0, 0));
        } else if (kind == QLatin1String("162")) {
            sendMessage(client_server_protocol::AudioFrameEvent(2, 1, "x"));
        } else if (kind == QLatin1String("replay")) {
            sendRaw(captured);
        } else {
            sendMessage(frame);
        }
    }

    // Every datagram received so far.
    const QList<QNetworkDatagram> &received()
    {
        while (m_socket->hasPendingDatagrams())
            m_received.append(m_socket->receiveDatagram());
        return m_received;
    }
    // The events of what was received, opened with the session's id and key.
    QStringList receivedTexts()
    {
        QStringList texts;
        for (const QNetworkDatagram &datagram : received())
            texts << openedEventText(datagram.data(), m_userSessionId, m_key);
        return texts;
    }
    bool waitForReceivedCount(int count, int timeoutMs = DefaultTimeoutMs)
    {
        return QTest::qWaitFor([&] { return received().size() >= count; }, timeoutMs);
    }
    void clear()
    {
        received();
        m_received.clear();
    }

private:
    void bindSocket()
    {
        m_socket = std::make_unique<QUdpSocket>();
        m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0);
    }

    QByteArray m_userSessionId;
    QByteArray m_userSessionIdHash;
    QByteArray m_key;
    quint16 m_serverPort;
    std::unique_ptr<QUdpSocket> m_socket;
    QList<QNetworkDatagram> m_received;
};

// Sends a frame from a session that talks and listens in a room of its own
// with voice echo on, and waits for its echo: the relay has then handled
// every datagram that reached its socket before.
inline bool passBarrier(UdpTestClient *echo)
{
    const int before = echo->received().size();
    echo->sendAudioFrame("barrier");
    return echo->waitForReceivedCount(before + 1);
}

// Runs the function in the relay thread and waits for it: calls queued
// before it have run then.
template <typename Function>
auto onRelayThread(UdpDatagramProcessor *processor, Function function)
    -> decltype(function(static_cast<udp_datagram_processor_impl::UdpDatagramProcessorImpl *>(nullptr)))
{
    udp_datagram_processor_impl::UdpDatagramProcessorImpl *impl =
        processor->udpDatagramProcessorThread()->udpDatagramProcessorImpl();
    decltype(function(impl)) result {};
    QMetaObject::invokeMethod(
        impl, [&] { result = function(impl); }, Qt::BlockingQueuedConnection);
    return result;
}

// The text of the event a listener should get for a frame.
inline QString audioFrameEventText(qint64 senderUserId, int audioChannelId, const QByteArray &frame)
{
    return client_server_protocol::AudioFrameEvent(senderUserId, audioChannelId, frame).toString();
}

} // namespace udp_test
