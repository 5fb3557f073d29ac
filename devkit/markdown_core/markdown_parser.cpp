/*
 * Turns markdown text into a tree of block elements by passing runs of lines through ever finer
 * splitters. parse() first normalizes the lines, and the later stages rely on it: a blank line is
 * an empty string and no tab is left. Lists are cut out first, then code, then quotes, and the
 * rest is read line by line into headers, rules and paragraphs. A quote sends its inner lines back
 * to the first stage with quoteDepth raised by one. Headers, paragraphs and list items hand their
 * text to SpanElementsParser.
 */
#include "markdown_core/markdown_parser.h"

#include "markdown_core/impl/block_splitters.h"
#include "markdown_core/impl/span_elements_parser.h"
#include "markdown_core/impl/string_replace_table.h"
#include "markdown_core/impl/text_scanners.h"

using namespace markdown_engine_impl;

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString withoutTrailingSpace(const QString &line)
{
    int end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

// Pads each tab to the next column that is a multiple of four, counted on the expanded text: a tab
// after "a" gives three spaces, one at column 4 gives four.
QString withTabsExpanded(const QString &line)
{
    if (!line.contains(QLatin1Char('\t')))
        return line;
    QString result;
    result.reserve(line.size() + 16);
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            result += QString(4 - result.size() % 4, QLatin1Char(' '));
        else
            result += c;
    }
    return result;
}

// An empty text gives false, so a blank line is neither an underline nor a rule.
bool consistsOf(const QString &text, QChar c)
{
    if (text.isEmpty())
        return false;
    for (const QChar each : text) {
        if (each != c)
            return false;
    }
    return true;
}

} // namespace

MarkdownDocument MarkdownParser::parse(const QString &text)
{
    // U+FFFF marks the span parser's placeholders and is nothing a writer
    // means to show: removed, no typed text can pass for a placeholder.
    QString cleaned = text;
    cleaned.remove(StringReplaceTable::PlaceholderMark);
    QStringList lines = splitLines(cleaned);
    for (QString &line : lines)
        line = withTabsExpanded(withoutTrailingSpace(line));
    removeEmptyEnds(&lines);
    return MarkdownDocument(parseBlocks(lines));
}

MarkdownElementList MarkdownParser::parseBlocks(const QStringList &lines, int quoteDepth)
{
    MarkdownElementList result;
    ListBlockSplitter splitter(lines);
    while (splitter.next()) {
        if (splitter.listStyle() < 0) {
            result.append(parseCodeBlocks(splitter.current(), quoteDepth));
            continue;
        }
        MarkdownElementList items;
        for (const QString &entry : splitter.current())
            items.append(createListItem(entry, splitter.isLoose()));
        result.append(std::make_unique<MarkdownListElement>(
            static_cast<MarkdownListElement::ListStyle>(splitter.listStyle()), std::move(items)));
    }
    return result;
}

MarkdownElementList MarkdownParser::parseCodeBlocks(const QStringList &lines, int quoteDepth)
{
    MarkdownElementList result;
    CodeBlockSplitter splitter(lines);
    while (splitter.next()) {
        if (splitter.isCode())
            result.append(std::make_unique<MarkdownCodeBlockElement>(splitter.current().join(CrLf)));
        else
            result.append(parseBlockquotes(splitter.current(), quoteDepth));
    }
    return result;
}

MarkdownElementList MarkdownParser::parseBlockquotes(const QStringList &lines, int quoteDepth)
{
    // At the bound the lines skip the quote splitter, and parseLeafBlocks never calls back into
    // parseBlocks, so the recursion ends. With 33 markers, 32 become quotes and the last ">"
    // begins a paragraph.
    if (quoteDepth >= MaxBlockquoteDepth)
        return parseLeafBlocks(lines);
    MarkdownElementList result;
    BlockquoteSplitter splitter(lines);
    while (splitter.next()) {
        if (splitter.isQuote())
            result.append(std::make_unique<MarkdownBlockquoteElement>(parseBlocks(splitter.current(), quoteDepth + 1)));
        else
            result.append(parseLeafBlocks(splitter.current()));
    }
    return result;
}

// pending gathers the lines not yet placed in an element. Lines that no header or rule takes
// become a paragraph at the next break.
MarkdownElementList MarkdownParser::parseLeafBlocks(const QStringList &lines)
{
    MarkdownElementList result;
    QStringList pending;
    for (const QString &line : lines) {
        pending.append(line);
        std::unique_ptr<MarkdownElement> element = parseAtxHeader(&pending);
        if (!element)
            element = parseSetextHeader(&pending);
        // The rule comes after the setext header: for "a" followed by "---" the dashes make a
        // header of level 2, where the rule would otherwise claim them.
        if (!element)
            element = parseHorizontalRule(&pending);
        // The element has already taken its own lines from pending, so those left stand before it
        // and must be flushed first. For "a", "b", "===" the header takes b, and a becomes the
        // paragraph ahead of it.
        if (element) {
            flushParagraph(&pending, &result);
            result.append(std::move(element));
        } else if (line.isEmpty()) {
            flushParagraph(&pending, &result);
        }
    }
    flushParagraph(&pending, &result);
    return result;
}

// The line is trimmed before the tests, so a small indentation is allowed, and a bullet with
// nothing after it is no marker because its space is gone. "---" fails too: a bullet needs a space
// right behind it.
int MarkdownParser::listMarkerStyle(const QString &line)
{
    if (startsWithFourSpaces(line))
        return -1;
    const QString trimmed = line.trimmed();
    if (orderedMarkerLength(trimmed) >= 0)
        return MarkdownListElement::ListStyleOrdered;
    if (trimmed.startsWith(QLatin1String("* ")))
        return MarkdownListElement::ListStyleAsterisk;
    if (trimmed.startsWith(QLatin1String("+ ")))
        return MarkdownListElement::ListStylePlus;
    if (trimmed.startsWith(QLatin1String("- ")))
        return MarkdownListElement::ListStyleHyphen;
    return -1;
}

QString MarkdownParser::removeListMarker(const QString &line)
{
    if (startsWithFourSpaces(line))
        return line;
    const QString trimmed = line.trimmed();
    const int space = trimmed.indexOf(QLatin1Char(' '));
    if (startsWithBulletMarker(trimmed) && space >= 0)
        return trimmed.mid(space + 1).trimmed();
    return line;
}

// Items hold spans or paragraphs; list markers inside an entry are not parsed again. In a loose
// item each blank line starts a paragraph, and SkipEmptyParts keeps longer gaps from adding empty
// ones.
std::unique_ptr<MarkdownElement> MarkdownParser::createListItem(const QString &entry, bool loose)
{
    if (!loose)
        return std::make_unique<MarkdownListItemElement>(SpanElementsParser::parseSpans(entry));
    MarkdownElementList paragraphs;
    const QStringList parts = entry.split(QStringLiteral("\r\n\r\n"), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        paragraphs.append(std::make_unique<MarkdownParagraphElement>(SpanElementsParser::parseSpans(part)));
    return std::make_unique<MarkdownListItemElement>(std::move(paragraphs));
}

// For "## Head ##" level is 2, the closing marks are cut off and "Head" remains. No space is
// needed after the marks and level has no upper limit; a leading space leaves level at 0 and thus
// gives no header.
std::unique_ptr<MarkdownElement> MarkdownParser::parseAtxHeader(QStringList *pendingLines)
{
    if (pendingLines->isEmpty())
        return nullptr;
    const QString &line = pendingLines->last();
    int level = 0;
    while (level < line.size() && line.at(level) == QLatin1Char('#'))
        ++level;
    if (level == 0)
        return nullptr;
    int end = line.size();
    while (end > level && line.at(end - 1) == QLatin1Char('#'))
        --end;
    const QString headerText = line.mid(level, end - level).trimmed();
    if (headerText.isEmpty())
        return nullptr;
    pendingLines->removeLast();
    return std::make_unique<MarkdownHeaderElement>(level, MarkdownHeaderElement::HeaderStyleAtx,
                                                   SpanElementsParser::parseSpans(headerText));
}

std::unique_ptr<MarkdownElement> MarkdownParser::parseSetextHeader(QStringList *pendingLines)
{
    const int count = pendingLines->size();
    if (count < 2 || pendingLines->at(count - 2).isEmpty())
        return nullptr;
    const QString &underline = pendingLines->last();
    int level = 0;
    if (consistsOf(underline, QLatin1Char('=')))
        level = 1;
    else if (consistsOf(underline, QLatin1Char('-')))
        level = 2;
    else
        return nullptr;
    const QString headerText = pendingLines->at(count - 2);
    pendingLines->removeLast();
    pendingLines->removeLast();
    return std::make_unique<MarkdownHeaderElement>(level, MarkdownHeaderElement::HeaderStyleSetext,
                                                   SpanElementsParser::parseSpans(headerText));
}

// Spaces between the marks are ignored, so "_ _ _" is a rule; two marks are too few.
std::unique_ptr<MarkdownElement> MarkdownParser::parseHorizontalRule(QStringList *pendingLines)
{
    if (pendingLines->isEmpty() || startsWithFourSpaces(pendingLines->last()))
        return nullptr;
    QString rest = pendingLines->last();
    rest.remove(QLatin1Char(' '));
    if (rest.size() < 3)
        return nullptr;
    MarkdownHorizontalRuleElement::HorizontalRuleStyle style;
    if (consistsOf(rest, QLatin1Char('-')))
        style = MarkdownHorizontalRuleElement::HorizontalRuleStyleHyphens;
    else if (consistsOf(rest, QLatin1Char('*')))
        style = MarkdownHorizontalRuleElement::HorizontalRuleStyleAsterisks;
    else if (consistsOf(rest, QLatin1Char('_')))
        style = MarkdownHorizontalRuleElement::HorizontalRuleStyleUnderscores;
    else
        return nullptr;
    pendingLines->removeLast();
    return std::make_unique<MarkdownHorizontalRuleElement>(style);
}

// The trim drops blank lines at the ends and the first line's indentation, but leaves that of
// later lines. If nothing remains, no paragraph is made; the pending lines are cleared either way.
void MarkdownParser::flushParagraph(QStringList *pendingLines, MarkdownElementList *result)
{
    QString text;
    for (const QString &line : qAsConst(*pendingLines))
        text += line + CrLf;
    pendingLines->clear();
    text = text.trimmed();
    if (!text.isEmpty())
        result->append(std::make_unique<MarkdownParagraphElement>(SpanElementsParser::parseSpans(text)));
}
