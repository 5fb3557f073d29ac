#include "client_server_protocol/impl/network_message_util.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

using client_server_protocol_impl::NetworkMessageUtil;

namespace {

void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// A page or a relation has no writer of its own: it travels in its list.
EntityPageList asWritten(const EntityPage &page)
{
    return EntityPageList({page});
}
UserToRoomRelationList asWritten(const UserToRoomRelation &relation)
{
    return UserToRoomRelationList({relation});
}
template <typename T>
const T &asWritten(const T &value)
{
    return value;
}

// What a reader accepts must encode, and the encoding must read back to a
// value that encodes to the same bytes.
template <typename T>
void roundTrip(const QByteArray &bytes)
{
    T value;
    if (!NetworkMessageUtil::fromByteArray(bytes, &value))
        return;
    const auto written = asWritten(value);
    const QByteArray encoded = NetworkMessageUtil::toByteArray(written);
    std::decay_t<decltype(written)> again;
    if (!NetworkMessageUtil::fromByteArray(encoded, &again) || NetworkMessageUtil::toByteArray(again) != encoded)
        abort();
}

} // namespace

// The first byte chooses the reader; the rest are its bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(dropLogLine);
    Q_UNUSED(previous)
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0] % 8) {
    case 0:
        roundTrip<QMap<qint64, QByteArray>>(bytes);
        break;
    case 1:
        roundTrip<EntityIdToLastModifiedMap>(bytes);
        break;
    case 2:
        roundTrip<QMap<qint64, PresenceStatus>>(bytes);
        break;
    case 3:
        roundTrip<EntityPage>(bytes);
        break;
    case 4:
        roundTrip<EntityPageList>(bytes);
        break;
    case 5:
        roundTrip<UserToRoomRelation>(bytes);
        break;
    case 6:
        roundTrip<UserToRoomRelationList>(bytes);
        break;
    default:
        roundTrip<UsersToRoomsChart>(bytes);
        break;
    }
    return 0;
}
