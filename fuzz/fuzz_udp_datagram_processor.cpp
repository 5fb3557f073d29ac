#include "client_server_protocol/user_session_id_hash.h"
#include "udp_datagram_processor/impl/udp_connection.h"
#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "udp_datagram_processor/impl/udp_datagram_dispatcher.h"
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"
#include "udp_testing/udp_test_client.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cstdint>
#include <cstdlib>

using namespace udp_datagram_processor_impl;

namespace {

void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Fresh IVs fill the replay guard; a new key every so many runs empties it.
constexpr int RunsPerKey = 4096;
constexpr qint64 UserId = 7;
constexpr qint64 RoomId = 1;

// One session that talks and listens in its room with voice echo on, so a
// valid frame is relayed back to it, at a socket of this program that is
// drained after every run.
struct Relay {
    Relay()
    {
        impl.restartUdpListener(QHostAddress::Any, 0);
        sink.bind(QHostAddress(QHostAddress::LocalHost), 0);
        impl.udpConnectionPool()->createUdpConnection(UserId, userSessionId, userSessionIdHash);
        connection = impl.udpConnectionPool()->udpConnectionByUserSessionId(userSessionId);
        connection->setUserIntercomSummary(UserIntercomSummary(UserId, {RoomId}, {RoomId}, {}, {}));
        connection->setVoiceEchoEnabled(true);
        impl.udpDatagramDispatcher()->setUserIdsByRoomId({{RoomId, {UserId}}});
        renewKey();
    }
    void renewKey()
    {
        key = AesCrypt::generateKey();
        connection->setUdpCryptKey(key);
    }

    UdpDatagramProcessorImpl impl;
    QUdpSocket sink;
    const QByteArray userSessionId = QByteArray(32, 'S');
    const QByteArray userSessionIdHash = client_server_protocol::userSessionIdHash(userSessionId);
    UdpConnection *connection = nullptr;
    QByteArray key;
    int runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(dropLogLine);
    Q_UNUSED(previous)
    static int argc = 1;
    static char name[] = "fuzz_udp_datagram_processor";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static Relay relay;
    if (size == 0)
        return 0;
    if (++relay.runs % RunsPerKey == 0)
        relay.renewKey();

    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    const QByteArray bytes =
        (data[0] & 1) != 0 ? udp_test::clientDatagram(relay.userSessionIdHash, rest, relay.key) : rest;
    QNetworkDatagram datagram(bytes, QHostAddress(QHostAddress::LocalHost), relay.sink.localPort());
    datagram.setSender(QHostAddress(QHostAddress::LocalHost), relay.sink.localPort());
    relay.impl.processDatagram(datagram);
    // Whatever was relayed must be an event for the session under its key.
    while (relay.sink.hasPendingDatagrams()) {
        const QNetworkDatagram relayed = relay.sink.receiveDatagram();
        if (udp_test::openedEventText(relayed.data(), relay.userSessionId, relay.key).isEmpty())
            abort();
    }
    return 0;
}
