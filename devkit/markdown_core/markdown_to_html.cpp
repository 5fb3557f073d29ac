/*
 * Parses the text into a document tree, then has a converter made afresh for this call render it
 * as HTML.
 */
#include "markdown_core/markdown_to_html.h"

#include "markdown_core/impl/markdown_to_html_converter.h"
#include "markdown_core/markdown_parser.h"

QString markdownToHtml(const QString &text, qint32 mode)
{
    const MarkdownDocument document = MarkdownParser::parse(text);
    markdown_engine_impl::MarkdownToHtmlConverter converter;
    converter.setEscapeText(mode == 1);
    return converter.toHtml(document);
}
