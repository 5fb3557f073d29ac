// Tinting and rendering run on every repaint of the kit's widgets: each
// figure stands beside the plain Qt operation it replaces, in the same run.
#include "bench_main.h"

#include "vudov_gui/color_adjustment.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/mpalette.h"
#include "vudov_gui/svg_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Times ColorAdjustment and SvgIcon beside bare Qt work: a SourceIn fill for tinting, a format
// conversion for the adjustments, a QSvgRenderer for the glyphs. Inputs are built ahead of each
// timed loop, so their cost stays out of the figures, and DoNotOptimize on the result's bits keeps
// the compiler from dropping the work. The BENCHMARK lines register the functions before main
// starts; main creates the application and then runs them.
QImage glyphImage()
{
    return Glyphs::settings().toImage(QSize(32, 32));
}

void BM_ColorizeAdjustment(benchmark::State &state)
{
    const QImage glyph = glyphImage();
    // The three zeros are the amounts that the adjustment benchmarks below set one at a time; here
    // only the colour is given.
    const ColorAdjustment tint(0, 0, 0, MPalette::defaultPalette()->text(1));
    for (auto _ : state) {
        QImage tinted = tint.apply(glyph);
        benchmark::DoNotOptimize(tinted.constBits());
    }
}
BENCHMARK(BM_ColorizeAdjustment);

// The plain way to tint a monochrome image: fill a copy through its alpha.
void BM_ColorizeSourceInBaseline(benchmark::State &state)
{
    const QImage glyph = glyphImage();
    const QColor color = MPalette::defaultPalette()->text(1);
    for (auto _ : state) {
        // The fill works in place, so each iteration needs a fresh deep copy of the untinted
        // glyph, and that copy counts as part of the cost.
        QImage tinted = glyph.copy();
        QPainter painter(&tinted);
        // SourceIn scales the colour by the alpha already in the image: a pixel of alpha 128 ends
        // at about half opacity, a transparent one stays transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
        painter.end();
        benchmark::DoNotOptimize(tinted.constBits());
    }
}
BENCHMARK(BM_ColorizeSourceInBaseline);

QImage colourfulImage()
{
    QImage image(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The masks wrap each channel at 256: x = 300, y = 10 gives red 44, green 10 and blue 54.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(x & 0xFF, y & 0xFF, (x + y) & 0xFF, 0xFF);
    }
    return image;
}

void adjustmentPass(benchmark::State &state, const ColorAdjustment &adjustment)
{
    const QImage image = colourfulImage();
    for (auto _ : state) {
        QImage adjusted = adjustment.apply(image);
        benchmark::DoNotOptimize(adjusted.constBits());
    }
    // One iteration covers 1.048576 megapixels, and kIsRate divides the total by the measured
    // time: 100 iterations in 2 s give about 52.4.
    state.counters["MP/s"] = benchmark::Counter(double(image.width()) * image.height() / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_HueShift1024(benchmark::State &state)
{
    adjustmentPass(state, ColorAdjustment(40, 0, 0));
}
BENCHMARK(BM_HueShift1024)->Unit(benchmark::kMillisecond);

void BM_Saturation1024(benchmark::State &state)
{
    adjustmentPass(state, ColorAdjustment(0, 50, 0));
}
BENCHMARK(BM_Saturation1024)->Unit(benchmark::kMillisecond);

void BM_Lightness1024(benchmark::State &state)
{
    adjustmentPass(state, ColorAdjustment(0, 0, 30));
}
BENCHMARK(BM_Lightness1024)->Unit(benchmark::kMillisecond);

// One pass that only copies every pixel into the same format.
void BM_ConvertToArgb32Baseline1024(benchmark::State &state)
{
    // The source must differ in format from the target, since converting to the same format would
    // only share the data and touch no pixel.
    const QImage image = colourfulImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QImage converted = image.convertToFormat(QImage::Format_ARGB32);
        benchmark::DoNotOptimize(converted.constBits());
    }
    state.counters["MP/s"] = benchmark::Counter(double(image.width()) * image.height() / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertToArgb32Baseline1024)->Unit(benchmark::kMillisecond);

QList<SvgIcon> allGlyphs()
{
    Glyphs::load(QStringLiteral("settings"));
    QList<SvgIcon> icons;
    // Dropping four characters turns a name such as "settings.svg" into "settings", so each file
    // here needs a suffix of that length.
    for (const QString &file : QDir(Glyphs::resourceFolder()).entryList(QDir::Files, QDir::Name))
        icons << Glyphs::load(file.chopped(4));
    return icons;
}

void BM_AllGlyphsToImage32AtRatio2(benchmark::State &state)
{
    const QList<SvgIcon> icons = allGlyphs();
    const Dpi dpi(96, 96, 2.0);
    for (auto _ : state) {
        for (const SvgIcon &icon : icons) {
            QImage image = icon.toImage(QSizeF(32, 32), dpi);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["glyphs"] = double(icons.size());
}
BENCHMARK(BM_AllGlyphsToImage32AtRatio2)->Unit(benchmark::kMillisecond);

void BM_AllGlyphsBareSvgRendererBaseline(benchmark::State &state)
{
    QList<QByteArray> documents;
    for (const SvgIcon &icon : allGlyphs())
        documents << icon.data();
    for (auto _ : state) {
        for (const QByteArray &document : documents) {
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised memory, and the glyph is painted over what is
            // there.
            image.fill(0);
            QPainter painter(&image);
            // Constructed inside the loop, so parsing the document is timed along with drawing it.
            QSvgRenderer renderer(document);
            renderer.render(&painter);
            painter.end();
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["glyphs"] = double(documents.size());
}
BENCHMARK(BM_AllGlyphsBareSvgRendererBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the application, whose constructor picks the platform plugin; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
