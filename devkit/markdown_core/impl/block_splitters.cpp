/*
 * Cuts lines into consecutive blocks for lists, indented code and block quotes. Each splitter
 * holds its own copy of the lines and a position that moves only forward: next() clears the last
 * block, lets the line at the position decide the kind of the new one, and takes lines until one
 * belongs elsewhere. That line stays unread and opens the next block. Results describe a block
 * only after next() has returned true.
 */
#include "markdown_core/impl/block_splitters.h"

#include "markdown_core/markdown_parser.h"

namespace markdown_engine_impl {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool trimmedStartsWithQuote(const QString &line)
{
    for (const QChar c : line) {
        if (!c.isSpace())
            return c == QLatin1Char('>');
    }
    return false;
}

} // namespace

void removeEmptyEnds(QStringList *lines)
{
    while (!lines->isEmpty() && lines->first().isEmpty())
        lines->removeFirst();
    while (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
}

bool startsWithFourSpaces(const QString &line)
{
    return line.startsWith(QLatin1String("    "));
}

ListBlockSplitter::ListBlockSplitter(const QStringList &lines)
    : m_lines(lines)
{
}

bool ListBlockSplitter::next()
{
    m_current.clear();
    m_listStyle = -1;
    m_loose = false;
    if (m_position >= m_lines.size())
        return false;
    m_listStyle = MarkdownParser::listMarkerStyle(m_lines.at(m_position));
    while (m_position < m_lines.size()) {
        const QString &line = m_lines.at(m_position);
        const int style = MarkdownParser::listMarkerStyle(line);
        // Outside a list the run takes empty lines too and ends at a marker of whichever style.
        if (m_listStyle < 0) {
            if (style >= 0)
                break;
            m_current.append(line);
            ++m_position;
            continue;
        }
        if (line.isEmpty()) {
            ++m_position;
            if (m_position >= m_lines.size())
                break;
            const QString &following = m_lines.at(m_position);
            if (MarkdownParser::listMarkerStyle(following) == m_listStyle) {
                m_loose = true;
                continue;
            }
            // Indented text after the empty line stays in the item: a, an empty line and an
            // indented b become a CRLF CRLF b, one break added here and one when b is joined.
            if (startsWithFourSpaces(following)) {
                m_current.last() += CrLf;
                m_loose = true;
                continue;
            }
            break;
        }
        // The first line of a list has its style and was appended, so last() finds an item here.
        if (style < 0) {
            m_current.last() += CrLf + line.trimmed();
            ++m_position;
            continue;
        }
        if (style != m_listStyle)
            break;
        m_current.append(MarkdownParser::removeListMarker(line));
        ++m_position;
    }
    return true;
}

CodeBlockSplitter::CodeBlockSplitter(const QStringList &lines)
    : m_lines(lines)
{
}

bool CodeBlockSplitter::next()
{
    m_current.clear();
    m_isCode = false;
    if (m_position >= m_lines.size())
        return false;
    m_isCode = startsWithFourSpaces(m_lines.at(m_position));
    while (m_position < m_lines.size()) {
        const QString &line = m_lines.at(m_position);
        if (m_isCode && !line.isEmpty() && !startsWithFourSpaces(line))
            break;
        // Indentation starts code only after an empty line; right after text the line stays in the
        // run.
        if (!m_isCode && startsWithFourSpaces(line) && !m_current.isEmpty() && m_current.last().isEmpty())
            break;
        m_current.append(line);
        ++m_position;
    }
    if (m_isCode) {
        for (QString &line : m_current) {
            if (!line.isEmpty() && startsWithFourSpaces(line))
                line.remove(0, 4);
        }
    } else {
        QStringList reduced;
        // Neighbouring empty lines shrink to one: a, two empty lines, b become a, one empty line,
        // b.
        for (const QString &line : qAsConst(m_current)) {
            if (line.isEmpty() && !reduced.isEmpty() && reduced.last().isEmpty())
                continue;
            reduced.append(line);
        }
        m_current = reduced;
    }
    // A block of empty lines alone ends up empty here, yet next() still returns true.
    removeEmptyEnds(&m_current);
    return true;
}

BlockquoteSplitter::BlockquoteSplitter(const QStringList &lines)
    : m_lines(lines)
{
}

bool BlockquoteSplitter::next()
{
    m_current.clear();
    m_isQuote = false;
    if (m_position >= m_lines.size())
        return false;
    m_isQuote = trimmedStartsWithQuote(m_lines.at(m_position));
    while (m_position < m_lines.size()) {
        const QString &line = m_lines.at(m_position);
        if (m_isQuote) {
            // Lines without a marker continue a quote; an empty line ends it.
            if (line.isEmpty())
                break;
            QString taken = line.trimmed();
            if (taken.startsWith(QLatin1Char('>')))
                taken.remove(0, 1);
            // One marker and one space go, so > > a leaves > a, still marked as a quote.
            if (taken.startsWith(QLatin1Char(' ')))
                taken.remove(0, 1);
            m_current.append(taken);
        } else {
            if (trimmedStartsWithQuote(line))
                break;
            m_current.append(line);
        }
        ++m_position;
    }
    return true;
}

} // namespace markdown_engine_impl
