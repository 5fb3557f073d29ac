/*
 * Checks the hand-written text scanners against the regular expressions whose results they must
 * reproduce. Random strings go through each pattern and its scanner, both results are turned into
 * short strings, and the first difference is kept as the failure message. The incremental finders
 * are then compared with the one-shot scanners from rising positions in the same string. Fixed
 * tables cover email addresses and the splitting of emphasis.
 */
#include "markdown_core/impl/span_elements_parser.h"
#include "markdown_core/impl/text_scanners.h"
#include "test_support/test_registry.h"

#include <QRandomGenerator>
#include <QRegExp>
#include <QTest>

using namespace markdown_engine_impl;

namespace {

// Fixed, so that each run draws the same strings and a reported string number can be reproduced.
constexpr quint32 Seed = 20261226;
constexpr int StringCount = 100000;

// Characters that the searches look at, and a few they do not.
const QString Alphabet = QStringLiteral("[]()<>*_`!\\#.-+ abZ19\r\n");

// The upper bound is exclusive, so lengths run from 0 to 24 and the empty string is tested too.
QString randomString(QRandomGenerator *random)
{
    const int length = random->bounded(25);
    QString text;
    for (int i = 0; i < length; ++i)
        text += Alphabet.at(random->bounded(Alphabet.size()));
    return text;
}

// Escapes line breaks so that a failure message stays on one line and shows which kind of break
// the string held.
QString shown(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// Makes all quantifiers of the pattern take as little as they can. With the link pattern,
// "[a](b)(c)" then matches "[a](b)", length 6, where a greedy match would run on to length 9.
QRegExp minimal(const QString &pattern, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive)
{
    QRegExp regExp(pattern, sensitivity);
    regExp.setMinimal(true);
    return regExp;
}

TextMatch searched(QRegExp *regExp, const QString &text, int from)
{
    TextMatch match;
    match.position = regExp->indexIn(text, from);
    match.length = match.position < 0 ? 0 : regExp->matchedLength();
    return match;
}

// Drops the length of a failed search, so a scanner may leave any length beside position -1 and
// still agree with the pattern's "-1+0".
QString describe(const TextMatch &match)
{
    return QStringLiteral("%1+%2").arg(match.position).arg(match.position < 0 ? 0 : match.length);
}

} // namespace

// Qt Test takes the rows for a test from the slot of the same name ending in _data, so the two
// must be renamed together. The class is declared in a source file, which is why the moc output is
// included at the end.
class TextScannersTest : public QObject {
    Q_OBJECT

private slots:
    // Every scanner finds what the pattern it stands for finds, from random
    // start positions; the incremental finders agree from rising ones.
    void agreesWithPatterns()
    {
        // All draws share this generator: adding or removing one changes every later string, even
        // with the same seed.
        QRandomGenerator random(Seed);
        // In QRegExp the dot also matches line breaks, so a link may span lines. The label may be
        // empty but the target may not: "[]()" does not match, while "[]())" does, with ")" as its
        // target.
        QRegExp link = minimal(QStringLiteral("\\[.*\\]\\(.+\\)"));
        QRegExp image = minimal(QStringLiteral("\\!\\[.*\\]\\(.+\\)"));
        QRegExp autolink = minimal(QStringLiteral("<\\S+>"), Qt::CaseInsensitive);
        // Left greedy, unlike the patterns above, so a marker takes in all the white space after
        // it.
        QRegExp ordered(QStringLiteral("(\\d*)\\.\\s+"));
        QRegExp bullet(QStringLiteral("[\\*\\+\\-]\\s+"));
        const QStringList delimiters = {"**", "__", "*", "_"};
        QVector<QRegExp> openings;
        QVector<QRegExp> closings;
        for (const QString &delimiter : delimiters) {
            // Escaping is needed because an asterisk is a quantifier in a pattern. A closing match
            // starts at the character before the delimiter, so in "ab**" it is found at 1, not 2,
            // and the scanner has to return that same position.
            openings.append(QRegExp(QRegExp::escape(delimiter) + QStringLiteral("\\S")));
            closings.append(QRegExp(QStringLiteral("\\S") + QRegExp::escape(delimiter)));
        }

        // Collected here because QVERIFY2 inside the lambda would return from the lambda alone.
        // Once this is set, the current string is finished but no further one is started.
        QString failure;
        for (int n = 0; n < StringCount && failure.isEmpty(); ++n) {
            const QString text = randomString(&random);
            // The start may equal the length, which tests a search from the very end and keeps the
            // bound above zero for an empty string.
            const int from = random.bounded(text.size() + 1);
            // Chaining arg() after the text is inserted works because Alphabet has no percent
            // sign; a "%1" in the text would be taken as the place for the start position.
            const QString where =
                QStringLiteral("seed %1, string %2 \"%3\" from %4").arg(Seed).arg(n).arg(shown(text)).arg(from);
            const auto expectSame = [&](const QString &what, const QString &expected, const QString &actual) {
                if (expected != actual && failure.isEmpty())
                    failure = QStringLiteral("%1: pattern %2, scanner %3 (%4)").arg(what, expected, actual, where);
            };
            expectSame("link", describe(searched(&link, text, from)), describe(findInlineLinkPattern(text, from)));
            expectSame("image", describe(searched(&image, text, from)), describe(findInlineImagePattern(text, from)));
            expectSame("autolink", describe(searched(&autolink, text, from)),
                       describe(findAutolinkPattern(text, from)));
            for (int i = 0; i < delimiters.size(); ++i) {
                expectSame("opening " + delimiters.at(i), QString::number(openings[i].indexIn(text, from)),
                           QString::number(findEmphasisOpening(text, delimiters.at(i), from)));
                expectSame("closing " + delimiters.at(i), QString::number(closings[i].indexIn(text, from)),
                           QString::number(findEmphasisClosing(text, delimiters.at(i), from)));
            }
            // For "12.  a" both sides give "5/12": five characters of marker, two of them digits.
            // A scanner that matched without setting the digit count would fail, as left(-1)
            // returns the whole text.
            int digits = -1;
            const int markerLength = orderedMarkerLength(text, &digits);
            // The search may match further on, as at 2 in "a 1. b", but only a match at the start
            // counts as a marker.
            const bool orderedAtStart = ordered.indexIn(text) == 0;
            expectSame("ordered marker",
                       orderedAtStart ? QStringLiteral("%1/%2").arg(ordered.matchedLength()).arg(ordered.cap(1))
                                      : QStringLiteral("-1"),
                       markerLength < 0 ? QStringLiteral("-1")
                                        : QStringLiteral("%1/%2").arg(markerLength).arg(text.left(digits)));
            expectSame("bullet marker", QString::number(bullet.indexIn(text) == 0),
                       QString::number(startsWithBulletMarker(text)));

            // Made anew for each string, since the finders are called with rising positions within
            // one text.
            BracketLinkFinder linkFinder(false);
            BracketLinkFinder imageFinder(true);
            AutolinkFinder autolinkFinder;
            // Steps of 1 to 4 visit some positions and skip others, up to and including the end of
            // the text.
            for (int at = from; at <= text.size(); at += 1 + random.bounded(4)) {
                expectSame("rising link", describe(findInlineLinkPattern(text, at)),
                           describe(linkFinder.find(text, at)));
                expectSame("rising image", describe(findInlineImagePattern(text, at)),
                           describe(imageFinder.find(text, at)));
                expectSame("rising autolink", describe(findAutolinkPattern(text, at)),
                           describe(autolinkFinder.find(text, at)));
            }
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void recognisesEmailAddresses_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts = {
            "a@b.co",
            "user.name+tag@mail-host.example.org",
            "a@b",
            "@b.co",
            "a@.co",
            "a@b.",
            "a@b.toolongtoplevelpart",
            "a@b.sixteenchars1234",
            "a@b.c0",
            "a b@c.de",
            "a@@b.cd",
            ".a@b.cd",
            "a.@b.cd",
            "a@b.cd.",
            "a@b-.cd",
            "x:y@b.cd",
            "é@ü.de",
            "a_b@c_d.e_f",
            "%a@b.cd",
            "a@b..cd",
        };
        for (const QString &text : texts)
            QTest::newRow(qPrintable(text)) << text;
    }
    void recognisesEmailAddresses()
    {
        QFETCH(QString, text);
        QRegExp email(QStringLiteral("\\b[\\w._%+-]+@[\\w.-]+\\.[\\w]{1,16}\\b"));
        QCOMPARE(isEmailAddress(text), email.exactMatch(text));
    }

    void splitsEmphasisAsThePatternsDo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("double wins at its start") << QStringLiteral("***a***") << QStringLiteral("**") << 0 << 6;
        QTest::newRow("earliest start") << QStringLiteral("x _a_ *b*") << QStringLiteral("_") << 2 << 3;
        QTest::newRow("none") << QStringLiteral("a * b _ c") << QString() << -1 << -1;
        // No second "**" closes the first, so a single asterisk opens at 0 and closes at 6, giving
        // length 7.
        QTest::newRow("double needs a partner") << QStringLiteral("**a *b*") << QStringLiteral("*") << 0 << 7;
    }
    void splitsEmphasisAsThePatternsDo()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, start);
        QFETCH(int, length);
        QCOMPARE(SpanElementsParser::firstEmphasisDelimiter(text), delimiter);
        // Started at 0 so that the row without a delimiter passes only if the call really writes
        // -1 to both.
        int foundStart = 0;
        int foundLength = 0;
        SpanElementsParser::findDelimitedSpan(text, delimiter, &foundStart, &foundLength);
        QCOMPARE(QStringLiteral("%1+%2").arg(foundStart).arg(foundLength),
                 QStringLiteral("%1+%2").arg(start).arg(length));
    }
};

TOLVAR_TEST_CLASS(TextScannersTest)
#include "tst_text_scanners.moc"
