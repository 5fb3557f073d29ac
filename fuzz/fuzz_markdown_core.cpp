// Peer text through the markdown engine in both modes. Aborts when a link or
// image address other than an allowed one or "#" is written, when a
// placeholder mark survives, or when escaped output opens a tag that the
// converter does not write.
#include "markdown_core/impl/markdown_to_html_converter.h"
#include "markdown_core/markdown_parser.h"
#include "markdown_core/markdown_to_html.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString unescaped(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

// What a browser would take as the scheme: relative, or http, https, mailto.
bool isAllowedTarget(const QString &escapedValue)
{
    if (escapedValue == QLatin1String("#"))
        return true;
    QString value = unescaped(escapedValue);
    value.remove(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
    value.remove(QRegularExpression(QStringLiteral("^[\\x{0}-\\x{20}\\p{Cc}]+|[\\x{0}-\\x{20}\\p{Cc}]+$")));
    static const QRegularExpression allowed(QStringLiteral("^(?:[^:/?#]*(?:[/?#]|$)|(?i:https?|mailto):)"));
    return allowed.match(value).hasMatch();
}

// Every href and src value in html.
void checkTargets(const QString &html)
{
    static const QRegularExpression attribute(QStringLiteral("<(?:a href|img src)=\"([^\"]*)\""));
    auto matches = attribute.globalMatch(html);
    while (matches.hasNext())
        check(isAllowedTarget(matches.next().captured(1)));
}

// In escaped output every "<" opens one of the converter's own tags.
void checkTags(const QString &html)
{
    static const QStringList tags = {
        "<p>",       "</p>",   "<blockquote>", "</blockquote>", "<ol>",   "</ol>", "<ul>",        "</ul>",
        "<li>",      "</li>",  "<li value=\"", "<pre>",         "</pre>", "<em>",  "</em>",       "<strong>",
        "</strong>", "<code>", "</code>",      "<a href=\"",    "</a>",   "<hr/>", "<img src=\"",
    };
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        const QStringView rest = QStringView(html).mid(at);
        bool known = false;
        for (const QString &tag : tags)
            known = known || rest.startsWith(tag);
        if (!known) {
            // "<h", the level, ">" or "</h", the level, ">".
            int i = rest.startsWith(QLatin1String("</h")) ? 3 : rest.startsWith(QLatin1String("<h")) ? 2 : 0;
            const int digitsStart = i;
            while (i > 0 && i < rest.size() && rest.at(i).isDigit())
                ++i;
            known = i > digitsStart && i < rest.size() && rest.at(i) == QLatin1Char('>');
        }
        check(known);
    }
}

// Raw text passes through in mode 0, so there each link and image is
// written alone and only its own leading tag is read.
void checkTreeTargets(const MarkdownElement &element, const markdown_engine_impl::MarkdownToHtmlConverter &converter)
{
    if (element.type() == MarkdownElement::TypeInlineLink || element.type() == MarkdownElement::TypeInlineImage) {
        const QString html = converter.toHtml(element);
        const int start = html.indexOf(QLatin1Char('"')) + 1;
        check(start > 0);
        check(isAllowedTarget(html.mid(start, html.indexOf(QLatin1Char('"'), start) - start)));
    }
    for (const MarkdownElement *child : element.children())
        checkTreeTargets(*child, converter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString raw = markdownToHtml(text, 0);
    const QString escaped = markdownToHtml(text, 1);
    check(!raw.contains(QChar(0xFFFF)) && !escaped.contains(QChar(0xFFFF)));
    checkTags(escaped);
    checkTargets(escaped);
    const MarkdownDocument document = MarkdownParser::parse(text);
    markdown_engine_impl::MarkdownToHtmlConverter converter;
    checkTreeTargets(document, converter);
    return 0;
}
