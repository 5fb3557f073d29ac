#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace http_server_core_impl {

// Truncated: a line end exists only beyond `available` (past a body's end).
enum class LineRead { Line, NeedMore, TooLong, Truncated };

// One line (with its line end) of at most maxLineBytes before its line end,
// from at most `available` bytes of the device. The window grows as needed,
// so short lines cost little and a line without end costs at most the bound.
LineRead readBoundedLine(QIODevice *device, qint64 available, qint64 maxLineBytes, QByteArray *line);

} // namespace http_server_core_impl
