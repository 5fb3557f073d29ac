#include "http_server_core/impl/http_line_reader.h"

#include <QIODevice>

http_server_core_impl::LineRead http_server_core_impl::readBoundedLine(QIODevice *device, qint64 available,
                                                                       qint64 maxLineBytes, QByteArray *line)
{
    const qint64 limit = qMin(available, maxLineBytes + 2);
    // Only the bytes the caller may read count towards the bound: those
    // after a body's end would make the answer depend on how much of the
    // next input has arrived.
    if (!device->canReadLine())
        return available >= maxLineBytes + 2 ? LineRead::TooLong : LineRead::NeedMore;
    // A line end is there, maybe beyond the bound or the body: then the line
    // can never be read whole, and the caller refuses what it got.
    // readLine keeps one byte of its maximum for a terminating zero.
    *line = device->readLine(limit + 1);
    if (line->endsWith('\n'))
        return LineRead::Line;
    return line->size() >= maxLineBytes + 2 ? LineRead::TooLong : LineRead::Truncated;
}
