#pragma once

#include <QString>

class QSqlError;

namespace storage_impl {

// The message of every StorageException raised by a failed statement.
QString sqlErrorText(const QSqlError &error);

} // namespace storage_impl
