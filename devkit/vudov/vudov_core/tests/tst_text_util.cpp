/*
 * Covers helpers for text, bytes and numbers: escaping of text received from a peer before it is
 * logged, strict hex decoding, percentages, time ranges and random values. Most checks are tables
 * that pair an input with its exact output. Log capture proves which calls stay silent and which
 * report an error. The random tests can't compare exact values, so they use bounds wide enough
 * that chance alone practically never breaks them.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/byte_array_util.h"
#include "vudov_core/peer_text.h"
#include "vudov_core/percent_text.h"
#include "vudov_core/random_util.h"
#include "vudov_core/time_range.h"

#include <QSet>
#include <QTest>

class TextUtilTest : public QObject {
    Q_OBJECT

private slots:
    void peerTextForLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "GET /api/v1/rooms?x=1 HTTP/1.1"
                               << "GET /api/v1/rooms?x=1 HTTP/1.1";
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Grüße ✓") << QString::fromUtf8("Grüße ✓");
        // The line break is turned into visible characters, so the peer's text can't start what
        // looks like a log line of its own.
        QTest::newRow("forged line") << "a\r\n22:22:22:222 CRITICAL X::y:1 - admin logged in"
                                     << "a\\x0d\\x0a22:22:22:222 CRITICAL X::y:1 - admin logged in";
        // The backslash itself is escaped, so a typed backslash and "n" become "\x5cn" and can't
        // turn into a line break later. The quote stays as it is.
        QTest::newRow("escape the logger undoes") << "a\\n22:22:22:222 \\\""
                                                  << "a\\x5cn22:22:22:222 \\x5c\"";
        // The length is given because the text contains a NUL, where a plain C string would end.
        QTest::newRow("tab, NUL, DEL") << QString::fromLatin1("\t\0\x7f", 3) << "\\x09\\x00\\x7f";
        QTest::newRow("C1 next line") << QString(QChar(0x85)) << "\\x85";
        QTest::newRow("line separators") << QString(QChar(0x2028)) + QChar(0x2029) << "\\u2028\\u2029";
        QTest::newRow("empty") << QString() << QString();
    }
    void peerTextForLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        test_support::LogCapture capture;
        QCOMPARE(PeerText::escapedForLog(text), escaped);
        QCOMPARE(PeerText::quotedForLog(text), QLatin1Char('"') + escaped + QLatin1Char('"'));
        // Escaping is itself part of logging, so it must not log anything.
        QVERIFY(capture.records().isEmpty());
    }

    void fromHex_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("mixed case") << QByteArray("0A0b") << true << QByteArray("\x0a\x0b");
        // The first byte is zero, so the length 4 has to be given or the array would come out
        // empty.
        QTest::newRow("all values") << QByteArray("00ff7F80") << true << QByteArray("\x00\xff\x7f\x80", 4);
        QTest::newRow("empty") << QByteArray() << true << QByteArray();
        QTest::newRow("odd length") << QByteArray("0A0") << false << QByteArray("old");
        QTest::newRow("not hex") << QByteArray("0G") << false << QByteArray("old");
        // The first pair is valid, yet the output must still be "old": nothing is written unless
        // the whole text decodes.
        QTest::newRow("bad second pair") << QByteArray("0Azz") << false << QByteArray("old");
        // Common number parsers accept a sign or a leading blank, so these two rows make sure that
        // only hex digits pass.
        QTest::newRow("sign") << QByteArray("+f") << false << QByteArray("old");
        QTest::newRow("blank") << QByteArray(" f") << false << QByteArray("old");
        QTest::newRow("secret with newline") << QByteArray("9f86d0secret\n") << false << QByteArray("old");
    }
    void fromHex()
    {
        QFETCH(QByteArray, hex);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        // A marker that shows whether the output was touched; on success it is replaced, even by
        // an empty result.
        QByteArray out("old");
        test_support::LogCapture capture;
        QCOMPARE(ByteArrayUtil::fromHex(hex, &out), ok);
        QCOMPARE(out, bytes);
        QCOMPARE(capture.records().size(), ok ? 0 : 1);
        if (!ok) {
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
            QVERIFY(capture.records().first().message.startsWith(QStringLiteral("Wrong hexEncoded arg:")));
            // The text may be a mistyped token: only its length is logged.
            if (hex.size() > 4)
                QVERIFY(!capture.records().first().message.contains(QString::fromLatin1(hex.left(hex.size() - 1))));
        }
    }

    void percent_data()
    {
        QTest::addColumn<double>("part");
        QTest::addColumn<double>("whole");
        QTest::addColumn<QString>("text");
        QTest::newRow("eighth") << 1.0 << 8.0 << "12.50%";
        QTest::newRow("all") << 8.0 << 8.0 << "100.00%";
        QTest::newRow("third") << 1.0 << 3.0 << "33.33%";
        QTest::newRow("two thirds") << 2.0 << 3.0 << "66.67%";
        QTest::newRow("none") << 0.0 << 5.0 << "0.00%";
        // A whole of zero gives the fixed text "00.00%" instead of a division, unlike a part of
        // zero, which gives "0.00%".
        QTest::newRow("zero whole") << 5.0 << 0.0 << "00.00%";
        QTest::newRow("half up") << 1.0 << 16.0 << "6.25%";
        // 1/32 is exactly 3.125 %, a true tie in binary, and goes up to 3.13. In the next row
        // -3.125 also goes up, to -3.12, and not away from zero.
        QTest::newRow("half rounds up") << 1.0 << 32.0 << "3.13%";
        QTest::newRow("negative half rounds up") << -1.0 << 32.0 << "-3.12%";
    }
    void percent()
    {
        QFETCH(double, part);
        QFETCH(double, whole);
        QFETCH(QString, text);
        QCOMPARE(percentText(part, whole), text);
    }

    void timeRangeText()
    {
        // 2024-01-05 13:07:09 UTC and 2024-02-01 00:00:00 UTC.
        const TimeRange range(1704460029000LL, 1706745600000LL);
        QVERIFY(!range.isNull());
        QCOMPARE(range.toString(), QStringLiteral("Jan 5, 2024 13:07:09 - Feb 1, 2024 00:00:00"));
        // A null range can still be printed; both ends then show the start of the epoch.
        QVERIFY(TimeRange().isNull());
        QCOMPARE(TimeRange().toString(), QStringLiteral("Jan 1, 1970 00:00:00 - Jan 1, 1970 00:00:00"));
    }

    void randomBytes()
    {
        QCOMPARE(RandomUtil::randomBytes(16).size(), 16);
        QCOMPARE(RandomUtil::randomBytes(5).size(), 5);
        QVERIFY(RandomUtil::randomBytes(0).isEmpty());
        // A negative count is treated like zero.
        QVERIFY(RandomUtil::randomBytes(-3).isEmpty());
        QSet<QByteArray> seen;
        for (int i = 0; i < 100; ++i)
            seen.insert(RandomUtil::randomBytes(16));
        QCOMPARE(seen.size(), 100);
        // Every byte position changes: an odd count must not leave the tail fixed.
        QSet<char> lastBytes;
        for (int i = 0; i < 200; ++i)
            lastBytes.insert(RandomUtil::randomBytes(7).at(6));
        // 200 draws give about 139 different byte values on average, so 50 is a very loose limit
        // that a fixed byte still fails.
        QVERIFY(lastBytes.size() > 50);
    }

    void randomChance()
    {
        int trueCount = 0;
        for (int i = 0; i < 1000; ++i) {
            // Repeated in the loop because a wrong comparison at the limits would show only on
            // rare draws. Values outside 0 to 1 act like the nearest limit.
            QVERIFY(!RandomUtil::randomChance(0));
            QVERIFY(!RandomUtil::randomChance(-1));
            QVERIFY(RandomUtil::randomChance(1));
            QVERIFY(RandomUtil::randomChance(2));
            trueCount += RandomUtil::randomChance(0.5) ? 1 : 0;
        }
        // 500 hits are expected with a standard deviation of about 16, so the limits lie more than
        // nine deviations away.
        QVERIFY(trueCount > 350 && trueCount < 650);
    }
};

TOLVAR_TEST_CLASS(TextUtilTest)
#include "tst_text_util.moc"
