// Property blobs arrive in protocol messages and database columns: the readers
// must take any bytes, and what they read must survive a write and a re-read.
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/room_permissions.h"
#include "persistent_data_entities/user_properties.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

template <typename T>
void checkStable(const T &read)
{
    const QByteArray written = read.toByteArray();
    if (!(T::fromByteArray(written) == read) || T::fromByteArray(written).toByteArray() != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    checkStable(UserProperties::fromByteArray(bytes));
    checkStable(GlobalPermissions::fromByteArray(bytes));
    checkStable(RoomPermissions::fromByteArray(bytes));
    return 0;
}
