// Client bytes through the thumbnail maker. Aborts when a thumbnail is given
// that is not a 64 × 64 JPEG.
#include "engine/user_thumbnail.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

// Low enough that one run stays fast; the size check is what is fuzzed.
constexpr qint64 FuzzMaxPixels = 1000000;

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QByteArray thumbnail = makeUserThumbnail(bytes, FuzzMaxPixels);
    if (!thumbnail.isEmpty() && QImage::fromData(thumbnail, "JPEG").size() != QSize(64, 64))
        std::abort();
    return 0;
}
