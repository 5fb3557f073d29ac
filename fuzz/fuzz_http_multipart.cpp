// Bytes as a multipart body through the parser alone, its boundary and
// declared length taken from the first bytes; whole and in arrivals, the
// same parts or the same failure.
#include "arrival_device.h"
#include "http_server_core/impl/http_multipart_body_parser.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Condenses one run into a string, so that whole and split input compare with a single test.
// Unfinished and successful runs include the consumed count; a failed run gives only its error
// code.
QString parse(const QByteArray &boundary, qint64 bodyLength, const QList<QByteArray> &arrivals)
{
    http_server_core_impl::HttpReadLimits limits;
    // Low limits let short inputs cross them: a line needs only 129 bytes to exceed maxLineBytes.
    limits.maxLineBytes = 128;
    limits.partMemoryThresholdBytes = 32;
    limits.requestMemoryBytes = 128;
    ArrivalDevice device;
    http_server_core_impl::HttpMultipartBodyParser parser(boundary, bodyLength, limits);
    bool finished = false;
    for (const QByteArray &arrival : arrivals) {
        device.push(arrival);
        // Once parse() returns true it is not called again, though later arrivals still reach the
        // device.
        if (!finished)
            finished = parser.parse(&device);
    }
    if (!finished)
        return QStringLiteral("waiting %1").arg(parser.consumed());
    if (parser.state() == http_server_core_impl::HttpMultipartBodyParser::Failed)
        return QStringLiteral("failed %1").arg(int(parser.error()));
    QStringList parts;
    // Hex keeps content bytes such as NUL, ':' or '|' from being mistaken for the separators of
    // this string.
    for (const HttpMultipartPart &part : parser.result().parts())
        parts << part.headers().toString() + QLatin1Char(':') + QString::fromLatin1(part.content().readAll().toHex());
    return parts.join(QLatin1Char('|')) + QStringLiteral(" consumed %1").arg(parser.consumed());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // First bytes 9, 1, 20 give a boundary of 2 bytes, a declared length and arrivals of 5 bytes;
    // the body then starts at offset 5.
    const int boundaryLength = 1 + data[0] % 8;
    const bool declared = data[1] & 1;
    const int step = 1 + data[2] % 16;
    // Keeps the body size computed below from going negative; it may still be zero.
    if (size < size_t(3 + boundaryLength))
        return 0;
    const QByteArray boundary(reinterpret_cast<const char *>(data) + 3, boundaryLength);
    const QByteArray body(reinterpret_cast<const char *>(data) + 3 + boundaryLength, int(size) - 3 - boundaryLength);
    // A declared length always matches the body; -1 is passed when there is none.
    const qint64 bodyLength = declared ? body.size() : -1;
    const QString whole = parse(boundary, bodyLength, {body});
    QList<QByteArray> arrivals;
    for (int offset = 0; offset < body.size(); offset += step)
        arrivals << body.mid(offset, step);
    // Without this the split run would never call parse(), while the whole run calls it once with
    // an empty body.
    if (arrivals.isEmpty())
        arrivals << QByteArray(); // an empty body still arrives once
    const QString split = parse(boundary, bodyLength, arrivals);
    if (split != whole) {
        // The two outcomes are printed only on request; the abort follows either way.
        if (qEnvironmentVariableIsSet("TOLVAR_FUZZ_EXPLAIN"))
            fprintf(stderr, "whole: %s\nsplit: %s\n", qPrintable(whole), qPrintable(split));
        std::abort();
    }
    return 0;
}
