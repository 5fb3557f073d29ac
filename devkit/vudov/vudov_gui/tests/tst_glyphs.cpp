/*
 * Checks the stored glyph drawings and the SvgIcon class that loads, renders and tints them. One
 * slot walks the whole resource folder, while the others use single glyphs or small drawings
 * written in place. Rendered images are judged by their size and by the alpha or colour of pixels,
 * and failures by the messages they log. Nothing is shown on screen: the path under test runs from
 * SVG bytes to a QImage or QIcon.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/impl/check_mark_icon.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/svg_icon.h"

#include <QDir>
#include <QResource>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Counts pixels with any alpha above 0, so faint pixels on smoothed edges count as well as solid
// ones.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

QString viewBoxOf(const QByteArray &svg)
{
    QXmlStreamReader reader(svg);
    // Returns on the first element, which is the root, so the loop body runs at most once. Data
    // without an element gives a null string.
    while (reader.readNextStartElement())
        return reader.attributes().value(QLatin1String("viewBox")).toString();
    return QString();
}

} // namespace

class GlyphsTest : public QObject {
    Q_OBJECT

private slots:
    void everyGlyphIsAGreyDrawingOn16By16()
    {
        Glyphs::load(QStringLiteral("arrowDown"));
        const QStringList files = QDir(Glyphs::resourceFolder()).entryList(QDir::Files, QDir::Name);
        // Adding or removing a glyph file means changing this number.
        QCOMPARE(files.size(), 138);
        for (const QString &file : files) {
            QVERIFY2(file.endsWith(QLatin1String(".svg")), qPrintable(file));
            // Stored as they are: each is parsed straight from the resource.
            QCOMPARE(QResource(Glyphs::resourceFolder() + file).compressionAlgorithm(), QResource::NoCompression);
            // Drops the four characters of ".svg", as load takes the bare name: "plus.svg" becomes
            // "plus".
            const SvgIcon icon = Glyphs::load(file.chopped(4));
            QVERIFY2(!icon.isNull(), qPrintable(file));
            QCOMPARE(viewBoxOf(icon.data()), QStringLiteral("0 0 16 16"));
            const QImage image = icon.toImage(QSize(32, 32));
            QCOMPARE(image.size(), QSize(32, 32));
            // At least 21 of the 1024 pixels have to be touched, which catches a drawing that
            // parses but renders empty.
            QVERIFY2(opaquePixels(image) > 20, qPrintable(file));
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Grey means equal red, green and blue. Clear pixels read as 0, 0, 0 and pass
                    // too.
                    if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                        QFAIL(qPrintable(QStringLiteral("%1 at %2,%3").arg(file).arg(x).arg(y)));
                }
            }
        }
    }

    void namedGlyphs()
    {
        const QList<const SvgIcon *> named = {&Glyphs::arrowDown(),   &Glyphs::arrowLeft(), &Glyphs::arrowRight(),
                                              &Glyphs::arrowUp(),     &Glyphs::broom(),     &Glyphs::browseFiles(),
                                              &Glyphs::information(), &Glyphs::paperClip(), &Glyphs::quit(),
                                              &Glyphs::saveFile(),    &Glyphs::settings(),  &Glyphs::windowClose(),
                                              &Glyphs::windowUndock()};
        for (const SvgIcon *icon : named)
            QVERIFY(!icon->isNull());
        QCOMPARE(Glyphs::settings().data(), Glyphs::load(QStringLiteral("settings")).data());
        // The getter hands out the same object each time, so the addresses collected above stay
        // valid.
        QCOMPARE(&Glyphs::settings(), &Glyphs::settings());
    }

    void failures()
    {
        test_support::LogCapture log;
        // A missing glyph gives a null icon and one critical message, not a crash. The message has
        // the full path in quotes.
        QVERIFY(Glyphs::load(QStringLiteral("noSuchGlyph")).isNull());
        const auto unreadable = log.matching(QStringLiteral("Cannot read svg file:"));
        QCOMPARE(unreadable.size(), 1);
        QCOMPARE(unreadable.first().type, QtCriticalMsg);
        QVERIFY(unreadable.first().message.contains(QLatin1String("\":/vudov_glyphs_impl/noSuchGlyph.svg\"")));

        log.clear();
        QVERIFY(SvgIcon::fromData("<svg but not quite").isNull());
        // Broken text and empty data are both refused, each with its own message, which makes two.
        QVERIFY(SvgIcon::fromData(QByteArray()).isNull());
        QCOMPARE(log.matching(QStringLiteral("Invaid svg data")).size(), 2);

        // A null icon renders as a transparent image of the size asked for.
        log.clear();
        const QImage blank = SvgIcon().toImage(QSize(7, 5));
        QCOMPARE(blank.size(), QSize(7, 5));
        QCOMPARE(opaquePixels(blank), 0);
        QCOMPARE(log.matching(QStringLiteral("Cannot render svg. Blank QImage will be returned.")).size(), 1);
        QVERIFY(SvgIcon().toIcon(*MPalette::defaultPalette()).isNull());
    }

    void loadKeepsTheIconOnFailure()
    {
        SvgIcon icon = Glyphs::load(QStringLiteral("plus"));
        const QByteArray before = icon.data();
        test_support::LogCapture log;
        QVERIFY(!icon.load(QStringLiteral("/nonexistent/plus.svg")));
        // A failed load leaves the earlier drawing in place, so an icon in use does not turn
        // blank.
        QCOMPARE(icon.data(), before);
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("minus.svg"));
        // The copy gives the same drawing an ordinary path on disk, showing that load is not tied
        // to the resource folder.
        QVERIFY(QFile::copy(Glyphs::resourceFolder() + QStringLiteral("minus.svg"), path));
        QVERIFY(icon.load(path));
        QCOMPARE(icon.data(), Glyphs::load(QStringLiteral("minus")).data());
    }

    void keepAspectRatio()
    {
        // A wide image: the square drawing is centred, the sides stay clear.
        const SvgIcon square = SvgIcon::fromData(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\"/></svg>");
        const QImage kept = square.toImage(QSize(64, 32), Qt::KeepAspectRatio);
        QCOMPARE(kept.size(), QSize(64, 32));
        // The square's side is the smaller dimension, 32, so it covers columns 16 to 47 of 64.
        // Columns 2 and 61 are therefore clear and column 32 is solid.
        QCOMPARE(opaquePixels(kept), 32 * 32);
        QCOMPARE(qAlpha(kept.pixel(2, 16)), 0);
        QCOMPARE(qAlpha(kept.pixel(61, 16)), 0);
        QCOMPARE(qAlpha(kept.pixel(32, 16)), 255);
        QCOMPARE(opaquePixels(square.toImage(QSize(64, 32), Qt::IgnoreAspectRatio)), 64 * 32);
    }

    void designSizeAtDpi()
    {
        // 16 design pixels at 144 DPI are 24 logical ones, and ratio 2 makes them 48 in the image.
        const QImage image = Glyphs::settings().toImage(QSizeF(16, 16), Dpi(144, 144, 2.0));
        QCOMPARE(image.size(), QSize(48, 48));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        // A fractional size is rounded to whole pixels: 10.4 gives 10.
        QCOMPARE(Glyphs::settings().toImage(QSizeF(10.4, 10.4), Dpi()).size(), QSize(10, 10));
    }

    void toIconTintsActiveAndDisabled()
    {
        const MPalette &palette = *MPalette::defaultPalette();
        const QIcon icon = Glyphs::information().toIcon(palette);
        QVERIFY(!icon.isNull());
        // For a grey glyph the icon lists sizes for the active and disabled modes, and none for
        // the normal one.
        QVERIFY(icon.availableSizes(QIcon::Normal).isEmpty());
        QCOMPARE(icon.availableSizes(QIcon::Active), (QList<QSize> {QSize(32, 32)}));
        QCOMPARE(icon.availableSizes(QIcon::Disabled), (QList<QSize> {QSize(32, 32)}));
        const QImage glyph = Glyphs::information().toImage(QSize(32, 32));
        const QImage active =
            icon.pixmap(QSize(32, 32), QIcon::Active).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled =
            icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        // The expected image is made by hand from the untinted glyph, with the first text colour
        // for active and a weaker one for disabled.
        QCOMPARE(active, ColorAdjustment(0, 0, 0, palette.text(0)).apply(glyph));
        QCOMPARE(disabled, ColorAdjustment(0, 0, 0, palette.text(2)).apply(glyph));
        int maxDisabledAlpha = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                maxDisabledAlpha = qMax(maxDisabledAlpha, qAlpha(disabled.pixel(x, y)));
        // Integer division makes this 112, so even the strongest pixel of the disabled glyph is
        // less than half opaque.
        QCOMPARE(maxDisabledAlpha, 113 * 255 / 256);

        // A coloured drawing is used as it is, for the normal mode.
        const SvgIcon coloured = SvgIcon::fromData(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><rect width=\"16\" height=\"16\" "
            "fill=\"#ff0000\"/></svg>");
        const QIcon plain = coloured.toIcon(palette);
        // The red drawing is listed for the normal mode and gets no disabled variant.
        QCOMPARE(plain.availableSizes(QIcon::Normal), (QList<QSize> {QSize(32, 32)}));
        QVERIFY(plain.availableSizes(QIcon::Disabled).isEmpty());
    }

    void checkMark()
    {
        const SvgIcon &mark = mstyle_impl::checkMarkIcon();
        QVERIFY(!mark.isNull());
        QCOMPARE(viewBoxOf(mark.data()), QStringLiteral("0 0 16 16"));
        // Ten image pixels per view-box unit: the stroke passes through its
        // three points, and the rest of the box stays clear.
        const QImage image = mark.toImage(QSize(160, 160));
        // Points are in view-box units, so 12.5, 5.5 is read at pixel 125, 55.
        for (const QPointF &point : {QPointF(12.5, 5.5), QPointF(6.5, 11.5), QPointF(3.5, 8.5)})
            QVERIFY(qAlpha(image.pixel((point * 10).toPoint())) == 255);
        // The middle of 12.5, 5.5 and 6.5, 11.5 is 9.5, 8.5.
        QCOMPARE(qAlpha(image.pixel(QPoint(95, 85))), 255); // midway along the long stroke
        for (const QPoint &clear : {QPoint(30, 30), QPoint(130, 130), QPoint(80, 40), QPoint(140, 20)})
            QCOMPARE(qAlpha(image.pixel(clear)), 0);
        // The mark is built once and shared, so a second call returns the same object.
        QCOMPARE(&mstyle_impl::checkMarkIcon(), &mark);
    }
};
TOLVAR_TEST_CLASS(GlyphsTest)

#include "tst_glyphs.moc"
