#include "markdown_core/impl/text_scanners.h"

#include <QStringList>

namespace markdown_engine_impl {

namespace {

const QString CloseOpen = QStringLiteral("](");

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// The match from the opening "[" at start (or the "!" of "![") to the first
// ")" that leaves at least one character after the first "](".
TextMatch bracketLinkFrom(int start, int close, int end)
{
    TextMatch match;
    if (start < 0 || close < 0 || end < 0)
        return match;
    match.position = start;
    match.length = end - start + 1;
    return match;
}

} // namespace

// The leftmost "[" that has a "](" after it and a ")" at least one character
// after that; the first such pair gives the shortest match. A later "[" can
// only match where an earlier one does, so the first "[" decides.
TextMatch findInlineLinkPattern(const QString &text, int from)
{
    const int start = text.indexOf(QLatin1Char('['), from);
    if (start < 0)
        return TextMatch();
    const int close = text.indexOf(CloseOpen, start + 1);
    if (close < 0)
        return TextMatch();
    return bracketLinkFrom(start, close, text.indexOf(QLatin1Char(')'), close + 3));
}

TextMatch findInlineImagePattern(const QString &text, int from)
{
    const int start = text.indexOf(QStringLiteral("!["), from);
    if (start < 0)
        return TextMatch();
    const int close = text.indexOf(CloseOpen, start + 2);
    if (close < 0)
        return TextMatch();
    return bracketLinkFrom(start, close, text.indexOf(QLatin1Char(')'), close + 3));
}

TextMatch BracketLinkFinder::find(const QString &text, int from)
{
    const int skip = m_image ? 2 : 1;
    const int start = m_start.findPosition(from, [&](int at) {
        return m_image ? text.indexOf(QStringLiteral("!["), at) : text.indexOf(QLatin1Char('['), at);
    });
    if (start < 0)
        return TextMatch();
    const int close = m_close.findPosition(start + skip, [&](int at) { return text.indexOf(CloseOpen, at); });
    if (close < 0)
        return TextMatch();
    const int end = m_end.findPosition(close + 3, [&](int at) { return text.indexOf(QLatin1Char(')'), at); });
    return bracketLinkFrom(start, close, end);
}

// A "<" matches when a ">" follows at least two characters on, with no white
// space before it. When a "<" fails at white space, every "<" before that
// white space fails too, so the search goes on after it.
TextMatch findAutolinkPattern(const QString &text, int from)
{
    const int size = text.size();
    int at = qMax(from, 0);
    while (at < size) {
        const int start = text.indexOf(QLatin1Char('<'), at);
        if (start < 0)
            break;
        int i = start + 1;
        while (i < size && !text.at(i).isSpace()) {
            if (text.at(i) == QLatin1Char('>') && i >= start + 2) {
                TextMatch match;
                match.position = start;
                match.length = i - start + 1;
                return match;
            }
            ++i;
        }
        if (i == start + 1)
            at = start + 1;
        else
            at = i;
    }
    return TextMatch();
}

TextMatch AutolinkFinder::find(const QString &text, int from)
{
    const int close = m_last.position + m_last.length - 1;
    if (m_last.found() && from > m_last.position && from <= close - 2) {
        const int start = text.indexOf(QLatin1Char('<'), from);
        if (start >= 0 && start <= close - 2) {
            m_last.position = start;
            m_last.length = close - start + 1;
            m_search = ForwardSearch();
            m_search.find(from, [this](int) { return m_last; });
            return m_last;
        }
        from = qMax(from, close - 1);
    }
    m_last = m_search.find(from, [&](int at) { return findAutolinkPattern(text, at); });
    return m_last;
}

int findEmphasisOpening(const QString &text, const QString &delimiter, int from)
{
    const int length = delimiter.size();
    for (int at = text.indexOf(delimiter, qMax(from, 0)); at >= 0; at = text.indexOf(delimiter, at + 1)) {
        if (at + length < text.size() && !text.at(at + length).isSpace())
            return at;
    }
    return -1;
}

int findEmphasisClosing(const QString &text, const QString &delimiter, int from)
{
    for (int at = text.indexOf(delimiter, qMax(from, 0) + 1); at >= 0; at = text.indexOf(delimiter, at + 1)) {
        if (!text.at(at - 1).isSpace())
            return at - 1;
    }
    return -1;
}

int orderedMarkerLength(const QString &text, int *digits)
{
    int i = 0;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    if (digits)
        *digits = i;
    if (i >= text.size() || text.at(i) != QLatin1Char('.'))
        return -1;
    int end = i + 1;
    while (end < text.size() && text.at(end).isSpace())
        ++end;
    return end > i + 1 ? end : -1;
}

bool startsWithBulletMarker(const QString &text)
{
    if (text.size() < 2 || !text.at(1).isSpace())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-');
}

// "@" is in neither class, so the text holds exactly one; the "\." is the
// last dot, since the top level part holds none. "\b" at both ends asks for
// word characters there.
bool isEmailAddress(const QString &text)
{
    const int at = text.indexOf(QLatin1Char('@'));
    if (at <= 0 || text.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    if (!isWordCharacter(text.at(0)))
        return false;
    for (int i = 0; i < at; ++i) {
        const QChar c = text.at(i);
        if (!isWordCharacter(c) && c != QLatin1Char('.') && c != QLatin1Char('%') && c != QLatin1Char('+')
            && c != QLatin1Char('-'))
            return false;
    }
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    const int topLength = text.size() - dot - 1;
    if (dot <= at + 1 || topLength < 1 || topLength > 16)
        return false;
    for (int i = at + 1; i < dot; ++i) {
        const QChar c = text.at(i);
        if (!isWordCharacter(c) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    for (int i = dot + 1; i < text.size(); ++i) {
        if (!isWordCharacter(text.at(i)))
            return false;
    }
    return true;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

} // namespace markdown_engine_impl
