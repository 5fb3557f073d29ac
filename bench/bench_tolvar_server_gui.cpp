// Opening and closing the settings card 200 times (an overlay, a frame and a
// tool widget each time), beside the same settings widget in a plain QDialog
// opened and closed 200 times in the same run. Each reports ms per open and
// the resident set after the run against before it.
#include "bench_gui_main.h"

#include "tolvar_server_gui/settings_widget.h"
#include "vudov_gui/overlay_widget.h"
#include "vudov_gui/tool_widget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

constexpr int Opens = 200;

void flushDeletes()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openCard(QWidget *window)
{
    auto *tool = new ToolWidget(window);
    tool->setWidget(new SettingsWidget(tool));
    tool->setUndockable(false);
    tool->open();
    QCoreApplication::processEvents();
    window->findChild<OverlayWidget *>()->close();
    flushDeletes();
}

void openDialog(QWidget *window)
{
    auto *dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new SettingsWidget(dialog));
    dialog->show();
    QCoreApplication::processEvents();
    dialog->close();
    flushDeletes();
}

template <void (*Open)(QWidget *)>
void BM_OpenClose(benchmark::State &state)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    // One warm-up open, so that fonts and caches are counted in "before".
    Open(&window);
    const double before = rssMib();
    double msPerOpen = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Opens; ++i)
            Open(&window);
        msPerOpen = double(timer.nsecsElapsed()) / 1e6 / Opens;
    }
    state.counters["ms_per_open"] = msPerOpen;
    state.counters["rss_after_over_before"] = rssMib() / before;
}

void BM_SettingsCard(benchmark::State &state)
{
    BM_OpenClose<openCard>(state);
}

void BM_SettingsPlainDialog(benchmark::State &state)
{
    BM_OpenClose<openDialog>(state);
}

} // namespace

BENCHMARK(BM_SettingsPlainDialog)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsCard)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The settings store writes under a temporary home.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI bench"));
    return runGuiBenchmarks(argc, argv);
}
