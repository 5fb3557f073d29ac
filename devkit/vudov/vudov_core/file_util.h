#pragma once

#include <QByteArray>
#include <QString>

class QFile;

class FileUtil {
public:
    // Reads the whole file (resource paths work too). On failure logs a
    // critical line and leaves *out as it was.
    static bool readAll(const QString &path, QByteArray *out);
    // Replaces the file with data. The bytes go to a temporary file beside it
    // that is renamed over the old one, so a failed write keeps the old file.
    static bool writeAll(const QString &path, const QByteArray &data);
    // The short (8.3) form of a path where the platform has one; on Linux the
    // path unchanged.
    static QString toShortPathName(const QString &path);

    // Creates every missing level of the folder with mode 0700 (owner only),
    // for folders of secrets and crash data. Existing levels are left as they
    // are. True when the folder exists afterwards. Never logs.
    static bool makePrivateFolderChain(const QString &folderPath);
    // Makes sure the file exists with mode 0600 before it is opened by other
    // means (SQLite gives its journal the mode of the database file). An
    // existing file is narrowed to 0600 and keeps its content. True on
    // success. Never logs.
    static bool makePrivateFile(const QString &filePath);

    enum class PrivateFileOpening {
        // Fails when the file exists (O_EXCL): nothing else can have opened it first.
        CreateNew,
        // Creates the file or keeps the existing one, narrowing it to 0600.
        CreateOrKeep,
    };
    // Opens the file write-only with mode 0600 (owner only), for files that
    // hold secrets or mail; the mode is set on the descriptor, so the file is
    // never readable by others, not even for a moment. On success *file is
    // open on the descriptor and owns it. Never logs.
    static bool openPrivateFile(const QString &path, PrivateFileOpening opening, QFile *file);
};
