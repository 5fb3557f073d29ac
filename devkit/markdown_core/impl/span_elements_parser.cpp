/*
 * Parses the inline part of markdown, code spans, links, images, autolinks and emphasis, into
 * elements. parseSpans() first swaps code, backslash escapes and links for placeholders, so that
 * the emphasis search does not see delimiter characters inside them. The text then passes through
 * the emphasis, code and link stages, and each puts back what the next one has to recognise. The
 * tables filled while hiding are handed down through all stages. The splitters share one pattern:
 * next() yields either plain text or one span and moves the position past it.
 */
#include "markdown_core/impl/span_elements_parser.h"

#include <QtDebug>

namespace markdown_engine_impl {

namespace {

const QChar Backtick = QLatin1Char('`');
const QChar Backslash = QLatin1Char('\\');

// Kept apart from the other escapes because it has to be hidden before code spans are cut, the
// others after. The name is the same in every parse, so a nested parse can put back a backtick
// hidden by the outer one.
const QString &escapedBacktickPlaceholder()
{
    static const QString placeholder = StringReplaceTable::placeholder(QStringLiteral("MDBACKSLASHESCAPEBACKTICK"));
    return placeholder;
}

// The fourteen escapable characters, in the order they are replaced and put
// back, with the names of their placeholders.
struct Escapes {
    // Character i belongs to placeholder i; hideBackslashEscapes() relies on this when it uses an
    // index from one in the other.
    QString characters;
    QStringList placeholders;
    StringReplaceTable table;
};

// Built once, on first use. The first character of an entry is the one escaped and the rest,
// trimmed, is the name: "* ASTERISK" gives * and MDBACKSLASHESCAPEASTERISK. The table maps the
// placeholder to the character without its backslash, so putting it back also completes the
// escape.
const Escapes &escapeTables()
{
    static const Escapes escapes = [] {
        static const char *const entries[] = {
            "\\ BACKSLASH",
            "* ASTERISK",
            "_ UNDERSCORE",
            "{ OPENINGCURLYBRACE",
            "} CLOSINGCURLYBRACE",
            "[ OPENINGSQUAREBRACKET",
            "] CLOSINGSQUAREBRACKET",
            "( OPENINGPARENTHES",
            ") CLOSINGPARENTHES",
            "# HASHMARK",
            "+ PLUSSIGN",
            "- HYPHEN",
            ". DOT",
            "! EXCLAMATIONMARK",
        };
        Escapes result;
        for (const char *entry : entries) {
            const QString text = QString::fromLatin1(entry);
            const QString placeholder =
                StringReplaceTable::placeholder(QStringLiteral("MDBACKSLASHESCAPE") + text.mid(1).trimmed());
            result.characters += text.at(0);
            result.placeholders.append(placeholder);
            result.table.append(placeholder, text.left(1));
        }
        return result;
    }();
    return escapes;
}

// The double delimiters come first because firstDelimiter() keeps the lower index when two
// openings share a position.
const QString Delimiters[4] = {
    QStringLiteral("**"),
    QStringLiteral("__"),
    QStringLiteral("*"),
    QStringLiteral("_"),
};

// Runs parallel to Delimiters; a change of order in one needs the same change in the other.
const MarkdownEmphasisElement::EmphasisStyle DelimiterStyles[4] = {
    MarkdownEmphasisElement::EmphasisStyleDoubleAsterisk,
    MarkdownEmphasisElement::EmphasisStyleDoubleUnderscore,
    MarkdownEmphasisElement::EmphasisStyleAsterisk,
    MarkdownEmphasisElement::EmphasisStyleUnderscore,
};

// Gives 0 when from is at the end of the text or another character stands there.
int runLength(const QString &text, int from, QChar c)
{
    int end = from;
    while (end < text.size() && text.at(end) == c)
        ++end;
    return end - from;
}

// Addresses, titles and image texts are written as they are, so every
// placeholder still in them is put back.
QString restoredText(const QString &text, const StringReplaceTable &codeSpans)
{
    // Code spans go first, since their stored text can itself hold the backtick placeholder, which
    // the replacement below then finds.
    QString result = codeSpans.apply(text);
    result.replace(escapedBacktickPlaceholder(), QString(Backtick));
    return result;
}

// The text from *position up to end, and the position moved there.
QString takeUntil(const QString &text, int *position, int end)
{
    const QString piece = text.mid(*position, end - *position);
    *position = end;
    return piece;
}

} // namespace

CodeSpanSplitter::CodeSpanSplitter(const QString &text)
    : m_text(text)
{
}

bool CodeSpanSplitter::next()
{
    m_current.clear();
    m_isCode = false;
    if (m_position >= m_text.size())
        return false;
    // Looks for an opening run of backticks and the first backtick after that run. If either is
    // missing, the rest of the text is plain.
    const int opening = m_text.indexOf(Backtick, m_position);
    const int openingLength = opening < 0 ? 0 : runLength(m_text, opening, Backtick);
    const int closing = opening < 0 ? -1 : m_text.indexOf(Backtick, opening + openingLength);
    if (closing < 0) {
        m_current = takeUntil(m_text, &m_position, m_text.size());
        return true;
    }
    // Text before the run is handed out first; the next call finds the same run again, now at the
    // position.
    if (opening > m_position) {
        m_current = takeUntil(m_text, &m_position, opening);
        return true;
    }
    const int closingLength = runLength(m_text, closing, Backtick);
    // An opening run no longer than the closing one makes code, and only as many closing backticks
    // as were opened are used up. With one backtick, a, two backticks, the code is a and the last
    // backtick is left for the next call.
    if (openingLength <= closingLength) {
        m_isCode = true;
        m_current = m_text.mid(opening + openingLength, closing - opening - openingLength);
        m_position = closing + openingLength;
    } else {
        // Surplus opening backticks become plain text until both runs are equally long. With two
        // backticks, a, one backtick, this call yields a single backtick and the next one the code
        // a.
        m_current = takeUntil(m_text, &m_position, opening + openingLength - closingLength);
    }
    return true;
}

LinkSpanSplitter::LinkSpanSplitter(const QString &text)
    : m_text(text)
{
}

bool LinkSpanSplitter::next()
{
    m_kind = KindPlainText;
    m_current.clear();
    if (m_position >= m_text.size())
        return false;
    TextMatch best;
    Kind bestKind = KindPlainText;
    // The earliest match wins, and at the same position the one considered later, hence <= and not
    // <. An image starts at its exclamation mark, one place before the bracket of the link syntax
    // inside it, and so comes first.
    const auto consider = [&](const TextMatch &match, Kind kind) {
        if (match.found() && (!best.found() || match.position <= best.position)) {
            best = match;
            bestKind = kind;
        }
    };
    consider(m_linkFinder.find(m_text, m_position), KindInlineLink);
    consider(m_imageFinder.find(m_text, m_position), KindInlineImage);
    consider(m_autolinkFinder.find(m_text, m_position), KindAutolink);
    if (!best.found()) {
        m_current = takeUntil(m_text, &m_position, m_text.size());
    } else if (best.position > m_position) {
        // The text before the match goes out as plain; the match itself follows on the next call.
        m_current = takeUntil(m_text, &m_position, best.position);
    } else {
        m_kind = bestKind;
        m_current = takeUntil(m_text, &m_position, best.position + best.length);
    }
    return true;
}

// Returns the delimiter whose complete span opens first at or after from, with its start and its
// length including both delimiters. Without such a span the string is empty and both numbers are
// -1.
QString EmphasisSearch::firstDelimiter(int from, int *start, int *length)
{
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        const QString &delimiter = Delimiters[i];
        const int opening = m_searches[i].opening.findPosition(
            from, [&](int at) { return findEmphasisOpening(m_text, delimiter, at); });
        if (opening < 0)
            continue;
        // The closing position is that of the last character inside the span, which is why the
        // length adds 1. For **ab** the opening is 0 and the closing 3, so the length is 3 - 0 + 2
        // + 1 = 6.
        const int closing = m_searches[i].closing.findPosition(
            opening + delimiter.size(), [&](int at) { return findEmphasisClosing(m_text, delimiter, at); });
        if (closing < 0)
            continue;
        // *start is read only once best is set, so the caller's value plays no part.
        if (best < 0 || opening < *start) {
            best = i;
            *start = opening;
            *length = closing - opening + delimiter.size() + 1;
        }
    }
    if (best < 0) {
        *start = -1;
        *length = -1;
        return QString();
    }
    return Delimiters[best];
}

EmphasisSpanSplitter::EmphasisSpanSplitter(const QString &text)
    : m_text(text)
{
}

bool EmphasisSpanSplitter::next()
{
    m_current.clear();
    m_isEmphasis = false;
    if (m_position >= m_text.size())
        return false;
    int start = -1;
    int length = -1;
    m_delimiter = m_search.firstDelimiter(m_position, &start, &length);
    // An empty delimiter matches no entry and leaves m_style as it was, so the style has a meaning
    // only while isEmphasis() is true.
    for (int i = 0; i < 4; ++i) {
        if (m_delimiter == Delimiters[i])
            m_style = DelimiterStyles[i];
    }
    if (start < 0) {
        m_current = takeUntil(m_text, &m_position, m_text.size());
    } else if (start > m_position) {
        m_current = takeUntil(m_text, &m_position, start);
    } else {
        m_isEmphasis = true;
        const int delimiterLength = m_delimiter.size();
        // Cuts the delimiters off both ends: for **ab** that is mid(2, 6 - 4), which gives ab.
        m_current = m_text.mid(start + delimiterLength, length - 2 * delimiterLength);
        m_position = start + length;
    }
    return true;
}

MarkdownElementList SpanElementsParser::parseSpans(const QString &text)
{
    QString hidden = text;
    // Escaped backticks must go before code spans are cut, or they would open or close one. Code
    // is hidden before the other escapes so that a backslash inside code stays as written, and
    // links come last so that escaped brackets do not form one.
    hidden.replace(QStringLiteral("\\`"), escapedBacktickPlaceholder());
    StringReplaceTable codeSpans;
    StringReplaceTable escapes;
    StringReplaceTable linkSpans;
    hidden = hideCodeSpans(hidden, &codeSpans);
    hidden = hideBackslashEscapes(hidden, &escapes);
    hidden = hideLinkSpans(hidden, &linkSpans);
    return parseEmphasisSpans(hidden, linkSpans, codeSpans, escapes);
}

QString SpanElementsParser::hideCodeSpans(const QString &text, StringReplaceTable *codeSpans)
{
    QString result;
    CodeSpanSplitter splitter(text);
    while (splitter.next()) {
        if (!splitter.isCode()) {
            result += splitter.current();
            continue;
        }
        // The running count makes the names differ within one table: the first span becomes
        // MDCODESPAN0, the second MDCODESPAN1.
        const QString placeholder =
            StringReplaceTable::placeholder(QStringLiteral("MDCODESPAN") + QString::number(codeSpans->count()));
        // The backticks are stored along with the code so that parseCodeSpans() recognises the
        // span again. One on each side is enough even for longer runs, because the code ends at
        // the first backtick after the opening run and so contains none.
        codeSpans->append(placeholder, Backtick + splitter.current() + Backtick);
        result += placeholder;
    }
    return result;
}

// One pass from the left pairs each backslash with the character after it,
// as the replacements in table order do: a doubled backslash is one escape.
QString SpanElementsParser::hideBackslashEscapes(const QString &text, StringReplaceTable *escapes)
{
    *escapes = escapeTables().table;
    QString result;
    result.reserve(text.size());
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // A backslash at the end of the text or before a character outside the table is copied as
        // it is.
        const int index = c == Backslash && i + 1 < size ? escapeTables().characters.indexOf(text.at(i + 1)) : -1;
        if (index < 0) {
            result += c;
            continue;
        }
        result += escapeTables().placeholders.at(index);
        // Skips the escaped character too. Of two backslashes and an asterisk, the backslashes
        // form one escape and the asterisk can still act as a delimiter.
        ++i;
    }
    return result;
}

QString SpanElementsParser::hideLinkSpans(const QString &text, StringReplaceTable *linkSpans)
{
    QString result;
    LinkSpanSplitter splitter(text);
    while (splitter.next()) {
        if (splitter.kind() == LinkSpanSplitter::KindPlainText) {
            result += splitter.current();
            continue;
        }
        // The whole span is stored unparsed, so underscores in an address such as x_y_z are not
        // taken for emphasis; parseLinkSpans() takes it apart later.
        const QString placeholder =
            StringReplaceTable::placeholder(QStringLiteral("MDLINKSPAN") + QString::number(linkSpans->count()));
        linkSpans->append(placeholder, splitter.current());
        result += placeholder;
    }
    return result;
}

MarkdownElementList SpanElementsParser::parseEmphasisSpans(const QString &text, const StringReplaceTable &linkSpans,
                                                           const StringReplaceTable &codeSpans,
                                                           const StringReplaceTable &escapes)
{
    MarkdownElementList result;
    EmphasisSpanSplitter splitter(text);
    while (splitter.next()) {
        if (splitter.isEmphasis()) {
            // The content is parsed again for nested emphasis. The same tables go along because
            // placeholders may stand at whatever depth, and the recursion ends because the content
            // is shorter than its span by two delimiters.
            result.append(std::make_unique<MarkdownEmphasisElement>(
                splitter.style(), parseEmphasisSpans(splitter.current(), linkSpans, codeSpans, escapes)));
        } else {
            // Code spans return before link spans do, so code inside a link text stays a
            // placeholder until the link itself is parsed.
            result.append(parseCodeSpans(codeSpans.apply(splitter.current()), linkSpans, codeSpans, escapes));
        }
    }
    return result;
}

MarkdownElementList SpanElementsParser::parseCodeSpans(const QString &text, const StringReplaceTable &linkSpans,
                                                       const StringReplaceTable &codeSpans,
                                                       const StringReplaceTable &escapes)
{
    MarkdownElementList result;
    CodeSpanSplitter splitter(text);
    while (splitter.next()) {
        QString piece = splitter.current();
        // Must follow the split: put back earlier, the backtick would be taken for the edge of a
        // code span.
        piece.replace(escapedBacktickPlaceholder(), QString(Backtick));
        // Escapes are not applied to code, as it was hidden before they were replaced; an asterisk
        // after a backslash keeps the backslash there.
        if (splitter.isCode())
            result.append(std::make_unique<MarkdownCodeElement>(linkSpans.apply(piece)));
        else
            result.append(parseLinkSpans(piece, linkSpans, codeSpans, escapes));
    }
    return result;
}

MarkdownElementList SpanElementsParser::parseLinkSpans(const QString &text, const StringReplaceTable &linkSpans,
                                                       const StringReplaceTable &codeSpans,
                                                       const StringReplaceTable &escapes)
{
    MarkdownElementList result;
    LinkSpanSplitter splitter(linkSpans.apply(text));
    while (splitter.next()) {
        // Escapes are put back only after the split, so an escaped opening bracket stays plain
        // text and does not start a link.
        const QString piece = escapes.apply(splitter.current());
        QString linkText;
        QString url;
        QString title;
        // In this switch continue means the piece is done, while break leads to the fallback below
        // the switch.
        switch (splitter.kind()) {
        case LinkSpanSplitter::KindInlineLink:
            if (parseInlineLink(piece, &linkText, &url, &title)) {
                // The link text keeps an escaped backtick hidden: its own
                // parse puts it back.
                result.append(std::make_unique<MarkdownInlineLinkElement>(parseSpans(codeSpans.apply(linkText)),
                                                                          restoredText(url, codeSpans),
                                                                          restoredText(title, codeSpans)));
                continue;
            }
            break;
        case LinkSpanSplitter::KindInlineImage:
            if (parseInlineImage(piece, &linkText, &url, &title)) {
                result.append(std::make_unique<MarkdownInlineImageElement>(
                    restoredText(linkText, codeSpans), restoredText(url, codeSpans), restoredText(title, codeSpans)));
                continue;
            }
            break;
        case LinkSpanSplitter::KindAutolink: {
            // Drops the first and last character, the angle brackets. An e-mail address gets
            // mailto: in the target, while the visible text stays the bare address.
            linkText = restoredText(piece.mid(1, piece.size() - 2).trimmed(), codeSpans);
            url = isEmailAddress(linkText) ? QStringLiteral("mailto:") + linkText : linkText;
            MarkdownElementList children;
            children.append(std::make_unique<MarkdownTextElement>(linkText));
            result.append(std::make_unique<MarkdownInlineLinkElement>(std::move(children), url, QString()));
            continue;
        }
        case LinkSpanSplitter::KindPlainText:
            result.append(std::make_unique<MarkdownTextElement>(piece));
            continue;
        }
        // Reached when a span was found as a link or image but could not be taken apart; its
        // source is kept as plain text so that nothing is lost.
        qCritical() << "Prase error";
        result.append(std::make_unique<MarkdownTextElement>(restoredText(piece, codeSpans)));
    }
    return result;
}

// Splits [text](url "title") into its parts. Each false return comes before the first assignment,
// so the outputs are untouched on failure.
bool SpanElementsParser::parseInlineLink(const QString &piece, QString *text, QString *url, QString *title)
{
    if (!piece.startsWith(QLatin1Char('[')))
        return false;
    QString rest = piece.mid(1);
    if (!rest.endsWith(QLatin1Char(')')))
        return false;
    rest.chop(1);
    rest = rest.trimmed();
    // For [a](u "t") rest is now a](u "t", so the text is a and what remains is u "t".
    const int close = rest.indexOf(QStringLiteral("]("));
    if (close < 0)
        return false;
    *text = rest.left(close);
    rest = rest.mid(close + 2).trimmed();
    // The first whitespace ends the address, and everything after it is the title.
    int space = -1;
    for (int i = 0; i < rest.size() && space < 0; ++i) {
        if (rest.at(i).isSpace())
            space = i;
    }
    if (space < 0) {
        *url = rest;
        title->clear();
        return true;
    }
    *url = rest.left(space);
    *title = rest.mid(space).trimmed();
    // Quotes are removed only as a pair of double quotes; other titles are taken whole. A title of
    // one lone quote passes both tests and becomes empty, since mid(1, -1) takes what follows it.
    if (title->startsWith(QLatin1Char('"')) && title->endsWith(QLatin1Char('"')))
        *title = title->mid(1, title->size() - 2);
    return true;
}

bool SpanElementsParser::parseInlineImage(const QString &piece, QString *text, QString *url, QString *title)
{
    if (!piece.startsWith(QLatin1Char('!')))
        return false;
    // After the exclamation mark an image has the syntax of a link, so the same code reads it.
    return parseInlineLink(piece.mid(1), text, url, title);
}

// Uses a new search from the start of the text; the result is empty when no delimiter has both an
// opening and a closing.
QString SpanElementsParser::firstEmphasisDelimiter(const QString &text)
{
    EmphasisSearch search(text);
    int start = -1;
    int length = -1;
    return search.firstDelimiter(0, &start, &length);
}

// Does for one given delimiter what firstDelimiter() does for all four, with the same length rule:
// *a* gives start 0 and length 1 - 0 + 1 + 1 = 3.
void SpanElementsParser::findDelimitedSpan(const QString &text, const QString &delimiter, int *start, int *length)
{
    *start = -1;
    *length = -1;
    // Lets the empty result of firstEmphasisDelimiter() be passed straight in; it counts as not
    // found.
    if (delimiter.isEmpty())
        return;
    const int opening = findEmphasisOpening(text, delimiter, 0);
    if (opening < 0)
        return;
    const int closing = findEmphasisClosing(text, delimiter, opening + delimiter.size());
    if (closing < 0)
        return;
    *start = opening;
    *length = closing - opening + delimiter.size() + 1;
}

} // namespace markdown_engine_impl
