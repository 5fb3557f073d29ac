// 100 kit buttons with icon and text cycling through hover, press and
// release, one window repaint per step, beside 100 QPushButtons with the same
// icon and text under plain Fusion in the same run. The kit's buttons repaint
// hover and press from their content cache.
#include "bench_gui_main.h"

#include "vudov_gui/glyphs.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/svg_icon.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QScopedPointer>
#include <QStyle>
#include <QStyleFactory>

#include <functional>

namespace {

constexpr int ButtonCount = 100;
const QString ButtonText = QStringLiteral("Start");

// Step 0 hovers, 1 presses, 2 releases and leaves.
template <class Button>
void applyStep(Button *button, int step)
{
    button->setAttribute(Qt::WA_UnderMouse, step != 2);
    button->setDown(step == 1);
}

template <class Button>
void cycle(benchmark::State &state, QWidget *window, const QList<Button *> &buttons)
{
    window->show();
    QApplication::processEvents();
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        for (Button *button : buttons)
            applyStep(button, step);
        window->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        step = (step + 1) % 3;
    }
}

QWidget *grid(QStyle *style, const std::function<QWidget *()> &create)
{
    auto *window = new QWidget;
    window->setStyle(style);
    auto *layout = new QGridLayout(window);
    for (int i = 0; i < ButtonCount; ++i) {
        QWidget *button = create();
        button->setStyle(style);
        // No button takes the focus, so only the three cycled states occur.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button, i / 10, i % 10);
    }
    return window;
}

void BM_MButtonHoverPressRelease(benchmark::State &state)
{
    QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QList<MButton *> buttons;
    QScopedPointer<QWidget> window(grid(fusion.data(), [&buttons] {
        buttons.append(new MButton(Glyphs::saveFile(), ButtonText, nullptr));
        return buttons.last();
    }));
    cycle(state, window.data(), buttons);
    int renders = 0;
    int images = 0;
    for (const MButton *button : qAsConst(buttons)) {
        renders += button->contentRenderCount();
        images += button->renderCacheSize();
    }
    // Idle, hovered and pressed are three state keys; each renders once.
    state.counters["content_renders"] = renders;
    state.counters["distinct_looks"] = 3 * ButtonCount;
    state.counters["cached_images"] = images;
}
BENCHMARK(BM_MButtonHoverPressRelease)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_QPushButtonFusionBaseline(benchmark::State &state)
{
    QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon icon(QPixmap::fromImage(Glyphs::saveFile().toImage(QSize(16, 16))));
    QList<QPushButton *> buttons;
    QScopedPointer<QWidget> window(grid(fusion.data(), [&buttons, &icon] {
        buttons.append(new QPushButton(icon, ButtonText));
        return buttons.last();
    }));
    cycle(state, window.data(), buttons);
}
BENCHMARK(BM_QPushButtonFusionBaseline)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runGuiBenchmarks(argc, argv);
}
