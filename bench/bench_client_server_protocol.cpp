#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/network_message_type.h"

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

} // namespace

BENCHMARK_MAIN();
