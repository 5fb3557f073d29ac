/*
 * Checks the parser against input built to exhaust it and against use from two threads. One test
 * counts nested quotes both in the parsed tree and in the HTML, so parser and converter must agree
 * on the depth. The other renders each text once for reference, then 300 times in a thread of its
 * own, and compares all results.
 */
#include "markdown_core/markdown_parser.h"
#include "markdown_core/markdown_to_html.h"
#include "test_support/test_registry.h"

#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Counts the quotes along the deepest path, not all of them: two quotes side by side give 1.
int quoteDepth(const MarkdownElement &element)
{
    int deepest = 0;
    for (const MarkdownElement *child : element.children())
        deepest = qMax(deepest, quoteDepth(*child));
    return deepest + (element.type() == MarkdownElement::TypeBlockquote ? 1 : 0);
}

} // namespace

class HostileMarkdownTest : public QObject {
    Q_OBJECT

private slots:
    // Quotes nest no deeper than the bound; the markers beyond it stay text.
    void boundsQuoteNesting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("depth");
        QTest::newRow("100,000 markers on one line") << QString(100000, QLatin1Char('>')) << 32;
        QTest::newRow("1,000 lines of 1,000 markers")
            << (QStringLiteral("> ").repeated(1000) + QLatin1Char('\n')).repeated(1000) << 32;
        // One marker past the bound: 32 quotes open and the last ">" stays in the paragraph, which
        // mode 1 writes as &gt;.
        QTest::newRow("33 markers") << QStringLiteral("> ").repeated(33) + QStringLiteral("x") << 32;
        QTest::newRow("32 markers") << QStringLiteral("> ").repeated(32) + QStringLiteral("x") << 32;
        QTest::newRow("31 markers") << QStringLiteral("> ").repeated(31) + QStringLiteral("x") << 31;
    }
    void boundsQuoteNesting()
    {
        QFETCH(QString, text);
        QFETCH(int, depth);
        const MarkdownDocument document = MarkdownParser::parse(text);
        QCOMPARE(quoteDepth(document), depth);
        const QString html = markdownToHtml(text, 1);
        QCOMPARE(html.count(QStringLiteral("<blockquote>")), depth);
        if (text == QStringLiteral("> ").repeated(33) + QStringLiteral("x"))
            QVERIFY(html.contains(QStringLiteral("<p>&gt; x</p>")));
    }

    // The parse keeps nothing shared: two threads at once give what one
    // thread gives.
    void rendersInTwoThreadsAtOnce()
    {
        const QStringList texts = {
            QStringLiteral("# T\n\n- [a *b*](http://x) `c`\n- <d@e.fg>\n\n> q ![i](j \"k\")\n\n    code"),
            QStringLiteral("1. __x__ [y](javascript:z)\n2. \\*w\\* <v>\n\n***\n\npara\nline"),
        };
        QStringList expected;
        for (const QString &text : texts)
            expected.append(markdownToHtml(text, 1));
        // One slot per thread, made before any starts, so each thread appends to a list of its
        // own.
        QVector<QStringList> results(texts.size());
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < texts.size(); ++i) {
            // i is captured by value because the loop has moved on by the time a thread runs; the
            // rest is shared by reference.
            threads.emplace_back(QThread::create([&, i] {
                for (int round = 0; round < 300; ++round)
                    results[i].append(markdownToHtml(texts.at(i), 1));
            }));
        }
        for (const auto &thread : threads)
            thread->start();
        for (const auto &thread : threads)
            QVERIFY(thread->wait(60000));
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(results.at(i), QVector<QString>(300, expected.at(i)).toList());
    }
};

TOLVAR_TEST_CLASS(HostileMarkdownTest)
#include "tst_hostile_markdown.moc"
