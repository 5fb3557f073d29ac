#pragma once

#include <QHash>
#include <QString>
#include <QVector>

namespace markdown_engine_impl {

// Pairs of placeholder and replacement. Every placeholder starts and ends with
// U+FFFF, a character the parser removes from its input, so no typed word is
// ever taken for one, and no replacement holds a placeholder of its own table:
// one pass over the text replaces them all.
class StringReplaceTable {
public:
    static const QChar PlaceholderMark;
    // U+FFFF, the name, U+FFFF.
    static QString placeholder(const QString &name);

    void append(const QString &placeholder, const QString &replacement);
    // The text with every whole placeholder of the table replaced.
    QString apply(const QString &text) const;
    int count() const { return m_pairs.count(); }

private:
    QVector<QPair<QString, QString>> m_pairs;
    QHash<QString, int> m_indexByPlaceholder;
};

} // namespace markdown_engine_impl
