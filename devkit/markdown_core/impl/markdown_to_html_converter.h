#pragma once

#include "markdown_core/markdown_element.h"

#include <QString>

namespace markdown_engine_impl {

// Writes a markdown tree as one HTML fragment, without line breaks or style
// of its own. Code, addresses, titles and image texts are always escaped;
// the text of text elements only when m_escapeText is set.
class MarkdownToHtmlConverter {
public:
    void setEscapeText(bool escapeText) { m_escapeText = escapeText; }
    bool escapeText() const { return m_escapeText; }

    QString toHtml(const MarkdownElement &element) const;
    QString childrenToHtml(const MarkdownElementList &elements) const;

    // The address as href and src take it: the address itself when it is
    // relative or of http, https or mailto, else "#". Browsers drop control
    // characters and spaces at the ends and tab, CR and LF anywhere, so the
    // scheme is read as they will read it.
    static QString linkTarget(const QString &url);

private:
    QString listToHtml(const MarkdownListElement &list) const;
    QString linkToHtml(const MarkdownInlineLinkElement &link) const;
    QString imageToHtml(const MarkdownInlineImageElement &image) const;

    bool m_escapeText = false;
};

} // namespace markdown_engine_impl
