// A byte stream cut into chunks (the first byte sets the chunk size) fed to
// both forms of the frame reader, which must agree byte for byte.
#include "vudov_core/data_frame.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

constexpr int kMaxDataLength = 4096;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int chunk = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, int(size - 1));

    QByteArray buffer;
    QByteArray received; // what the positional form sees: everything so far
    int position = 0;
    for (int offset = 0; offset < stream.size(); offset += chunk) {
        buffer += stream.mid(offset, chunk);
        received += stream.mid(offset, chunk);
        for (;;) {
            const DataFrame a = DataFrame::readFrom(&buffer, kMaxDataLength);
            const DataFrame b = DataFrame::readFrom(received, &position, kMaxDataLength);
            check(a.isNull() == b.isNull());
            check(a.data() == b.data());
            check(received.mid(position) == buffer);
            if (a.isNull())
                break;
            check(a.data().size() <= kMaxDataLength);
            // A frame read back from its own bytes is the same frame.
            QByteArray again = a.toByteArray();
            const DataFrame c = DataFrame::readFrom(&again, kMaxDataLength);
            check(!c.isNull() && c.data() == a.data() && again.isEmpty());
        }
    }
    return 0;
}
