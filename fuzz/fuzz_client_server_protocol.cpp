#include "client_server_protocol/network_message.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <memory>

using client_server_protocol::NetworkMessage;

namespace {

void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// The ping answers keep several entries of one user newest first, so each
// reading turns the order of such entries around: their encoding comes back
// after two readings instead of one.
bool readsBackInOppositeOrder(client_server_protocol::NetworkMessageType type)
{
    using client_server_protocol::NetworkMessageType;
    return type == NetworkMessageType::PingScoresResponse || type == NetworkMessageType::PingTimesResponse;
}

QByteArray encodingReadBack(const QByteArray &encoded)
{
    const std::unique_ptr<NetworkMessage> again(NetworkMessage::createFromByteArray(encoded));
    if (!again)
        abort();
    return again->toByteArray();
}

} // namespace

// Whatever the factory builds must encode, print and copy, and its encoding
// must read back to a message that encodes to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(dropLogLine);
    Q_UNUSED(previous)

    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
    if (!message)
        return 0;
    const QByteArray encoded = message->toByteArray();
    if (message->toString().isEmpty())
        abort();
    const std::unique_ptr<NetworkMessage> copy(message->clone());
    if (copy->type() != message->type() || copy->toByteArray() != encoded)
        abort();
    const QByteArray again = encodingReadBack(encoded);
    if (NetworkMessage::type(again) != message->type())
        abort();
    if (again != encoded && (!readsBackInOppositeOrder(message->type()) || encodingReadBack(again) != encoded))
        abort();
    return 0;
}
