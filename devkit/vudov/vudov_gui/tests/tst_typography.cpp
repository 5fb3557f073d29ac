/*
 * Checks font choice, font file loading and DPI arithmetic against the running system. The
 * typography tests read one shared Typography object and work out the expected families from the
 * fonts that are installed. The folder tests fill temporary directories, call the loader and
 * compare the number of files loaded with the messages caught by a LogCapture, which has to exist
 * before the call. The DPI tests are arithmetic on small values and on the resolution stored in an
 * image. A table-driven test takes its rows from the slot of the same name ending in _data.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/typography.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>

namespace {

// A real TrueType file of the system, for the loader to take.
QString systemTtfFile()
{
    // The search goes through subfolders and takes whichever file the iterator yields first, so
    // callers may rely on the suffix but not on a particular font. An absent folder gives an empty
    // string, on which the tests skip.
    QDirIterator it(QStringLiteral("/usr/share/fonts/truetype"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write or an error (-1) differs from the size and gives false. The file is closed
    // when the local object is destroyed, so the bytes are on disk once the caller goes on.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Restores the working directory when it goes.
class WorkingDirectory {
public:
    // The old directory is read in the initialiser list, before the body changes it; the other way
    // round the destructor would return to the new one.
    explicit WorkingDirectory(const QString &path)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// One character outside the basic plane, which a QString holds as two UTF-16 units. The ranges
// expected below therefore count 2 for one emoji.
const QString Smile = QString::fromUtf8("\xF0\x9F\x98\x8A");

} // namespace

class TypographyTest : public QObject {
    Q_OBJECT

private slots:
    void fonts()
    {
        const Typography &typography = Typography::global();
        const QStringList families = QFontDatabase().families();
        // The expected family depends on the machine: Roboto where it is installed, otherwise the
        // system's general font. The monospaced family follows the same rule with the fixed font.
        const QString application = families.contains(QStringLiteral("Roboto"))
                                        ? QStringLiteral("Roboto")
                                        : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        const QString monospaced = families.contains(QStringLiteral("Roboto Mono"))
                                       ? QStringLiteral("Roboto Mono")
                                       : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        QCOMPARE(typography.applicationFont().family(), application);
        QCOMPARE(typography.applicationFont().pointSizeF(), 9.0);
        QCOMPARE(typography.monospacedFont().family(), monospaced);
        QCOMPARE(typography.monospacedFont().pointSizeF(), 9.0);
        QCOMPARE(typography.emojiFont().family(), QStringLiteral("Noto Color Emoji"));
        QCOMPARE(typography.emojiFont().pointSizeF(), 14.0);
        QCOMPARE(typography.emojiFont().hintingPreference(), QFont::PreferNoHinting);
        QCOMPARE(typography.actionWidgetFont().pointSizeF(), 10.0);
        QCOMPARE(typography.lightButtonFont().pointSizeF(), 10.0);
        QCOMPARE(typography.buttonFont().pointSizeF(), 10.5);
        QCOMPARE(typography.lineEditFont().pointSizeF(), 10.5);
        QCOMPARE(typography.buttonFont().family(), application);
        // Addresses are compared here, so both calls must give the same object and not merely an
        // equal one.
        QCOMPARE(&Typography::global(), &typography);
        QCOMPARE(Typography::fontEngine(0, nullptr), 3);
    }

    void fontsFolder()
    {
        // Neither an installed folder nor the development tree's fonts exist.
        QCOMPARE(Typography::customFontsDir(), QString());
        QCOMPARE(typography_impl::developmentFontsDir(QStringLiteral("/opt/elsewhere/bin")), QString());
    }

    void emojiFontFor()
    {
        QFont text(Typography::global().applicationFont());
        text.setPointSizeF(12);
        text.setItalic(true);
        // The emoji font takes over the family but keeps the italic style of the text font. Its
        // size is derived, so the test asks just for a positive one.
        const QFont emoji = Typography::global().emojiFontFor(text);
        QCOMPARE(emoji.family(), QStringLiteral("Noto Color Emoji"));
        QVERIFY(emoji.italic());
        QVERIFY(emoji.pointSizeF() > 0);
    }

    void emojiFormatRanges_data()
    {
        QTest::addColumn<QString>("text");
        // Ranges are written as start+length, parted by spaces, which lets one string column hold
        // a whole list. An empty string stands for no range.
        QTest::addColumn<QString>("ranges");
        // The letter is at 0, the emoji at 1-2 and 3-4, and the last letter at 5. Neighbouring
        // emoji join into one range, 1+4, rather than 1+2 3+2.
        QTest::newRow("letter, two emoji, letter")
            << QLatin1Char('a') + Smile + Smile + QLatin1Char('b') << QStringLiteral("1+4");
        // The letter at 2 splits the emoji, so the second range starts at 3.
        QTest::newRow("emoji, letter, emoji") << Smile + QLatin1Char('a') + Smile << QStringLiteral("0+2 3+2");
        QTest::newRow("letters only") << QStringLiteral("abc") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("emoji only") << Smile << QStringLiteral("0+2");
    }

    void emojiFormatRanges()
    {
        QFETCH(QString, text);
        QFETCH(QString, ranges);
        QTextLayout layout(text, Typography::global().applicationFont());
        const QList<QTextLayout::FormatRange> actual = Typography::global().emojiFormatRanges(layout);
        QStringList parts;
        for (const QTextLayout::FormatRange &range : actual) {
            parts << QStringLiteral("%1+%2").arg(range.start).arg(range.length);
            // QCOMPARE leaves the slot on a mismatch, so a wrong family ends the test before the
            // joined ranges are compared.
            QCOMPARE(range.format.font().family(), QStringLiteral("Noto Color Emoji"));
        }
        QCOMPARE(parts.join(QLatin1Char(' ')), ranges);
    }

    void sizes()
    {
        QFont pixels;
        pixels.setPixelSize(24);
        // A font sized in pixels has no point size of its own, so it is converted: 24 * 72 / 96 =
        // 18.
        QCOMPARE(Typography::pointSizeOf(pixels), 18.0);
        QFont points;
        points.setPointSizeF(10.5);
        QCOMPARE(Typography::pointSizeOf(points), 10.5);
        // The DPI is the second argument: 15 * 72 / 120 = 9.
        QCOMPARE(Typography::pixelsToPoints(15, 120), 9.0);

        // Scaling changes the font in place and keeps its unit. A pixel size is a whole number, so
        // 24 * 1.3 = 31.2 becomes 31, while the point size below goes from 10.5 to exactly 21.
        Typography::scaleFont(pixels, 1.3);
        QCOMPARE(pixels.pixelSize(), 31);
        Typography::scaleFont(points, 2);
        QCOMPARE(points.pointSizeF(), 21.0);
    }

    void combined()
    {
        QFont first;
        first.setFamilies({QStringLiteral("Segoe UI")});
        first.setPointSizeF(11);
        QFont emoji(QStringLiteral("Segoe UI Emoji"));
        emoji.setPointSizeF(14);
        // The families are joined in argument order, which makes the second a fallback for glyphs
        // the first lacks. The size comes from the first font, 11 and not 14.
        const QFont result = Typography::combined(first, emoji);
        QCOMPARE(result.families(), (QStringList {QStringLiteral("Segoe UI"), QStringLiteral("Segoe UI Emoji")}));
        QCOMPARE(result.pointSizeF(), 11.0);
    }
};
TOLVAR_TEST_CLASS(TypographyTest)

class FontFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void absentFolder()
    {
        QTemporaryDir temp;
        // The temporary directory exists but this subfolder is never created.
        const QString path = temp.path() + QStringLiteral("/fonts");
        test_support::LogCapture log;
        QCOMPARE(Typography::loadCustomFontsFromDisk(path), 0);
        const auto lines = log.matching(QStringLiteral("Font directory not found: "));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtWarningMsg);
        QVERIFY(lines.first().message.contains(path));
    }

    void emptyPathNeverMeansTheWorkingDirectory()
    {
        const QString ttf = systemTtfFile();
        if (ttf.isEmpty())
            QSKIP("no TrueType file under /usr/share/fonts/truetype");
        QTemporaryDir temp;
        // The working directory gets a loadable font, so a loader that took the empty path for the
        // current folder would return 1 instead of 0.
        QVERIFY(QFile::copy(ttf, temp.filePath(QStringLiteral("planted.ttf"))));
        // Declared after temp and so destroyed before it: the process has left the folder by the
        // time it is removed.
        WorkingDirectory cwd(temp.path());
        test_support::LogCapture log;
        QCOMPARE(Typography::loadCustomFontsFromDisk(QString()), 0);
        QCOMPARE(log.matching(QStringLiteral("Font directory not found: ")).size(), 1);
        // The same folder named explicitly is loaded.
        QCOMPARE(Typography::loadCustomFontsFromDisk(temp.path()), 1);
    }

    void folderWithoutFonts()
    {
        QTemporaryDir temp;
        QVERIFY(writeFile(temp.filePath(QStringLiteral("readme.txt")), "no fonts"));
        // A directory whose name matches the pattern must not be counted as a font file.
        QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("folder.ttf")));
        test_support::LogCapture log;
        QCOMPARE(Typography::loadCustomFontsFromDisk(temp.path()), 0);
        QCOMPARE(log.matching(QStringLiteral("No *.ttf files found in ")).size(), 1);
    }

    void brokenFont()
    {
        const QString ttf = systemTtfFile();
        if (ttf.isEmpty())
            QSKIP("no TrueType file under /usr/share/fonts/truetype");
        QTemporaryDir temp;
        const QString broken = temp.filePath(QStringLiteral("broken.ttf"));
        // 17 bytes repeated 20 times make 340 bytes without a font in them, so the file opens and
        // reads normally and fails when it is taken as a font.
        QVERIFY(writeFile(broken, QByteArray("not a font at all").repeated(20)));
        QVERIFY(QFile::copy(ttf, temp.filePath(QStringLiteral("good.ttf"))));
        test_support::LogCapture log;
        // Loading goes on after a broken file, whatever the listing order.
        QCOMPARE(Typography::loadCustomFontsFromDisk(temp.path()), 1);
        const auto lines = log.matching(QStringLiteral("Failed to load font: "));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtWarningMsg);
        QVERIFY(lines.first().message.contains(broken));
    }

    void fileThatCannotBeOpenedStopsTheLoading()
    {
        const QString ttf = systemTtfFile();
        if (ttf.isEmpty())
            QSKIP("no TrueType file under /usr/share/fonts/truetype");
        QTemporaryDir temp;
        const QString first = temp.filePath(QStringLiteral("a.ttf"));
        const QString third = temp.filePath(QStringLiteral("c.ttf"));
        QVERIFY(QFile::copy(ttf, first));
        QVERIFY(QFile::copy(ttf, third));
        test_support::LogCapture log;
        // The second file went away between the listing and its opening.
        QCOMPARE(typography_impl::loadFontFiles({first, temp.filePath(QStringLiteral("b.ttf")), third}), 1);
        QCOMPARE(log.records().size(), 0);
    }
};
TOLVAR_TEST_CLASS(FontFoldersTest)

class DpiTest : public QObject {
    Q_OBJECT

private slots:
    void scaled_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("scaled");
        // The rule is qRound(value * dpi / 96), so 10 at 144 DPI gives 15. Halves go away from
        // zero for positive values: 4.5 becomes 5.
        QTest::newRow("96: 10") << 96 << 10 << 10;
        QTest::newRow("144: 10") << 144 << 10 << 15;
        QTest::newRow("144: 3 is qRound(4.5)") << 144 << 3 << 5;
        QTest::newRow("120: -3 is qRound(-3.75)") << 120 << -3 << -4;
        QTest::newRow("120: 5 is qRound(6.25)") << 120 << 5 << 6;
        QTest::newRow("120: 0") << 120 << 0 << 0;
    }

    void scaled()
    {
        QFETCH(int, dpi);
        QFETCH(int, value);
        QFETCH(int, scaled);
        // Both axes share one DPI, so a single expected number serves for margins and for both
        // sides of a size.
        const Dpi d(dpi, dpi, 1.0);
        QCOMPARE(d.scaled(value), scaled);
        QCOMPARE(d.scaledMargins(value), QMargins(scaled, scaled, scaled, scaled));
        QCOMPARE(d.scaled(QMargins(value, 0, value, 0)), QMargins(scaled, 0, scaled, 0));
        QCOMPARE(d.scaled(QSize(value, value)), QSize(scaled, scaled));
    }

    void forms()
    {
        QCOMPARE(Dpi().toString(), Dpi(96, 96, 1.0).toString());
        const Dpi d(144, 144, 1.0);
        QCOMPARE(d.scaled(QSize(540, 400)), QSize(810, 600));
        // The inverse multiplies by 96 / dpi: 15 * 96 / 144 = 10, and 5 * 96 / 120 = 4.
        QCOMPARE(d.unscaled(15), 10);
        QCOMPARE(Dpi(120, 120, 1.0).unscaled(5), 4);
        // Fractional forms: width by the horizontal DPI, not rounded.
        const Dpi wide(120, 144, 1.0);
        QCOMPARE(wide.scaled(QSizeF(3, 3)), QSizeF(3.75, 4.5));
        QCOMPARE(wide.scaled(3.0), 3.75);
        // The integer overload goes by the vertical DPI, unlike the fractional one above: 3 * 144
        // / 96 = 4.5 rounds to 5, whereas the horizontal 120 would give 3.75 and so 4.
        QCOMPARE(wide.scaled(3), 5);
        // The pixel ratio and the vertical DPI both take part in the comparison, even when the
        // horizontal DPI agrees.
        QVERIFY(Dpi() != Dpi(96, 96, 2.0));
        QVERIFY(Dpi() != Dpi(96, 120, 1.0));
        QVERIFY(!(Dpi() != Dpi(96, 96, 1.0)));
    }

    void ofImages_data()
    {
        QTest::addColumn<int>("dotsPerMeter");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("expected");
        // 120 DPI = 4724 dots per metre, 144 DPI = 5669.
        QTest::newRow("120 DPI") << 4724 << 1.0 << Dpi(120, 120, 1.0).toString();
        QTest::newRow("144 DPI") << 5669 << 1.0 << Dpi(144, 144, 1.0).toString();
        // An inch is 0.0254 m, so 3780 * 0.0254 = 96.01. The result has to be rounded: 4724 *
        // 0.0254 = 119.99 would be cut to 119. The ratio of 2 is carried along and does not
        // multiply the DPI.
        QTest::newRow("ratio 2") << 3780 << 2.0 << Dpi(96, 96, 2.0).toString();
    }

    void ofImages()
    {
        QFETCH(int, dotsPerMeter);
        QFETCH(double, ratio);
        QFETCH(QString, expected);
        QImage image(8, 8, QImage::Format_ARGB32);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.setDevicePixelRatio(ratio);
        QCOMPARE(Dpi(&image).toString(), expected);
    }
};
TOLVAR_TEST_CLASS(DpiTest)

#include "tst_typography.moc"
