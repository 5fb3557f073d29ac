/*
 * Turns a tree of markdown elements into HTML by recursion. toHtml() picks the output by element
 * type and calls childrenToHtml() for the content, which calls toHtml() again for each child;
 * lists, links and images have helpers of their own. The type() value decides which class an
 * element is cast to, so the two must agree. The escape flag is the one piece of state, and it has
 * to be set before the conversion starts.
 */
#include "markdown_core/impl/markdown_to_html_converter.h"

#include "markdown_core/impl/text_scanners.h"

#include <QtDebug>

namespace markdown_engine_impl {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Gives a leading space, the name and the value in double quotes, ready to follow a tag name or
// another attribute. Escaping covers the double quote, so a title that contains one does not end
// the attribute early.
QString attribute(const char *name, const QString &value)
{
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + escaped(value) + QLatin1Char('"');
}

// Covers the space and everything below it, and by category also the control characters U+007F to
// U+009F.
bool isDroppedAtEnds(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

// Folds A to Z alone, so a letter such as U+017F, which Unicode case folding turns into s, does
// not match. The second argument must already be in lower case.
bool equalsAsciiIgnoringCase(QStringView text, QLatin1String lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        const ushort lower = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        if (lower != ushort(lowerCase.at(i).unicode()))
            return false;
    }
    return true;
}

} // namespace

// The cleaned copy serves only to read the scheme; an accepted address is returned as it was
// passed in. An empty address counts as relative and comes back empty.
QString MarkdownToHtmlConverter::linkTarget(const QString &url)
{
    QString cleaned = url;
    cleaned.remove(QLatin1Char('\t'));
    cleaned.remove(QLatin1Char('\r'));
    cleaned.remove(QLatin1Char('\n'));
    int start = 0;
    int end = cleaned.size();
    while (start < end && isDroppedAtEnds(cleaned.at(start)))
        ++start;
    while (end > start && isDroppedAtEnds(cleaned.at(end - 1)))
        --end;
    // The view points into cleaned, which must stay alive and unchanged while address and scheme
    // are in use.
    const QStringView address = QStringView(cleaned).mid(start, end - start);
    for (int i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return url;
        if (c == QLatin1Char(':')) {
            const QStringView scheme = address.left(i);
            if (equalsAsciiIgnoringCase(scheme, QLatin1String("http"))
                || equalsAsciiIgnoringCase(scheme, QLatin1String("https"))
                || equalsAsciiIgnoringCase(scheme, QLatin1String("mailto")))
                return url;
            return QStringLiteral("#");
        }
    }
    return url;
}

QString MarkdownToHtmlConverter::toHtml(const MarkdownElement &element) const
{
    switch (element.type()) {
    case MarkdownElement::TypeDocument:
        return childrenToHtml(element.children());
    case MarkdownElement::TypeText: {
        const QString &text = static_cast<const MarkdownTextElement &>(element).text();
        return m_escapeText ? escaped(text) : text;
    }
    case MarkdownElement::TypeParagraph:
        return QStringLiteral("<p>") + childrenToHtml(element.children()) + QStringLiteral("</p>");
    case MarkdownElement::TypeHeader: {
        const QString level = QString::number(static_cast<const MarkdownHeaderElement &>(element).headerLevel());
        return QStringLiteral("<h") + level + QLatin1Char('>') + childrenToHtml(element.children())
               + QStringLiteral("</h") + level + QLatin1Char('>');
    }
    case MarkdownElement::TypeBlockquote:
        return QStringLiteral("<blockquote>") + childrenToHtml(element.children()) + QStringLiteral("</blockquote>");
    case MarkdownElement::TypeList:
        return listToHtml(static_cast<const MarkdownListElement &>(element));
    case MarkdownElement::TypeCodeBlock:
        return QStringLiteral("<pre>") + escaped(static_cast<const MarkdownCodeBlockElement &>(element).code())
               + QStringLiteral("</pre>");
    case MarkdownElement::TypeHorizontalRule:
        return QStringLiteral("<hr/>");
    case MarkdownElement::TypeInlineLink:
        return linkToHtml(static_cast<const MarkdownInlineLinkElement &>(element));
    case MarkdownElement::TypeEmphasis: {
        const int style = static_cast<const MarkdownEmphasisElement &>(element).emphasisStyle();
        const QString children = childrenToHtml(element.children());
        // Single delimiters leave the switch for the em element below. An unknown style is logged
        // and takes the same way, so its content is kept.
        switch (style) {
        case MarkdownEmphasisElement::EmphasisStyleAsterisk:
        case MarkdownEmphasisElement::EmphasisStyleUnderscore:
            break;
        case MarkdownEmphasisElement::EmphasisStyleDoubleAsterisk:
        case MarkdownEmphasisElement::EmphasisStyleDoubleUnderscore:
            return QStringLiteral("<strong>") + children + QStringLiteral("</strong>");
        default:
            qCritical() << "Unexpected MarkdownEmphasisElement::EmphasisStyle:" << style;
            break;
        }
        return QStringLiteral("<em>") + children + QStringLiteral("</em>");
    }
    case MarkdownElement::TypeCode:
        return QStringLiteral("<code>") + escaped(static_cast<const MarkdownCodeElement &>(element).text())
               + QStringLiteral("</code>");
    case MarkdownElement::TypeInlineImage:
        return imageToHtml(static_cast<const MarkdownInlineImageElement &>(element));
    default:
        break;
    }
    // An element of a type not handled above puts this message into the HTML in place of its
    // content.
    const QString unexpected =
        QStringLiteral("Unexpected MarkdownElement::Type: ") + QString::number(static_cast<int>(element.type()));
    qCritical().noquote() << unexpected;
    return unexpected;
}

// Joins the children in order with nothing between them; the list must hold no null pointers.
QString MarkdownToHtmlConverter::childrenToHtml(const MarkdownElementList &elements) const
{
    QString result;
    for (const MarkdownElement *element : elements)
        result += toHtml(*element);
    return result;
}

QString MarkdownToHtmlConverter::listToHtml(const MarkdownListElement &list) const
{
    const bool ordered = list.listStyle() == MarkdownListElement::ListStyleOrdered;
    QString result = ordered ? QStringLiteral("<ol>") : QStringLiteral("<ul>");
    for (const MarkdownElement *item : list.children()) {
        QString inner = childrenToHtml(item->children());
        QString number;
        int digits = 0;
        // The number is looked for in the finished HTML of the item. With 3. foo, number becomes 3
        // and inner becomes foo, the part after the first space; were there no space, indexOf
        // would give -1 and inner would stay whole.
        if (ordered && orderedMarkerLength(inner, &digits) >= 0) {
            number = inner.left(digits);
            inner = inner.mid(inner.indexOf(QLatin1Char(' ')) + 1);
        }
        // The value attribute keeps the number from the source; without it the browser counts on
        // by itself.
        if (number.isEmpty())
            result += QStringLiteral("<li>");
        else
            result += QStringLiteral("<li value=\"") + number + QStringLiteral("\">");
        result += inner + QStringLiteral("</li>");
    }
    result += ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>");
    return result;
}

QString MarkdownToHtmlConverter::linkToHtml(const MarkdownInlineLinkElement &link) const
{
    QString result = QStringLiteral("<a") + attribute("href", linkTarget(link.url()));
    if (!link.title().isEmpty())
        result += attribute("title", link.title());
    // A link whose content is empty or blank shows its address instead, so that there is something
    // to click. That text is escaped whatever m_escapeText says.
    QString content = childrenToHtml(link.children()).trimmed();
    if (content.isEmpty())
        content = escaped(link.url());
    return result + QLatin1Char('>') + content + QStringLiteral("</a>");
}

QString MarkdownToHtmlConverter::imageToHtml(const MarkdownInlineImageElement &image) const
{
    return QStringLiteral("<img") + attribute("src", linkTarget(image.src())) + attribute("title", image.title())
           + attribute("alt", image.alt()) + QStringLiteral("/>");
}

} // namespace markdown_engine_impl
