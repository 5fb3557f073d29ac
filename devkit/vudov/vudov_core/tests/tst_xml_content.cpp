/*
 * Checks the XML writer by its exact text: tab indentation, CRLF line ends, escaping and short
 * empty tags. Each table row holds a small script whose steps are turned into open, close and text
 * calls, and the content built so far is compared at the end. A separate test covers a close call
 * with nothing left to close.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/xml_content.h"

#include <QTest>

class XmlContentTest : public QObject {
    Q_OBJECT

private slots:
    void writesIndentedElements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // Script: "(name" opens, ")" closes, "name=value" adds a text tag.
        QTest::newRow("profile example")
            << "(profile (config-sections a=x<y ) (b ) )"
            << "<profile>\r\n\t<config-sections>\r\n\t\t<a>x&lt;y</a>\r\n\t</config-sections>\r\n\t<b/>\r\n"
               "</profile>\r\n";
        // The second line of a value gets the indentation of its tag, here one tab.
        QTest::newRow("value over two lines") << "(r k=a\nb )"
                                              << "<r>\r\n\t<k>a\r\n\tb</k>\r\n</r>\r\n";
        QTest::newRow("escapes, apostrophe kept") << "v=&\"'<>"
                                                  << "<v>&amp;&quot;'&lt;&gt;</v>\r\n";
        QTest::newRow("empty element at depth") << "(a (b (c ) ) )"
                                                << "<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>\r\n";
        // Nothing is closed automatically, so the text ends after the last call.
        QTest::newRow("open elements stay open") << "(a (b x=1"
                                                 << "<a>\r\n\t<b>\r\n\t\t<x>1</x>\r\n";
        // The lone carriage return and the CRLF pair are two breaks, hence three empty lines
        // joined by two CRLFs.
        QTest::newRow("empty lines kept") << "k=\r\r\n"
                                          << "<k>\r\n\r\n</k>\r\n";
    }

    void writesIndentedElements()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        XmlContent xml;
        // Steps are split at single spaces, so no name or value in a script may contain one; line
        // breaks are fine.
        for (const QString &step : script.split(QLatin1Char(' '))) {
            if (step.startsWith(QLatin1Char('(')))
                xml.openTag(step.mid(1));
            else if (step == QLatin1String(")"))
                xml.closeTag();
            else
                xml.addTextTag(step.section(QLatin1Char('='), 0, 0), step.section(QLatin1Char('='), 1));
        }
        QCOMPARE(xml.m_content, expected);
    }

    void closingOnceTooOftenLogsAndKeepsTheText()
    {
        XmlContent xml;
        xml.openTag(QStringLiteral("a"));
        xml.closeTag();
        const QString before = xml.m_content;
        test_support::LogCapture log;
        // The only element is already closed, so this call must add nothing and log one critical
        // message.
        xml.closeTag();
        QCOMPARE(xml.m_content, before);
        QCOMPARE(log.matching(QStringLiteral("All tags already closed")).size(), 1);
        QCOMPARE(log.records().first().type, QtCriticalMsg);
    }
};

TOLVAR_TEST_CLASS(XmlContentTest)
#include "tst_xml_content.moc"
