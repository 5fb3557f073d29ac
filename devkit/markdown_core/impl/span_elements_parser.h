#pragma once

#include "markdown_core/impl/string_replace_table.h"
#include "markdown_core/impl/text_scanners.h"
#include "markdown_core/markdown_element.h"

#include <QString>

namespace markdown_engine_impl {

// Cuts a text into code spans and plain pieces.
class CodeSpanSplitter {
public:
    explicit CodeSpanSplitter(const QString &text);
    bool next();
    const QString &current() const { return m_current; }
    bool isCode() const { return m_isCode; }

private:
    QString m_current;
    bool m_isCode = false;
    QString m_text;
    int m_position = 0;
};

// Cuts a text into inline links, inline images, autolinks and plain pieces.
class LinkSpanSplitter {
public:
    enum Kind : qint32 {
        KindPlainText = 0,
        KindInlineLink = 1,
        KindInlineImage = 2,
        KindAutolink = 3,
    };

    explicit LinkSpanSplitter(const QString &text);
    bool next();
    Kind kind() const { return m_kind; }
    const QString &current() const { return m_current; }

private:
    QString m_text;
    int m_position = 0;
    Kind m_kind = KindPlainText;
    QString m_current;
    BracketLinkFinder m_linkFinder {false};
    BracketLinkFinder m_imageFinder {true};
    AutolinkFinder m_autolinkFinder;
};

// The emphasis delimiter that opens first in a text and where its span lies,
// for searches from positions that never go back.
class EmphasisSearch {
public:
    explicit EmphasisSearch(const QString &text)
        : m_text(text)
    {
    }
    // The delimiter of the first span at or after `from`, or an empty text;
    // *start and *length give its span.
    QString firstDelimiter(int from, int *start, int *length);

private:
    struct DelimiterSearch {
        ForwardSearch opening;
        ForwardSearch closing;
    };

    const QString &m_text;
    DelimiterSearch m_searches[4];
};

// Cuts a text into emphasis contents and plain pieces.
class EmphasisSpanSplitter {
public:
    explicit EmphasisSpanSplitter(const QString &text);
    EmphasisSpanSplitter(const EmphasisSpanSplitter &) = delete;
    EmphasisSpanSplitter &operator=(const EmphasisSpanSplitter &) = delete;
    bool next();
    const QString &current() const { return m_current; }
    bool isEmphasis() const { return m_isEmphasis; }
    MarkdownEmphasisElement::EmphasisStyle style() const { return m_style; }

private:
    QString m_text;
    int m_position = 0;
    QString m_delimiter;
    bool m_isEmphasis = false;
    MarkdownEmphasisElement::EmphasisStyle m_style = MarkdownEmphasisElement::EmphasisStyleAsterisk;
    QString m_current;
    EmphasisSearch m_search {m_text};
};

// The span elements of the text of one block. Code spans, backslash escapes
// and links are hidden behind placeholders while emphasis is searched, and
// put back at fixed later steps.
class SpanElementsParser {
public:
    static MarkdownElementList parseSpans(const QString &text);

    static QString hideCodeSpans(const QString &text, StringReplaceTable *codeSpans);
    static QString hideBackslashEscapes(const QString &text, StringReplaceTable *escapes);
    static QString hideLinkSpans(const QString &text, StringReplaceTable *linkSpans);

    static MarkdownElementList parseEmphasisSpans(const QString &text, const StringReplaceTable &linkSpans,
                                                  const StringReplaceTable &codeSpans,
                                                  const StringReplaceTable &escapes);
    static MarkdownElementList parseCodeSpans(const QString &text, const StringReplaceTable &linkSpans,
                                              const StringReplaceTable &codeSpans, const StringReplaceTable &escapes);
    static MarkdownElementList parseLinkSpans(const QString &text, const StringReplaceTable &linkSpans,
                                              const StringReplaceTable &codeSpans, const StringReplaceTable &escapes);

    static bool parseInlineLink(const QString &piece, QString *text, QString *url, QString *title);
    static bool parseInlineImage(const QString &piece, QString *text, QString *url, QString *title);

    static QString firstEmphasisDelimiter(const QString &text);
    static void findDelimitedSpan(const QString &text, const QString &delimiter, int *start, int *length);
};

} // namespace markdown_engine_impl
