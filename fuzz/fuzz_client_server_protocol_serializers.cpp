#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/impl/room_serializer.h"
#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/impl/user_serializer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// What a list reader accepts must encode, and the encoding must read back to
// a list that encodes to the same bytes.
template <typename Serializer, typename List>
void roundTrip(const QByteArray &bytes)
{
    List list;
    if (!Serializer::fromByteArray(bytes, &list))
        return;
    const QByteArray encoded = Serializer::toByteArray(list);
    List again;
    if (!Serializer::fromByteArray(encoded, &again) || again.size() != list.size()
        || Serializer::toByteArray(again) != encoded)
        abort();
}

} // namespace

// The first byte chooses the list reader; the rest are its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(dropLogLine);
    Q_UNUSED(previous)
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0] % 4) {
    case 0:
        roundTrip<client_server_protocol::TextMessageSerializer, TextMessageList>(bytes);
        break;
    case 1:
        roundTrip<client_server_protocol::AttachmentSerializer, AttachmentList>(bytes);
        break;
    case 2:
        roundTrip<client_server_protocol_impl::UserSerializer, UserList>(bytes);
        break;
    default:
        roundTrip<client_server_protocol_impl::RoomSerializer, RoomList>(bytes);
        break;
    }
    return 0;
}
