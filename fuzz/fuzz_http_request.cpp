// Bytes as one HTTP request through the reader and the builder, once whole
// and once cut into arrivals at offsets taken from the first bytes: both must
// give the same request, or the same refusal.
#include "http_read_harness.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

http_server_core_impl::HttpReadLimits fuzzLimits()
{
    http_server_core_impl::HttpReadLimits limits;
    // Small bounds, so short inputs reach them and the temporary-file path.
    limits.maxLineBytes = 256;
    limits.maxHeaderLines = 8;
    limits.partMemoryThresholdBytes = 64;
    limits.requestMemoryBytes = 256;
    limits.maxPlainBodyBytes = 2048;
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int firstCut = data[0];
    const int step = 1 + data[1] % 32;
    const QByteArray request(reinterpret_cast<const char *>(data) + 2, int(size - 2));
    const auto limits = fuzzLimits();
    const QString whole = readArrivals({request}, limits);
    QList<QByteArray> arrivals;
    int offset = 0;
    for (int cut = qMin(firstCut, request.size()); offset < request.size(); cut = offset + step) {
        cut = qMin(cut, request.size());
        arrivals << request.mid(offset, cut - offset);
        offset = cut;
    }
    if (readArrivals(arrivals, limits) != whole)
        std::abort();
    return 0;
}
