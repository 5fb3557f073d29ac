#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

class QWidget;

// The process-wide fonts: application, monospaced and emoji families and the
// larger variants of the application font. Built on the first call of
// global(), which needs the QApplication, and never changed afterwards.
class Typography {
public:
    static Typography &global();

    const QFont &applicationFont() const { return m_applicationFont; }
    const QFont &monospacedFont() const { return m_monospacedFont; }
    const QFont &emojiFont() const { return m_emojiFont; }
    const QFont &actionWidgetFont() const { return m_actionWidgetFont; }
    const QFont &buttonFont() const { return m_buttonFont; }
    const QFont &lightButtonFont() const { return m_lightButtonFont; }
    const QFont &lineEditFont() const { return m_lineEditFont; }

    // The folder of the font files shipped with the program, or empty.
    static QString customFontsDir();
    // Adds every "*.ttf" of the folder to the application's fonts; an empty
    // path counts as no folder (never the working directory). Answers the
    // number of fonts added.
    static int loadCustomFontsFromDisk(const QString &dir);

    // 1, 2 or 3 (FreeType); the first answer is kept.
    static int fontEngine(int argc, char **argv);

    // The emoji font sized so that its glyphs match the text font's letters.
    QFont emojiFontFor(const QFont &textFont) const;
    // One range per run of UTF-16 surrogates (characters beyond U+FFFF,
    // where nearly all emoji lie), formatted with emojiFontFor.
    QList<QTextLayout::FormatRange> emojiFormatRanges(const QTextLayout &layout) const;

    // A copy of first whose families are first's followed by second's.
    static QFont combined(const QFont &first, const QFont &second);
    // The point size, from the pixel size when only that is set; −1 for none.
    static double pointSizeOf(const QFont &font);
    static double pixelsToPoints(int pixels, double dpi);
    static void scaleFont(QFont &font, double factor);
    static void scaleWidgetFont(QWidget *widget, double factor);

    // Linux desktops share the 96-dpi convention of Windows and its size.
    static constexpr double ApplicationPointSize = 9.0;
    static constexpr double EmojiPointSize = 14.0;

private:
    Typography();
    Typography(const Typography &) = delete;
    Typography &operator=(const Typography &) = delete;

    void loadCustomFontsFromDisk();
    void updateApplicationFont();
    void updateMonospacedFont();
    void updateEmojiFont();

    QFont m_applicationFont;
    QFont m_monospacedFont;
    QFont m_emojiFont;
    QFont m_actionWidgetFont;
    QFont m_buttonFont;
    QFont m_lightButtonFont;
    QFont m_lineEditFont;
};

namespace typography_impl {

// Loads the files in turn; the first that cannot be opened stops the
// loading. Answers the number of fonts added.
int loadFontFiles(const QStringList &paths);
// The development-tree fonts folder when the executable folder lies in the
// source tree this module was built from, else empty.
QString developmentFontsDir(const QString &applicationDirPath);

} // namespace typography_impl
