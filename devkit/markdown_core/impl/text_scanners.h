#pragma once

#include <QString>

// Hand-written searches that find what the engine's regular expressions find
// (leftmost match, the shortest one where the pattern is minimal), in time
// linear in what they read. Positions are indexes into the whole text.
namespace markdown_engine_impl {

struct TextMatch {
    int position = -1;
    int length = 0;

    bool found() const { return position >= 0; }
};

// "\[.*\]\(.+\)", minimal, "." matching line breaks too.
TextMatch findInlineLinkPattern(const QString &text, int from);
// "\!\[.*\]\(.+\)", minimal.
TextMatch findInlineImagePattern(const QString &text, int from);
// "<\S+>", minimal.
TextMatch findAutolinkPattern(const QString &text, int from);
// The escaped delimiter followed by "\S": the opening of an emphasis.
int findEmphasisOpening(const QString &text, const QString &delimiter, int from);
// "\S" followed by the escaped delimiter: the closing of an emphasis.
int findEmphasisClosing(const QString &text, const QString &delimiter, int from);
// Length of the match of "\d*\.\s+" at position 0, or -1; *digits gets the
// length of the leading digit run when given.
int orderedMarkerLength(const QString &text, int *digits = nullptr);
// Whether "[\*\+\-]\s+" matches at position 0.
bool startsWithBulletMarker(const QString &text);
// Whether the whole text matches "\b[\w._%+-]+@[\w.-]+\.[\w]{1,16}\b".
bool isEmailAddress(const QString &text);
// Splits at every CR LF, CR or LF, keeping empty parts.
QStringList splitLines(const QString &text);

// Remembers the last result of a search for the first match at or after
// `from` (a match whose existence does not depend on `from`), so searches
// from positions that never go back read each character about once.
class ForwardSearch {
public:
    template <typename Search>
    TextMatch find(int from, Search search)
    {
        if (m_known && from >= m_from && (!m_found.found() || from <= m_found.position))
            return m_found;
        m_known = true;
        m_from = from;
        m_found = search(from);
        return m_found;
    }

    template <typename Search>
    int findPosition(int from, Search search)
    {
        return find(from,
                    [&](int at) {
                        TextMatch match;
                        match.position = search(at);
                        return match;
                    })
            .position;
    }

private:
    bool m_known = false;
    int m_from = 0;
    TextMatch m_found;
};

// findInlineLinkPattern or findInlineImagePattern for searches from
// positions that never go back.
class BracketLinkFinder {
public:
    explicit BracketLinkFinder(bool image)
        : m_image(image)
    {
    }
    TextMatch find(const QString &text, int from);

private:
    bool m_image;
    ForwardSearch m_start;
    ForwardSearch m_close;
    ForwardSearch m_end;
};

// findAutolinkPattern for searches from positions that never go back. A
// search that starts inside the last match reuses what that match showed:
// its characters are no white space, so any "<" in it but the last two
// characters closes at the same ">".
class AutolinkFinder {
public:
    TextMatch find(const QString &text, int from);

private:
    ForwardSearch m_search;
    TextMatch m_last;
};

} // namespace markdown_engine_impl
