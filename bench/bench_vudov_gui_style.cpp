// The gallery of standard widgets rendered under the kit's style, beside the
// same gallery under plain Fusion in the same run. Every paint walks the
// drawers and renders its glyphs afresh (nothing is cached).
#include "bench_gui_main.h"

#include "style_gallery.h"
#include "vudov_gui/mstyle.h"

#include <QApplication>
#include <QScopedPointer>
#include <QStyleFactory>
#include <QWidget>

namespace {

void renderGallery(benchmark::State &state, QStyle *style)
{
    QScopedPointer<QStyle> owned(style);
    QScopedPointer<QWidget> gallery(style_gallery::create(style));
    gallery->show();
    QApplication::processEvents();
    const double ratio = double(state.range(0));
    for (auto _ : state) {
        const QImage frame = style_gallery::render(gallery.data(), ratio);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(ratio == 1 ? "ratio 1" : "ratio 2");
}

void BM_GalleryMStyle(benchmark::State &state)
{
    renderGallery(state, MStyle::create(QStyleFactory::create(QStringLiteral("Fusion"))));
}
BENCHMARK(BM_GalleryMStyle)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_GalleryFusionBaseline(benchmark::State &state)
{
    renderGallery(state, QStyleFactory::create(QStringLiteral("Fusion")));
}
BENCHMARK(BM_GalleryFusionBaseline)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
