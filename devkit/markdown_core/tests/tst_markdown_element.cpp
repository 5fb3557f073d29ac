/*
 * Pins down how elements print themselves, how they are copied, and what happens to enum values
 * outside their range. Trees are built with listOf and textList, then compared through toString,
 * whose exact text serves as the measure of equality. Fields that this text leaves out, such as a
 * link's address, need a check of their own. The unknown-type test starts this same program again
 * as a child, since the call under test is meant to end it.
 */
#include "markdown_core/impl/markdown_to_html_converter.h"
#include "markdown_core/markdown_element.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using ElementBuilder = std::function<std::unique_ptr<MarkdownElement>()>;

// append takes a copy, so the temporaries passed in here may die at the end of the caller's
// statement.
MarkdownElementList listOf(const MarkdownElement &element)
{
    MarkdownElementList list;
    list.append(element);
    return list;
}

MarkdownElementList textList(const QString &text)
{
    return listOf(MarkdownTextElement(text));
}

// One element of every class, nested, with every field set.
std::unique_ptr<MarkdownElement> everyClassTree()
{
    // The same spans go into the header, the paragraph, the quoted paragraph and the list item;
    // each keeps its own copy. copiesDeeply picks children by index, so their order here matters:
    // the header is block 0, the link is span 3.
    MarkdownElementList spans;
    spans.append(MarkdownTextElement(QStringLiteral("t")));
    spans.append(MarkdownEmphasisElement(MarkdownEmphasisElement::EmphasisStyleDoubleUnderscore, textList("e")));
    spans.append(MarkdownCodeElement(QStringLiteral("c")));
    spans.append(MarkdownInlineLinkElement(textList("l"), QStringLiteral("u"), QStringLiteral("ti")));
    spans.append(MarkdownInlineImageElement(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("ti")));
    MarkdownElementList blocks;
    blocks.append(MarkdownHeaderElement(3, MarkdownHeaderElement::HeaderStyleAtx, spans));
    blocks.append(MarkdownParagraphElement(spans));
    blocks.append(MarkdownBlockquoteElement(listOf(MarkdownParagraphElement(spans))));
    blocks.append(MarkdownListElement(MarkdownListElement::ListStylePlus, listOf(MarkdownListItemElement(spans))));
    blocks.append(MarkdownCodeBlockElement(QStringLiteral("code")));
    blocks.append(MarkdownHorizontalRuleElement(MarkdownHorizontalRuleElement::HorizontalRuleStyleUnderscores));
    return std::make_unique<MarkdownDocument>(blocks);
}

} // namespace

// Lets a builder be a test column. Rows must be copyable, which a unique_ptr is not, so they carry
// a function that makes the element.
Q_DECLARE_METATYPE(ElementBuilder)

class MarkdownElementTest : public QObject {
    Q_OBJECT

private slots:
    void dumps_data()
    {
        QTest::addColumn<ElementBuilder>("build");
        QTest::addColumn<QString>("dump");
        // Children stand on lines of their own, four spaces deeper per level; lines end in CR LF,
        // and the closing bracket returns to the level of its class name.
        QTest::newRow("document, paragraph, text")
            << ElementBuilder(
                   [] { return std::make_unique<MarkdownDocument>(listOf(MarkdownParagraphElement(textList("hi")))); })
            << QStringLiteral("MarkdownDocument[\r\n    MarkdownParagraphElement[\r\n        MarkdownTextElement[\r\n"
                              "            hi\r\n        ]\r\n    ]\r\n]");
        QTest::newRow("empty text") << ElementBuilder([] { return std::make_unique<MarkdownTextElement>(QString()); })
                                    << QStringLiteral("MarkdownTextElement[]");
        // The code given here does not show in the dump, unlike the text of a code span further
        // down.
        QTest::newRow("code block without its code")
            << ElementBuilder([] { return std::make_unique<MarkdownCodeBlockElement>(QStringLiteral("x\r\ny")); })
            << QStringLiteral("MarkdownCodeBlockElement[]");
        QTest::newRow("rule of asterisks") << ElementBuilder([] {
            return std::make_unique<MarkdownHorizontalRuleElement>(
                MarkdownHorizontalRuleElement::HorizontalRuleStyleAsterisks);
        }) << QStringLiteral("MarkdownHorizontalRuleElement[m_horizontalRuleStyle=HorizontalRuleStyleAsterisks]");
        QTest::newRow("underlined header")
            << ElementBuilder([] {
                   return std::make_unique<MarkdownHeaderElement>(2, MarkdownHeaderElement::HeaderStyleSetext,
                                                                  textList("T"));
               })
            << QStringLiteral("MarkdownHeaderElement[m_headerLevel=2, m_headerStyle=HeaderStyleSetext\r\n"
                              "    MarkdownTextElement[\r\n        T\r\n    ]\r\n]");
        // Each line is trimmed and the break at the end adds no line: " a" and "b " print as a and
        // b.
        QTest::newRow("text of two lines")
            << ElementBuilder([] { return std::make_unique<MarkdownTextElement>(QStringLiteral(" a\r\nb \r\n")); })
            << QStringLiteral("MarkdownTextElement[\r\n    a\r\n    b\r\n]");
        QTest::newRow("code span") << ElementBuilder([] {
            return std::make_unique<MarkdownCodeElement>(QStringLiteral("x"));
        }) << QStringLiteral("MarkdownCodeElement[\r\n    x\r\n]");
        // The addresses u and s are set, yet neither is printed; the link shows only its children.
        QTest::newRow("link and image") << ElementBuilder([] {
            MarkdownElementList spans;
            spans.append(MarkdownInlineLinkElement(textList("l"), QStringLiteral("u"), QString()));
            spans.append(MarkdownInlineImageElement(QStringLiteral("a"), QStringLiteral("s"), QString()));
            return std::make_unique<MarkdownParagraphElement>(spans);
        })
                                        << QStringLiteral(
                                               "MarkdownParagraphElement[\r\n    MarkdownInlineLinkElement[\r\n"
                                               "        MarkdownTextElement[\r\n            l\r\n        ]\r\n    ]\r\n"
                                               "    MarkdownInlineImageElement[]\r\n]");
    }
    void dumps()
    {
        QFETCH(ElementBuilder, build);
        QFETCH(QString, dump);
        QCOMPARE(build()->toString(), dump);
    }

    // The loop walks the enum from 0 to TypeInlineImage, which must be 12 for the thirteen names
    // to match. Both the order and the end count: a type placed after TypeInlineImage would not be
    // visited here.
    void namesEveryType()
    {
        const QStringList expected = {
            "MarkdownDocument",           "MarkdownTextElement",       "MarkdownParagraphElement",
            "MarkdownHeaderElement",      "MarkdownBlockquoteElement", "MarkdownListElement",
            "MarkdownListItemElement",    "MarkdownCodeBlockElement",  "MarkdownHorizontalRuleElement",
            "MarkdownInlineLinkElement",  "MarkdownEmphasisElement",   "MarkdownCodeElement",
            "MarkdownInlineImageElement",
        };
        QStringList names;
        for (int type = 0; type <= MarkdownElement::TypeInlineImage; ++type)
            names.append(MarkdownElement::classNameByType(static_cast<MarkdownElement::Type>(type)));
        QCOMPARE(names, expected);
    }

    // A clone outlives its original; one element appended to two lists
    // gives two independent copies.
    void copiesDeeply()
    {
        std::unique_ptr<MarkdownElement> original = everyClassTree();
        const QString dump = original->toString();
        QVERIFY(dump.contains(QStringLiteral("MarkdownEmphasisElement")));
        std::unique_ptr<MarkdownElement> clone(original->clone());
        // With the original gone, a clone that shared children with it would read freed memory.
        original.reset();
        QCOMPARE(clone->toString(), dump);
        QCOMPARE(static_cast<const MarkdownHeaderElement &>(clone->children().at(0)).headerLevel(), 3);
        // Block 1 is the paragraph and its span 3 the link. Url and title are missing from the
        // dump, so "u" and "ti" are compared directly.
        const auto &link = static_cast<const MarkdownInlineLinkElement &>(clone->children().at(1).children().at(3));
        QCOMPARE(link.url() + link.title(), QStringLiteral("uti"));

        auto first = std::make_unique<MarkdownElementList>();
        MarkdownElementList second;
        first->append(*clone);
        second.append(*clone);
        QVERIFY(&first->at(0) != &second.at(0));
        QVERIFY(&first->at(0) != clone.get());
        first.reset();
        clone.reset();
        QCOMPARE(second.at(0).toString(), dump);

        MarkdownElementList assigned;
        assigned.append(MarkdownTextElement(QStringLiteral("old")));
        // Assignment must replace the old text, not add to it, hence the count of 1; clearing
        // second afterwards shows that assigned has its own copy.
        assigned = second;
        QCOMPARE(assigned.count(), 1);
        QVERIFY(&assigned.at(0) != &second.at(0));
        second.clear();
        QCOMPARE(assigned.at(0).toString(), dump);
    }

    // A type outside the thirteen is a programming error: a critical line,
    // then a fatal one that ends the program. Run in a child of this binary.
    void endsTheProgramOnAnUnknownType()
    {
        // The child finds the variable set and makes the call that is meant not to return. If it
        // did return, the child would end normally and the parent's check of the exit would fail.
        if (qEnvironmentVariableIsSet("MARKDOWN_UNKNOWN_TYPE_CHILD")) {
            MarkdownElement::classNameByType(static_cast<MarkdownElement::Type>(13));
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MARKDOWN_UNKNOWN_TYPE_CHILD"), QStringLiteral("1"));
        // This pattern puts the type before each message, which the searches for "critical: " and
        // "fatal: " below depend on; merged channels keep both lines in one stream.
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}: %{message}"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-class"), QStringLiteral("MarkdownElementTest"),
                     QStringLiteral("endsTheProgramOnAnUnknownType")});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        const QString output = QString::fromUtf8(child.readAll());
        const int critical = output.indexOf(QStringLiteral("critical: Unexpected MarkdownNode::Type; m_type=13\n"));
        const int fatal = output.indexOf(QStringLiteral("fatal: Unexpected MarkdownNode::Type\n"));
        // indexOf gives -1 for a missing line, so the two comparisons together demand both lines,
        // in that order.
        QVERIFY2(critical >= 0 && fatal > critical, qPrintable(output));
    }

    void logsUnexpectedValues()
    {
        test_support::LogCapture log;
        // The value 7 names no style: the dump leaves it empty and a line is logged.
        const MarkdownHorizontalRuleElement rule(static_cast<MarkdownHorizontalRuleElement::HorizontalRuleStyle>(7));
        QCOMPARE(rule.toString(), QStringLiteral("MarkdownHorizontalRuleElement[m_horizontalRuleStyle=]"));

        markdown_engine_impl::MarkdownToHtmlConverter converter;
        // An item handed over without its list is unexpected; 6 is the place of
        // MarkdownListItemElement in the type order, counted from 0.
        const MarkdownListItemElement item(textList("x"));
        QCOMPARE(converter.toHtml(item), QStringLiteral("Unexpected MarkdownElement::Type: 6"));
        // Style 9 is logged too, but still renders, as plain emphasis.
        const MarkdownEmphasisElement emphasis(static_cast<MarkdownEmphasisElement::EmphasisStyle>(9), textList("e"));
        QCOMPARE(converter.toHtml(emphasis), QStringLiteral("<em>e</em>"));

        QStringList lines;
        for (const test_support::CapturedLog &record : log.records()) {
            QCOMPARE(record.type, QtCriticalMsg);
            QCOMPARE(record.category, QStringLiteral("default"));
            QVERIFY2(record.file.contains(QStringLiteral("markdown_")), qPrintable(record.file));
            QVERIFY(!record.function.isEmpty());
            lines.append(record.message);
        }
        // The whole list is compared, so an extra message fails the test as much as a missing one.
        QCOMPARE(lines, QStringList({QStringLiteral("Unexpected m_horizontalRuleStyle=7"),
                                     QStringLiteral("Unexpected MarkdownElement::Type: 6"),
                                     QStringLiteral("Unexpected MarkdownEmphasisElement::EmphasisStyle: 9")}));
    }
};

TOLVAR_TEST_CLASS(MarkdownElementTest)
#include "tst_markdown_element.moc"
