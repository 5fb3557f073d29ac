#pragma once

#include <QVector>
#include <QtGlobal>

namespace vudov_core_impl {

// Checks that size bytes at data are a sequence of well-formed elements with
// nothing left over. depth is the number of lists around this one; nested
// lists beyond maxDepth make the input invalid. All position arithmetic is
// 64-bit, so lengths near 2^31 are rejected rather than wrapped. offsets, when
// given, receives each element's start (only on success).
bool validateArgList(const char *data, qint64 size, int depth, int maxDepth, QVector<qint32> *offsets);

// Item width of a vector-like tag (numeric vectors, byte array, string), or 0.
int itemWidthOfTag(quint8 tag);

// Payload width of a fixed scalar-like tag, or 0.
int fixedWidthOfTag(quint8 tag);

} // namespace vudov_core_impl
