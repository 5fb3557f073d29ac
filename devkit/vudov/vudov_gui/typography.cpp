/*
 * Registers the bundled font files with Qt and derives from them the fonts that the GUI shares
 * through one lazily built instance. The order in the constructor matters: files are loaded before
 * families are looked up, and the application font is set before the monospaced and larger fonts
 * are copied from it. The remaining functions work on fonts passed in: they size emoji to match a
 * text, mark emoji runs in a layout, and convert or scale sizes.
 */
#include "vudov_gui/typography.h"

#include "vudov_core/standard_dirs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextCharFormat>
#include <QWidget>
#include <QtDebug>

namespace {

const char RobotoFamily[] = "Roboto";
const char RobotoMonoFamily[] = "Roboto Mono";
const char NotoColorEmojiFamily[] = "Noto Color Emoji";

// The match is exact and case-sensitive, so the wanted name must be spelled as QFontDatabase
// reports it.
QString familyOrFallback(const QStringList &families, const QString &wanted, const QString &fallback)
{
    return families.contains(wanted) ? wanted : fallback;
}

} // namespace

Typography &Typography::global()
{
    static Typography typography;
    return typography;
}

Typography::Typography()
{
    loadCustomFontsFromDisk();
    updateApplicationFont();
    updateMonospacedFont();
    updateEmojiFont();
    // With the application font at 9 points, this gives 10 points here and 10.5 for the largest
    // variant below.
    QFont larger = m_applicationFont;
    larger.setPointSizeF(m_applicationFont.pointSizeF() + 1.0);
    m_actionWidgetFont = larger;
    m_lightButtonFont = larger;
    QFont largest = m_applicationFont;
    largest.setPointSizeF(m_applicationFont.pointSizeF() + 1.5);
    m_buttonFont = largest;
    m_lineEditFont = largest;
}

// An installed folder wins over the development one. The result may be empty, which
// loadCustomFontsFromDisk() turns into a warning and no fonts.
QString Typography::customFontsDir()
{
    const QString installed = StandardDirs::resourcesDir().absolutePath() + QStringLiteral("/fonts");
    if (QFileInfo(installed).isDir())
        return installed;
    return typography_impl::developmentFontsDir(QCoreApplication::applicationDirPath());
}

void Typography::loadCustomFontsFromDisk()
{
    loadCustomFontsFromDisk(customFontsDir());
}

int Typography::loadCustomFontsFromDisk(const QString &dir)
{
    // An empty path would name the working directory: an autostarted panel
    // runs in the home folder, whose font files are nobody's choice.
    if (dir.isEmpty() || !QDir(dir).exists()) {
        qWarning() << "Font directory not found: " << dir;
        return 0;
    }
    const QDir fontsDir(dir);
    // Symbolic links are skipped, and subfolders are not searched. QDir matches name filters
    // without regard to case, so "A.TTF" is found too.
    const QFileInfoList files = fontsDir.entryInfoList(
        {QStringLiteral("*.ttf")}, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    if (files.isEmpty()) {
        qWarning() << "No *.ttf files found in " << dir;
        return 0;
    }
    QStringList paths;
    for (const QFileInfo &file : files)
        paths << file.absoluteFilePath();
    return typography_impl::loadFontFiles(paths);
}

int typography_impl::loadFontFiles(const QStringList &paths)
{
    int loaded = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            break;
        // Data that Qt rejects is only reported and the loop goes on, unlike a file that cannot be
        // opened. Of three files with a damaged second one, two are counted; if the second cannot
        // be opened, the answer is 1.
        if (QFontDatabase::addApplicationFontFromData(file.readAll()) == -1)
            qWarning() << "Failed to load font: " << path;
        else
            ++loaded;
    }
    return loaded;
}

QString typography_impl::developmentFontsDir(const QString &applicationDirPath)
{
    const QString sourceRoot = QStringLiteral(VUDOV_GUI_SOURCE_ROOT);
    // The added slash keeps a sibling folder out: with the root "/src/gui", "/src/gui/bin" passes
    // but "/src/gui2" does not.
    if (applicationDirPath != sourceRoot && !applicationDirPath.startsWith(sourceRoot + QLatin1Char('/')))
        return QString();
    const QString fonts = QStringLiteral(VUDOV_GUI_DEVELOPMENT_FONTS_DIR);
    return QFileInfo(fonts).isDir() ? fonts : QString();
}

void Typography::updateApplicationFont()
{
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QString family = familyOrFallback(QFontDatabase().families(), QLatin1String(RobotoFamily), fallback);
    qDebug() << "Using Application font: " << family;
    m_applicationFont = QFont(family);
    m_applicationFont.setPointSizeF(ApplicationPointSize);
}

void Typography::updateMonospacedFont()
{
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QString family = familyOrFallback(QFontDatabase().families(), QLatin1String(RobotoMonoFamily), fallback);
    qDebug() << "Using Monospaced font: " << family;
    // Starts from the application font so that the size is the same; updateApplicationFont() must
    // have run before.
    m_monospacedFont = m_applicationFont;
    m_monospacedFont.setFamily(family);
}

void Typography::updateEmojiFont()
{
    // There is no check and no fallback here: if the family is not installed, Qt's font matching
    // picks a substitute.
    const QString family = QLatin1String(NotoColorEmojiFamily);
    qDebug() << "Using Emoji font: " << family;
    m_emojiFont = QFont(family);
    m_emojiFont.setPointSizeF(EmojiPointSize);
    m_emojiFont.setHintingPreference(QFont::PreferNoHinting);
}

int Typography::fontEngine(int argc, char **argv)
{
    // Zero means not decided yet. Once an answer is stored, the arguments of later calls are
    // ignored.
    static int engine = 0;
    if (engine != 0)
        return engine;
    // The bound keeps argv[i + 1] inside the array, so a trailing "-platform" without a value is
    // passed over. Only the first "-platform" counts.
    for (int i = 0; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0) {
            if (QByteArray(argv[i + 1]).contains("fontengine=freetype"))
                engine = 3;
            break;
        }
    }
    // Qt on Linux draws with FreeType.
    if (engine == 0)
        engine = 3;
    return engine;
}

QFont Typography::emojiFontFor(const QFont &textFont) const
{
    QFont emoji = m_emojiFont;
    const double size = pointSizeOf(textFont);
    emoji.setPointSizeF(size);
    // Measures a sample emoji at the text's size and subtracts its excess height from an enlarged
    // size. For 10-point text and a glyph 12 points high, the result is 13.8 - (12 - 10) = 11.8
    // points.
    const QFontMetrics metrics(emoji);
    const double height =
        pixelsToPoints(metrics.boundingRect(QString::fromUtf8("\xF0\x9F\x98\x8A")).height(), metrics.fontDpi());
    emoji.setPointSizeF(1.38 * size - (height - size));
    // Family, size and hinting are set explicitly and stay; attributes not set, such as weight,
    // are taken from the text font.
    return emoji.resolve(textFont);
}

QList<QTextLayout::FormatRange> Typography::emojiFormatRanges(const QTextLayout &layout) const
{
    QList<QTextLayout::FormatRange> ranges;
    const QString text = layout.text();
    if (text.isEmpty())
        return ranges;
    QTextCharFormat format;
    bool formatMade = false;
    for (int i = 0; i < text.size();) {
        if (text.at(i).category() != QChar::Other_Surrogate) {
            ++i;
            continue;
        }
        // Adjacent emoji share one range: in "a", two emoji, "b", each emoji takes two UTF-16
        // units, so the range starts at 1 with length 4.
        const int start = i;
        while (i < text.size() && text.at(i).category() == QChar::Other_Surrogate)
            ++i;
        // Sizing the emoji font involves measuring, so it is done once, and only for text that
        // contains a surrogate.
        if (!formatMade) {
            format.setFont(emojiFontFor(layout.font()), QTextCharFormat::FontPropertiesAll);
            formatMade = true;
        }
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = i - start;
        range.format = format;
        ranges << range;
    }
    return ranges;
}

QFont Typography::combined(const QFont &first, const QFont &second)
{
    const auto familiesOf = [](const QFont &font) {
        const QStringList families = font.families();
        // families() can be empty for a font that was given a single family name, so family()
        // stands in for it.
        return families.isEmpty() ? QStringList {font.family()} : families;
    };
    QFont result = first;
    result.setFamilies(familiesOf(first) + familiesOf(second));
    return result;
}

double Typography::pointSizeOf(const QFont &font)
{
    // Qt reports -1 as the point size of a font that was sized in pixels.
    if (!qFuzzyCompare(font.pointSizeF(), -1.0))
        return font.pointSizeF();
    if (font.pointSize() != -1)
        return font.pointSize();
    if (font.pixelSize() == -1)
        return -1;
    return pixelsToPoints(font.pixelSize(), QFontMetricsF(font).fontDpi());
}

double Typography::pixelsToPoints(int pixels, double dpi)
{
    // A point is 1/72 inch: 16 pixels at 96 dpi are 16 * 72 / 96 = 12 points.
    return pixels * 72.0 / dpi;
}

void Typography::scaleFont(QFont &font, double factor)
{
    if (font.pixelSize() != -1)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    else if (font.pointSizeF() != -1)
        font.setPointSizeF(font.pointSizeF() * factor);
}

// Scales the widget's current font, so repeated calls multiply: 1.25 applied twice gives 1.5625.
void Typography::scaleWidgetFont(QWidget *widget, double factor)
{
    QFont font = widget->font();
    scaleFont(font, factor);
    widget->setFont(font);
}
