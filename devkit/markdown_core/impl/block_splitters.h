#pragma once

#include <QStringList>

namespace markdown_engine_impl {

// Whether the first four characters of the line are spaces.
bool startsWithFourSpaces(const QString &line);
// Removes the empty lines at the start and at the end.
void removeEmptyEnds(QStringList *lines);

// Cuts lines into lists (one entry per item) and runs of lines outside lists.
class ListBlockSplitter {
public:
    explicit ListBlockSplitter(const QStringList &lines);
    bool next();
    const QStringList &current() const { return m_current; }
    // A MarkdownListElement::ListStyle, or -1 for lines outside a list.
    int listStyle() const { return m_listStyle; }
    bool isLoose() const { return m_loose; }

private:
    QStringList m_current;
    int m_listStyle = -1;
    bool m_loose = false;
    QStringList m_lines;
    int m_position = 0;
};

// Cuts lines into indented code blocks and runs of other lines.
class CodeBlockSplitter {
public:
    explicit CodeBlockSplitter(const QStringList &lines);
    bool next();
    const QStringList &current() const { return m_current; }
    bool isCode() const { return m_isCode; }

private:
    QStringList m_current;
    bool m_isCode = false;
    QStringList m_lines;
    int m_position = 0;
};

// Cuts lines into block quotes (markers removed) and runs of other lines.
class BlockquoteSplitter {
public:
    explicit BlockquoteSplitter(const QStringList &lines);
    bool next();
    const QStringList &current() const { return m_current; }
    bool isQuote() const { return m_isQuote; }

private:
    QStringList m_current;
    bool m_isQuote = false;
    QStringList m_lines;
    int m_position = 0;
};

} // namespace markdown_engine_impl
