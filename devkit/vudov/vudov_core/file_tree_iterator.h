#pragma once

#include <QFileInfo>
#include <QList>
#include <QStringList>

// Depth-first pre-order walk of a folder tree: a folder comes before its
// contents, and its contents before its later siblings. Hidden and system
// entries are left out; entries come in file-system order. Links to folders
// below the root are listed but not entered.
class FileTreeIterator {
public:
    explicit FileTreeIterator(const QString &rootPath);

    // The next entry; an empty QFileInfo (empty path) at the end.
    QFileInfo next();
    // Starts the walk again from the root.
    void reset();

private:
    QStringList m_rootPaths;
    QList<QFileInfoList> m_stack;
};
