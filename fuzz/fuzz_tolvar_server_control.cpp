// The input as one control message payload, and as a byte stream from the
// control server cut into frames, whole and in chunks (the first byte sets
// the chunk size).
#include "tolvar_server_control/impl/client_connection.h"
#include "tolvar_server_control/network_message.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <memory>

using tolvar_server_control_executor_impl::ClientConnection;
using tolvar_server_control_protocol::NetworkMessage;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Whatever parses prints, and its encoding parses back to the same encoding.
void parse(const QByteArray &payload)
{
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::fromByteArray(payload));
    if (!message)
        return;
    check(!message->isNull());
    check(!message->toString().isEmpty());
    const QByteArray encoded = message->toByteArray();
    const std::unique_ptr<NetworkMessage> again(NetworkMessage::fromByteArray(encoded));
    check(again && again->type() == message->type() && again->toByteArray() == encoded);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(dropLogLine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    parse(input);
    if (input.isEmpty())
        return 0;

    QByteArray whole = input.mid(1);
    const QList<QByteArray> payloads = ClientConnection::takePayloads(&whole);
    const int chunk = 1 + quint8(input.at(0)) % 64;
    QByteArray buffer;
    QList<QByteArray> chunked;
    for (int offset = 1; offset < input.size(); offset += chunk) {
        buffer += input.mid(offset, chunk);
        chunked += ClientConnection::takePayloads(&buffer);
    }
    // Arriving in pieces changes nothing of what is read.
    check(chunked == payloads);
    check(buffer == whole);
    for (const QByteArray &payload : payloads)
        parse(payload);
    return 0;
}
