// markdownToHtml in mode 1 (as the push sender calls it) over ordinary
// messages and over hostile families, at growing sizes: time per byte should
// stay flat. QString::toHtmlEscaped of the ordinary texts is the baseline.
#include "markdown_core/markdown_to_html.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using TextMaker = std::function<QString(int)>;

// Appends whole units until the text is long enough, then cuts it to exactly size characters, so
// the last unit may be partial: "[a](" at size 10 gives "[a]([a]([a". The unit must not be empty,
// or the loop would never end.
QString filled(const QString &unit, int size)
{
    QString text;
    // The loop overshoots by less than one unit, so this room is enough for every append.
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    return text.left(size);
}

QString ordinary(int size)
{
    const QString message = QStringLiteral(
        "# Release notes\n\nThe *new* build is on the **staging** server; see [the plan](https://example.com/plan "
        "\"Plan\") and `make deploy`.\n\n- fix the login page\n- check <ops@example.com>\n- ask _Anna_ about "
        "the `--force` flag\n\n> Remember: tests first & docs after.\n\n    ./deploy --dry-run\n\n1. build\n2. "
        "ship\n\nPlain words of a longer paragraph that goes on for a while, with a few commas, numbers 42 and "
        "punctuation.\n\n");
    return filled(message, size);
}

// Runs of 1, 2, 3 and more backticks, each ended by a letter, so no whole run has a partner of its
// own length to close a code span. Size 9 gives runs of 1, 2 and 3 (2 + 3 + 4 characters); 64 KiB
// takes 361 runs, the last one cut.
QString growingBacktickRuns(int size)
{
    QString text;
    for (int run = 1; text.size() < size; ++run)
        text += QString(run, QLatin1Char('`')) + QStringLiteral("a");
    return text.left(size);
}

QString placeholderWords(int size)
{
    return filled(QStringLiteral("MDCODESPAN0 MDLINKSPAN1 MDBACKSLASHESCAPEASTERISK `c` [l](u) \\* "), size);
}

// Each maker must return exactly the size it is asked for, so that sizes compare across families.
// Those with a special ending fill up to size less the ending: digits_marker fills size - 3 and
// adds the three characters ". x".
const struct Family {
    const char *name;
    TextMaker make;
} Families[] = {
    {"brackets", [](int size) { return filled(QStringLiteral("["), size); }},
    {"open_links", [](int size) { return filled(QStringLiteral("[a]("), size); }},
    {"angles", [](int size) { return filled(QStringLiteral("<"), size); }},
    {"open_images", [](int size) { return filled(QStringLiteral("!["), size); }},
    {"backtick_runs", growingBacktickRuns},
    {"emphasis_unclosed", [](int size) { return filled(QStringLiteral("*a*"), size - 2) + QStringLiteral("_x"); }},
    {"digits", [](int size) { return filled(QStringLiteral("1"), size); }},
    {"digits_marker", [](int size) { return filled(QStringLiteral("1"), size - 3) + QStringLiteral(". x"); }},
    {"links_inside_autolink",
     [](int size) { return filled(QStringLiteral("[x](<)"), size - 2) + QStringLiteral("a>"); }},
    {"quotes", [](int size) { return filled(QStringLiteral(">"), size); }},
    {"placeholder_words", placeholderWords},
};

void renders(benchmark::State &state, const TextMaker &make)
{
    // Built once, before the timed loop, so only the rendering is measured.
    const QString text = make(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(markdownToHtml(text, 1));
    // The texts are plain ASCII, so the character count is also the byte count.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_HtmlEscapedOrdinary(benchmark::State &state)
{
    const QString text = ordinary(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.toHtmlEscaped());
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_HtmlEscapedOrdinary)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// Runs during static initialisation, before main looks for benchmarks. It reads Families, which
// must therefore stay defined above it in this file.
const bool registered = [] {
    benchmark::RegisterBenchmark("BM_MarkdownOrdinary", renders, TextMaker(ordinary))
        ->Arg(1 << 10)
        ->Arg(64 << 10)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMicrosecond);
    for (const Family &family : Families) {
        benchmark::RegisterBenchmark((QByteArray("BM_MarkdownHostile/") + family.name).constData(), renders,
                                     family.make)
            ->Arg(64 << 10)
            ->Arg(256 << 10)
            ->Arg(1 << 20)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
