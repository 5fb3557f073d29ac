#pragma once

#include "markdown_core/markdown_element.h"

#include <QStringList>

#include <memory>

// Markdown text to a tree of block elements, whose texts the span parser
// turns into span elements. Keeps no state; never fails.
class MarkdownParser {
public:
    // Quotes nested deeper than this are not split further: their lines stay
    // text, ">" markers and all, so hostile input cannot exhaust the stack.
    static constexpr int MaxBlockquoteDepth = 32;

    static MarkdownDocument parse(const QString &text);

    // The stages, in their order of precedence: lists, indented code blocks,
    // block quotes (which start again from lists), then headers, rules and
    // paragraphs. quoteDepth counts the quotes around the lines.
    static MarkdownElementList parseBlocks(const QStringList &lines, int quoteDepth = 0);
    static MarkdownElementList parseCodeBlocks(const QStringList &lines, int quoteDepth = 0);
    static MarkdownElementList parseBlockquotes(const QStringList &lines, int quoteDepth = 0);
    static MarkdownElementList parseLeafBlocks(const QStringList &lines);

    // A MarkdownListElement::ListStyle, or -1 for a line without a marker.
    static int listMarkerStyle(const QString &line);
    static QString removeListMarker(const QString &line);
    static std::unique_ptr<MarkdownElement> createListItem(const QString &entry, bool loose);

    // Each looks at the pending lines; on success it removes its own lines
    // from them and gives the element, otherwise nothing.
    static std::unique_ptr<MarkdownElement> parseAtxHeader(QStringList *pendingLines);
    static std::unique_ptr<MarkdownElement> parseSetextHeader(QStringList *pendingLines);
    static std::unique_ptr<MarkdownElement> parseHorizontalRule(QStringList *pendingLines);
    // Turns the pending lines into a paragraph at the end of result.
    static void flushParagraph(QStringList *pendingLines, MarkdownElementList *result);
};
