#pragma once

#include <QtGlobal>

// The process's limit of open file descriptors: every connection costs one,
// and the distribution's soft default (often 1,024) is far below what a
// server is allowed to take.
namespace OpenFileLimit {

// The soft limit now; -1 when it cannot be read (or is unlimited). Never
// logs.
qint64 current();

// Raises the soft limit to the hard limit and gives the soft limit then in
// force (the old one when raising failed, -1 when it cannot be read). Never
// logs.
qint64 raiseToHardLimit();

} // namespace OpenFileLimit
