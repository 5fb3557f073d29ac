#pragma once

#include <QString>

namespace storage_impl {

// Creates every missing level of the folder with mode 0700 (owner only): the
// storage holds password hashes and server secrets. Existing levels are left
// as they are. True when the folder exists afterwards.
bool makePrivateFolderChain(const QString &folderPath);

// Makes sure the file exists with mode 0600 before SQLite opens it; SQLite
// gives its journal the mode of the database file. An existing file is
// narrowed to 0600. True on success.
bool makePrivateFile(const QString &filePath);

} // namespace storage_impl
