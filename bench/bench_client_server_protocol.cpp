#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/network_message_type.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "vudov_core/data_frame.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace client_server_protocol;

namespace {

HandshakeRequest sampleRequest()
{
    return HandshakeRequest(7, 21, HostPort(QStringLiteral("chat.example.org"), 7443));
}

HandshakeResponse sampleResponse()
{
    QVector<qint16> types;
    for (const NetworkMessageType type : NetworkMessageType::allValues())
        types.append(type.value());
    return HandshakeResponse(7, ResponseError(), 21, 21, HostPort(), QByteArray(16, '\x42'), types);
}

void encode(benchmark::State &state, const NetworkMessage &message)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(message.toByteArray());
    state.SetItemsProcessed(state.iterations());
}

void decode(benchmark::State &state, const QByteArray &payload)
{
    for (auto _ : state) {
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        benchmark::DoNotOptimize(message.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * payload.size());
}

void BM_EncodeHandshakeRequest(benchmark::State &state)
{
    encode(state, sampleRequest());
}
BENCHMARK(BM_EncodeHandshakeRequest);

void BM_DecodeHandshakeRequest(benchmark::State &state)
{
    decode(state, sampleRequest().toByteArray());
}
BENCHMARK(BM_DecodeHandshakeRequest);

// The server's answer, with the list of all 289 type numbers.
void BM_EncodeHandshakeResponse(benchmark::State &state)
{
    encode(state, sampleResponse());
}
BENCHMARK(BM_EncodeHandshakeResponse);

void BM_DecodeHandshakeResponse(benchmark::State &state)
{
    decode(state, sampleResponse().toByteArray());
}
BENCHMARK(BM_DecodeHandshakeResponse);

// The pings of many connections at once: each socket-worker thread decodes
// and answers its own, sharing nothing, so 4 threads should reach at least
// 3 times the messages per second of 1.
void BM_DecodePingRequestThreads(benchmark::State &state)
{
    decode(state, PingRequest(7, 1767225600000, 42).toByteArray());
}
BENCHMARK(BM_DecodePingRequestThreads)->Threads(1)->Threads(4)->UseRealTime();

void BM_EncodeAndFramePingResponseThreads(benchmark::State &state)
{
    const PingResponse response(7, 1767225600000, 1767225600015);
    for (auto _ : state)
        benchmark::DoNotOptimize(DataFrame(response.toByteArray()).toByteArray());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeAndFramePingResponseThreads)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
