#include "vudov_core/to_string_builder.h"

#include <benchmark/benchmark.h>

namespace {

struct Sample {
    QString toString() const
    {
        ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
        builder.addBool(QStringLiteral("m_isNull"), false);
        builder.addString(QStringLiteral("m_host"), QStringLiteral("10.0.0.5"));
        builder.addInt(QStringLiteral("m_port"), 8443);
        return builder.toString();
    }
};

void BM_ToStringOfSmallRecord(benchmark::State &state)
{
    Sample sample;
    for (auto _ : state)
        benchmark::DoNotOptimize(sample.toString());
}
BENCHMARK(BM_ToStringOfSmallRecord);

} // namespace

BENCHMARK_MAIN();
