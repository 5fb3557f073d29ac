#include "vudov_core/file_tree_iterator.h"

#include <QDir>

FileTreeIterator::FileTreeIterator(const QString &rootPath)
    : m_rootPaths {rootPath}
{
    reset();
}

void FileTreeIterator::reset()
{
    QFileInfoList roots;
    for (const QString &path : qAsConst(m_rootPaths))
        roots.append(QFileInfo(path));
    m_stack = {roots};
}

QFileInfo FileTreeIterator::next()
{
    for (;;) {
        while (!m_stack.isEmpty() && m_stack.last().isEmpty())
            m_stack.removeLast();
        if (m_stack.isEmpty())
            return QFileInfo();
        const bool isRoot = m_stack.size() == 1;
        const QFileInfo entry = m_stack.last().takeFirst();
        if (!QFileInfo::exists(entry.filePath()))
            continue;
        // A link to a folder is listed but not entered: a link to a parent
        // would make the tree endless. The root is entered as named.
        if (entry.isDir() && (isRoot || !entry.isSymLink())) {
            const QDir dir(entry.filePath());
            m_stack.append(
                dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot, QDir::Unsorted));
        }
        return entry;
    }
}
