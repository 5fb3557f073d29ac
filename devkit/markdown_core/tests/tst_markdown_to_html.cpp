/*
 * Checks the way from text to HTML as a whole, through tables of input, mode and expected output.
 * The table tests declare their columns with addColumns, add rows with addRow, once per mode, and
 * let checkRow compare what markdownToHtml gives. The rows also record which construct wins over
 * which, so a change in one parsing stage tends to show up here. Two tests have columns of their
 * own: one hands addresses straight to the converter, the other measures the size of the output.
 */
#include "markdown_core/impl/markdown_to_html_converter.h"
#include "markdown_core/markdown_to_html.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

// Numbers the rows across all data functions of the run, so names stay distinct even where two
// inputs share their first 40 characters.
int rowNumber = 0;

// One row per mode listed: the same input gives the same output in each.
void addRow(const QString &input, const QString &output, const QVector<int> &modes = {0})
{
    for (const int mode : modes) {
        QString name = input.left(40);
        name.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        // The name goes in as an argument, not as the format, so a % in the input is printed as it
        // is. The values must follow the column order of addColumns.
        QTest::addRow("%d mode %d: %s", ++rowNumber, mode, qPrintable(name)) << input << mode << output;
    }
}

void addColumns()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("output");
}

const QVector<int> BothModes = {0, 1};

// Puts the running index, from 0, where the pattern has %n: "[l%n]" three times gives "[l0] [l1]
// [l2]". The pattern is copied first because replace changes its string in place.
QString repeated(const QString &pattern, int count, const QString &separator = QStringLiteral(" "))
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QString(pattern).replace(QLatin1String("%n"), QString::number(i)));
    return parts.join(separator);
}

} // namespace

class MarkdownToHtmlTest : public QObject {
    Q_OBJECT

private slots:

    // Every worked example of the parsers and the converter, in one table.
    void rendersEdgeCases_data()
    {
        addColumns();
        addBlockRows();
        addSpanRows();
    }
    void rendersEdgeCases() { checkRow(); }

    // Only relative, http, https and mailto addresses reach href and src;
    // the text of an empty link still shows what was written.
    void checksAddresses_data()
    {
        addColumns();

        // Schemes outside the permitted ones, also in mixed case and with control characters in
        // front or inside. In "javascript:/x" the colon comes before the slash, so the part before
        // it still counts as a scheme. A hex escape takes in every hex digit that follows, so the
        // letter right behind one must not be a to f.
        const QStringList unsafe = {
            QStringLiteral("javascript:alert"),
            QStringLiteral("JavaScript:alert"),
            QStringLiteral("data:text/html;base64,PHNjcmlwdD4="),
            QStringLiteral("vbscript:msgbox"),
            QStringLiteral("file:///etc/passwd"),
            QStringLiteral("\x01javascript:alert"),
            QStringLiteral("\x1f\x7fjavascript:alert"),
            QStringLiteral("jav\x01script:x"),
            QStringLiteral("javascript:/x"),
        };
        for (const QString &url : unsafe) {
            addRow(QStringLiteral("[x](%1)").arg(url), QStringLiteral("<p><a href=\"#\">x</a></p>"), BothModes);
            addRow(QStringLiteral("![x](%1)").arg(url), QStringLiteral("<p><img src=\"#\" title=\"\" alt=\"x\"/></p>"),
                   BothModes);
            // An autolink has no text of its own: the refused address still shows as text, escaped
            // in both modes, while href gets "#".
            addRow(QStringLiteral("<%1>").arg(url),
                   QStringLiteral("<p><a href=\"#\">%1</a></p>").arg(url.toHtmlEscaped()), BothModes);
        }
        // Empty link text falls back to the address as typed, not to the "#" that replaces it in
        // href.
        addRow(QStringLiteral("[](javascript:alert)"), QStringLiteral("<p><a href=\"#\">javascript:alert</a></p>"),
               BothModes);

        // Besides the permitted schemes, in either case, these are addresses without one: in
        // "/root:x" and "a?x=y:z" the colon comes after a slash or question mark and so ends no
        // scheme.
        const QStringList safe = {
            QStringLiteral("http://example.com/a?b=c"),
            QStringLiteral("https://example.com"),
            QStringLiteral("HTTPS://EXAMPLE.COM"),
            QStringLiteral("mailto:a@example.com"),
            QStringLiteral("page"),
            QStringLiteral("dir/page.html"),
            QStringLiteral("/root:x"),
            QStringLiteral("?q"),
            QStringLiteral("#frag"),
            QStringLiteral("a?x=y:z"),
        };
        for (const QString &url : safe) {
            const QString escaped = url.toHtmlEscaped();
            addRow(QStringLiteral("[x](%1)").arg(url), QStringLiteral("<p><a href=\"%1\">x</a></p>").arg(escaped),
                   BothModes);
            addRow(QStringLiteral("![x](%1)").arg(url),
                   QStringLiteral("<p><img src=\"%1\" title=\"\" alt=\"x\"/></p>").arg(escaped), BothModes);
            addRow(QStringLiteral("<%1>").arg(url), QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(escaped),
                   BothModes);
        }
        // An address with @ and no scheme gains mailto: in href; the visible text stays as typed.
        addRow(QStringLiteral("<a@example.com>"),
               QStringLiteral("<p><a href=\"mailto:a@example.com\">a@example.com</a></p>"), BothModes);
    }
    void checksAddresses() { checkRow(); }

    // Tabs, CR and LF cannot reach an address through the parser, so the
    // converter is given them directly.
    void checksAddressesWithInnerBreaks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("target");
        // Browsers drop tabs and line breaks inside an address, so "java\tscript:x" would run as a
        // script if it were let through.
        QTest::newRow("inner tab") << QStringLiteral("java\tscript:x") << QStringLiteral("#");
        QTest::newRow("inner CR LF") << QStringLiteral("java\r\nscript:x") << QStringLiteral("#");
        QTest::newRow("leading space") << QStringLiteral("  javascript:x") << QStringLiteral("#");
        // Read without its tab this is http, which is permitted, and the address is passed on
        // unchanged, tab included.
        QTest::newRow("broken http") << QStringLiteral("ht\ttp://a") << QStringLiteral("ht\ttp://a");
        QTest::newRow("space before colon") << QStringLiteral("java script:x") << QStringLiteral("#");
        QTest::newRow("relative") << QStringLiteral("a b") << QStringLiteral("a b");
    }
    void checksAddressesWithInnerBreaks()
    {
        QFETCH(QString, url);
        QFETCH(QString, target);
        // First the bare decision, then the same address inside a link and an image, where it is
        // also escaped for the attribute.
        QCOMPARE(markdown_engine_impl::MarkdownToHtmlConverter::linkTarget(url), target);
        MarkdownElementList children;
        children.append(MarkdownTextElement(QStringLiteral("x")));
        const MarkdownInlineLinkElement link(children, url, QString());
        const MarkdownInlineImageElement image(QStringLiteral("x"), url, QString());
        markdown_engine_impl::MarkdownToHtmlConverter converter;
        QCOMPARE(converter.toHtml(link), QStringLiteral("<a href=\"%1\">x</a>").arg(target.toHtmlEscaped()));
        QCOMPARE(converter.toHtml(image),
                 QStringLiteral("<img src=\"%1\" title=\"\" alt=\"x\"/>").arg(target.toHtmlEscaped()));
    }

    // Typed placeholder words stay text beside the real spans they name.
    void keepsTypedPlaceholderWords_data()
    {
        addColumns();

        addRow(QStringLiteral("MDCODESPAN0 `a`"), QStringLiteral("<p>MDCODESPAN0 <code>a</code></p>"), BothModes);
        addRow(QStringLiteral("MDLINKSPAN0 [a](b)"), QStringLiteral("<p>MDLINKSPAN0 <a href=\"b\">a</a></p>"),
               BothModes);
        addRow(QStringLiteral("MDBACKSLASHESCAPEASTERISK \\*"), QStringLiteral("<p>MDBACKSLASHESCAPEASTERISK *</p>"),
               BothModes);
        addRow(QStringLiteral("MDBACKSLASHESCAPEBACKTICK \\`"), QStringLiteral("<p>MDBACKSLASHESCAPEBACKTICK `</p>"));
        addRow(QStringLiteral("`MDCODESPAN1 MDCODESPAN1` `x`"),
               QStringLiteral("<p><code>MDCODESPAN1 MDCODESPAN1</code> <code>x</code></p>"));
        addRow(QStringLiteral("[MDLINKSPAN0](MDCODESPAN0) `c`"),
               QStringLiteral("<p><a href=\"MDCODESPAN0\">MDLINKSPAN0</a> <code>c</code></p>"));
        // parse removes U+FFFF before anything else, so a word typed with the marks around it
        // loses them and is left as plain text.
        addRow(QString(QChar(0xFFFF)) + QStringLiteral("MDCODESPAN0") + QChar(0xFFFF) + QStringLiteral(" `b`"),
               QStringLiteral("<p>MDCODESPAN0 <code>b</code></p>"), BothModes);
        addRow(QStringLiteral("a") + QChar(0xFFFF) + QStringLiteral("b"), QStringLiteral("<p>ab</p>"));

        // Twelve spans take the index to two digits, so a mix-up between 1 and 10 or 11 would
        // show.
        addRow(repeated(QStringLiteral("`c%n`"), 12),
               QStringLiteral("<p>") + repeated(QStringLiteral("<code>c%n</code>"), 12) + QStringLiteral("</p>"));
        addRow(repeated(QStringLiteral("[l%n](u%n)"), 12), QStringLiteral("<p>")
                                                               + repeated(QStringLiteral("<a href=\"u%n\">l%n</a>"), 12)
                                                               + QStringLiteral("</p>"));
        addRow(repeated(QStringLiteral("\\*%n"), 12),
               QStringLiteral("<p>") + repeated(QStringLiteral("*%n"), 12) + QStringLiteral("</p>"));
    }
    void keepsTypedPlaceholderWords() { checkRow(); }

    // Typed words that once named real spans multiplied the text.
    void typedPlaceholdersDoNotGrowTheOutput_data()
    {
        QTest::addColumn<QString>("input");
        // The words make up 480,000 characters and the link text 500,000. Were each of the 40,000
        // words replaced by the link, the output would pass 20 billion characters.
        QString links = QStringLiteral("MDLINKSPAN0 ").repeated(40000);
        links += QStringLiteral("[") + QString(500 * 1000, QLatin1Char('a')) + QStringLiteral("](x)");
        QTest::newRow("typed link placeholders") << links;
        QStringList codeSpans;
        // Each span names the following one twice: span 0 holds MDCODESPAN1, span 1 holds
        // MDCODESPAN2 and so on. Replacing them in turn would double the text at every step, for
        // nearly 40 steps.
        for (int i = 1; i <= 40; ++i)
            codeSpans.append(QStringLiteral("`MDCODESPAN%1 MDCODESPAN%1`").arg(i));
        QTest::newRow("typed code placeholders") << codeSpans.join(QLatin1Char(' '));
    }
    void typedPlaceholdersDoNotGrowTheOutput()
    {
        QFETCH(QString, input);
        for (const int mode : {0, 1}) {
            const QString html = markdownToHtml(input, mode);
            // A factor of 4 leaves room for tags and escapes. The next check makes sure the typed
            // words are still there, so that dropping them does not pass for a small output.
            QVERIFY2(html.size() < 4 * input.size(), qPrintable(QString::number(html.size())));
            QVERIFY(html.contains(QStringLiteral("MDLINKSPAN0 MDLINKSPAN0"))
                    || html.contains(QStringLiteral("MDCODESPAN40 MDCODESPAN40")));
        }
    }

private:
    // This and the other functions below stand outside the slots section, so Qt Test does not run
    // them as tests; the test functions above call them.
    static void addBlockRows()
    {
        addRow(QString(), QString(), BothModes);
        addRow(QStringLiteral(" \t\r\n  \n\r"), QString(), BothModes);

        addRow(QStringLiteral("# Title"), QStringLiteral("<h1>Title</h1>"));
        addRow(QStringLiteral("#notspace"), QStringLiteral("<h1>notspace</h1>"));
        addRow(QStringLiteral("## Head ##"), QStringLiteral("<h2>Head</h2>"));
        // The level is the number of marks, with no upper limit, so seven give h7. In the next
        // rows a lone "#" has no text and a leading space hides the mark: both stay paragraphs.
        addRow(QStringLiteral("####### seven"), QStringLiteral("<h7>seven</h7>"));
        addRow(QStringLiteral("#"), QStringLiteral("<p>#</p>"));
        addRow(QStringLiteral("  # spaced"), QStringLiteral("<p># spaced</p>"));

        addRow(QStringLiteral("Title\n====="), QStringLiteral("<h1>Title</h1>"));
        addRow(QStringLiteral("Title\r\n="), QStringLiteral("<h1>Title</h1>"));
        addRow(QStringLiteral("Sub\r---"), QStringLiteral("<h2>Sub</h2>"));
        // Dashes under text are an underline, not a rule; alone on a line, as further down, they
        // are a rule.
        addRow(QStringLiteral("a\n---\nb"), QStringLiteral("<h2>a</h2><p>b</p>"));
        // The underline must start at the beginning of its line, and a blank line between cuts it
        // off from the text, as in the next row.
        addRow(QStringLiteral("Head\n  ==="), QStringLiteral("<p>Head\r\n  ===</p>"));
        addRow(QStringLiteral("x\n\n="), QStringLiteral("<p>x</p><p>=</p>"));

        addRow(QStringLiteral("---"), QStringLiteral("<hr/>"));
        addRow(QStringLiteral("***"), QStringLiteral("<hr/>"));
        addRow(QStringLiteral("___"), QStringLiteral("<hr/>"));
        addRow(QStringLiteral("--"), QStringLiteral("<p>--</p>"));
        // Lists are split off before rules are looked for, so spaced marks become an item holding
        // the rest, "- -".
        addRow(QStringLiteral("- - -"), QStringLiteral("<ul><li>- -</li></ul>"));
        addRow(QStringLiteral("* * *"), QStringLiteral("<ul><li>* *</li></ul>"));
        addRow(QStringLiteral("a\n***\nb"), QStringLiteral("<p>a</p><hr/><p>b</p>"));

        addRow(QStringLiteral("a\nb"), QStringLiteral("<p>a\r\nb</p>"));
        addRow(QStringLiteral("a\n\nb"), QStringLiteral("<p>a</p><p>b</p>"), BothModes);
        addRow(QStringLiteral("a\n\n\n\n\nb"), QStringLiteral("<p>a</p><p>b</p>"));
        addRow(QStringLiteral("# H\ntext"), QStringLiteral("<h1>H</h1><p>text</p>"));

        addRow(QStringLiteral("    code\n    more"), QStringLiteral("<pre>code\r\nmore</pre>"));
        addRow(QStringLiteral("\tcode"), QStringLiteral("<pre>code</pre>"));
        addRow(QStringLiteral("    code\n\n    more"), QStringLiteral("<pre>code\r\n\r\nmore</pre>"));
        // Indentation right under a paragraph line continues the paragraph and keeps its spaces;
        // after a blank line, as in the next row, it starts code.
        addRow(QStringLiteral("para\n    still para"), QStringLiteral("<p>para\r\n    still para</p>"));
        addRow(QStringLiteral("para\n\n    code"), QStringLiteral("<p>para</p><pre>code</pre>"));
        addRow(QStringLiteral("    a<b"), QStringLiteral("<pre>a&lt;b</pre>"), BothModes);

        addRow(QStringLiteral("> quote\n> more"), QStringLiteral("<blockquote><p>quote\r\nmore</p></blockquote>"));
        // A line without a marker right after a quoted one still belongs to the quote; a blank
        // line ends it. A bare ">" is a blank line inside the quote and just separates its
        // paragraphs.
        addRow(QStringLiteral("> a\nb"), QStringLiteral("<blockquote><p>a\r\nb</p></blockquote>"));
        addRow(QStringLiteral("> a\n\nb"), QStringLiteral("<blockquote><p>a</p></blockquote><p>b</p>"));
        addRow(QStringLiteral("> a\n>\n> b"), QStringLiteral("<blockquote><p>a</p><p>b</p></blockquote>"));
        addRow(QStringLiteral("> > nested"),
               QStringLiteral("<blockquote><blockquote><p>nested</p></blockquote></blockquote>"));
        addRow(QStringLiteral("> - a\n> - b"),
               QStringLiteral("<blockquote><ul><li>a</li><li>b</li></ul></blockquote>"));

        addRow(QStringLiteral("- a\n- b"), QStringLiteral("<ul><li>a</li><li>b</li></ul>"));
        // Items are not nested: an indented marker adds an item to the same list, while a
        // different marker, as in the next row, starts a new one.
        addRow(QStringLiteral("- a\n  - b"), QStringLiteral("<ul><li>a</li><li>b</li></ul>"));
        addRow(QStringLiteral("- a\n+ b"), QStringLiteral("<ul><li>a</li></ul><ul><li>b</li></ul>"));
        addRow(QStringLiteral("x\n- a"), QStringLiteral("<p>x</p><ul><li>a</li></ul>"));
        // One blank line between items makes the list loose, with paragraphs in its items; two
        // blank lines end it, and two separate lists follow.
        addRow(QStringLiteral("* a\n\n* b"), QStringLiteral("<ul><li><p>a</p></li><li><p>b</p></li></ul>"));
        addRow(QStringLiteral("- a\n\n\n- b"), QStringLiteral("<ul><li>a</li></ul><ul><li>b</li></ul>"));
        addRow(QStringLiteral("- a\n\n    para2"), QStringLiteral("<ul><li><p>a</p><p>para2</p></li></ul>"));
        addRow(QStringLiteral("- a\nlazy"), QStringLiteral("<ul><li>a\r\nlazy</li></ul>"));

        addRow(QStringLiteral("1. one\n2. two"),
               QStringLiteral("<ol><li value=\"1\">one</li><li value=\"2\">two</li></ol>"), BothModes);
        // Each value is the number typed, not a count: two items marked 1 both keep 1. A marker
        // without digits, ". item", gives no value.
        addRow(QStringLiteral("1. a\n1. b"), QStringLiteral("<ol><li value=\"1\">a</li><li value=\"1\">b</li></ol>"));
        addRow(QStringLiteral("10. ten"), QStringLiteral("<ol><li value=\"10\">ten</li></ol>"));
        addRow(QStringLiteral("3. x"), QStringLiteral("<ol><li value=\"3\">x</li></ol>"));
        addRow(QStringLiteral(". item"), QStringLiteral("<ol><li>item</li></ol>"));
        addRow(QStringLiteral("1) one"), QStringLiteral("<p>1) one</p>"));
        addRow(QStringLiteral("1.one"), QStringLiteral("<p>1.one</p>"));
        addRow(QStringLiteral("  1. one"), QStringLiteral("<ol><li>  1. one</li></ol>"));
        addRow(QStringLiteral("1. one\n\n2. two"),
               QStringLiteral("<ol><li><p>1. one</p></li><li><p>2. two</p></li></ol>"));
    }
    static void addSpanRows()
    {
        addRow(QStringLiteral("Hello *world*"), QStringLiteral("<p>Hello <em>world</em></p>"), BothModes);
        addRow(QStringLiteral("**bold** and __b__"),
               QStringLiteral("<p><strong>bold</strong> and <strong>b</strong></p>"));
        addRow(QStringLiteral("_a_ and *b*"), QStringLiteral("<p><em>a</em> and <em>b</em></p>"));
        addRow(QStringLiteral("**a *b* c**"), QStringLiteral("<p><strong>a <em>b</em> c</strong></p>"));
        addRow(QStringLiteral("_a b_"), QStringLiteral("<p><em>a b</em></p>"));
        // A mark followed by a space opens no emphasis, and one without a partner stays text.
        addRow(QStringLiteral("a * b * c"), QStringLiteral("<p>a * b * c</p>"));
        addRow(QStringLiteral("_ a_"), QStringLiteral("<p>_ a_</p>"));
        addRow(QStringLiteral("x*"), QStringLiteral("<p>x*</p>"));
        addRow(QStringLiteral("*"), QStringLiteral("<p>*</p>"));
        addRow(QStringLiteral("**"), QStringLiteral("<p>**</p>"));
        // Marks inside a word count as well: the two underscores pair up and "case" between them
        // is emphasized.
        addRow(QStringLiteral("snake_case_name"), QStringLiteral("<p>snake<em>case</em>name</p>"));
        addRow(QStringLiteral("2*3*4"), QStringLiteral("<p>2<em>3</em>4</p>"));
        addRow(QStringLiteral("***a***"), QStringLiteral("<p><strong>*a</strong>*</p>"));

        addRow(QStringLiteral("`code`"), QStringLiteral("<p><code>code</code></p>"));
        addRow(QStringLiteral("`a*b*`"), QStringLiteral("<p><code>a*b*</code></p>"));
        addRow(QStringLiteral("``a`b``"), QStringLiteral("<p>`<code>a</code>b``</p>"));
        addRow(QStringLiteral("`a<b`"), QStringLiteral("<p><code>a&lt;b</code></p>"), BothModes);
        addRow(QStringLiteral("`a\\`b`"), QStringLiteral("<p><code>a`b</code></p>"));

        addRow(QStringLiteral("x \\*y\\* z"), QStringLiteral("<p>x *y* z</p>"));
        addRow(QStringLiteral("\\# not header"), QStringLiteral("<p># not header</p>"));
        addRow(QStringLiteral("a\\`b"), QStringLiteral("<p>a`b</p>"));
        addRow(QStringLiteral("a\\b"), QStringLiteral("<p>a\\b</p>"));
        // The first backslash escapes the second and both are used up, so the asterisks after them
        // are free to form emphasis.
        addRow(QStringLiteral("\\\\*a*"), QStringLiteral("<p>\\<em>a</em></p>"));

        addRow(QStringLiteral("[*em* text](page)"), QStringLiteral("<p><a href=\"page\"><em>em</em> text</a></p>"));
        addRow(QStringLiteral("[t](page \"My title\")"),
               QStringLiteral("<p><a href=\"page\" title=\"My title\">t</a></p>"));
        // Double quotes around a title are removed; single ones count as part of it.
        addRow(QStringLiteral("[t](page 'x')"), QStringLiteral("<p><a href=\"page\" title=\"'x'\">t</a></p>"));
        addRow(QStringLiteral("[t](page (x))"), QStringLiteral("<p><a href=\"page\" title=\"(x\">t</a>)</p>"));
        // The link text runs from the first bracket to the one right before "(", so it takes in
        // "a] b [c".
        addRow(QStringLiteral("[a] b [c](d)"), QStringLiteral("<p><a href=\"d\">a] b [c</a></p>"));
        addRow(QStringLiteral("[a]( )"), QStringLiteral("<p><a href=\"\">a</a></p>"));
        // With a space between the parentheses, as above, the address is empty and the link
        // stands; with nothing between them it is no link.
        addRow(QStringLiteral("[a]()"), QStringLiteral("<p>[a]()</p>"));
        addRow(QStringLiteral("[`c` x](p)"), QStringLiteral("<p><a href=\"p\"><code>c</code> x</a></p>"));
        addRow(QStringLiteral("[t](a?x=1&y=2 \"x<y\")"),
               QStringLiteral("<p><a href=\"a?x=1&amp;y=2\" title=\"x&lt;y\">t</a></p>"), BothModes);
        addRow(QStringLiteral("[](page)"), QStringLiteral("<p><a href=\"page\">page</a></p>"));
        addRow(QStringLiteral("[ ](page)"), QStringLiteral("<p><a href=\"page\">page</a></p>"));
        addRow(QStringLiteral("[ a ](p)"), QStringLiteral("<p><a href=\"p\">a</a></p>"));
        addRow(QStringLiteral("[a](`x`)"), QStringLiteral("<p><a href=\"`x`\">a</a></p>"));

        addRow(QStringLiteral("![alt](img.png)"),
               QStringLiteral("<p><img src=\"img.png\" title=\"\" alt=\"alt\"/></p>"));
        addRow(QStringLiteral("![a](x)"), QStringLiteral("<p><img src=\"x\" title=\"\" alt=\"a\"/></p>"), BothModes);
        addRow(QStringLiteral("![a](x \"t\")"), QStringLiteral("<p><img src=\"x\" title=\"t\" alt=\"a\"/></p>"));
        addRow(QStringLiteral("![`a<b`](x)"), QStringLiteral("<p><img src=\"x\" title=\"\" alt=\"`a&lt;b`\"/></p>"));

        addRow(QStringLiteral("<page.html>"), QStringLiteral("<p><a href=\"page.html\">page.html</a></p>"));
        addRow(QStringLiteral("<user.name@example.com>"),
               QStringLiteral("<p><a href=\"mailto:user.name@example.com\">user.name@example.com</a></p>"), BothModes);
        // Spaces keep this from being an autolink, so it is plain text: passed through in mode 0,
        // escaped in mode 1. "<b>" without spaces is read as a link in both modes.
        addRow(QStringLiteral("<not an autolink>"), QStringLiteral("<p><not an autolink></p>"));
        addRow(QStringLiteral("<not an autolink>"), QStringLiteral("<p>&lt;not an autolink&gt;</p>"), {1});
        addRow(QStringLiteral("a<b>c"), QStringLiteral("<p>a<a href=\"b\">b</a>c</p>"), BothModes);

        addRow(QStringLiteral("a & b < c"), QStringLiteral("<p>a & b < c</p>"));
        addRow(QStringLiteral("a & b < c"), QStringLiteral("<p>a &amp; b &lt; c</p>"), {1});
        addRow(QStringLiteral("say \"hi\""), QStringLiteral("<p>say \"hi\"</p>"));
        addRow(QStringLiteral("say \"hi\""), QStringLiteral("<p>say &quot;hi&quot;</p>"), {1});
        addRow(QStringLiteral("it's <b>"), QStringLiteral("<p>it's <a href=\"b\">b</a></p>"), BothModes);
        addRow(QStringLiteral("<i>x</i> y"), QStringLiteral("<p><a href=\"i\">i</a>x<a href=\"/i\">/i</a> y</p>"),
               BothModes);
        addRow(QStringLiteral("x</script "), QStringLiteral("<p>x&lt;/script</p>"), {1});
        // Mode 7 behaves like 0: only 1 escapes. The space at the end of the input is cut off in
        // each mode.
        addRow(QStringLiteral("x</script "), QStringLiteral("<p>x</script</p>"), {0, 7});
    }
    void checkRow()
    {
        QFETCH(QString, input);
        QFETCH(int, mode);
        QFETCH(QString, output);
        QCOMPARE(markdownToHtml(input, mode), output);
    }
};

TOLVAR_TEST_CLASS(MarkdownToHtmlTest)
#include "tst_markdown_to_html.moc"
