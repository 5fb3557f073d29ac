#include "bench_main.h"
#include "client_server_protocol/audio_frame_event.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/latest_text_messages_in_room_response.h"
#include "client_server_protocol/network_message_type.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/transmit_audio_frame_command.h"
#include "vudov_core/data_frame.h"

#include "client_server_protocol/text_messages_response.h"

#include <benchmark/benchmark.h>

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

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

// Message lists of the given length, each message 500 bytes in its entity
// form; with one attachment per message for the room reply. The 10,000 rows
// are the baseline of the 100,000 rows: linear encoding and decoding keep the
// time per message (per_message) within 1.5 times of it. Replies past the
// size limit are cut, so their encoding stops early or skips the rest.
TextMessageList messagesOf500Bytes(int count)
{
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(1700000000500);
    const auto message = [&](qint64 id, const QString &text) {
        return TextMessage(id, 3, 7, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, properties,
                           1700000000000, 1700000000000);
    };
    const int textBytes = 500 - TextMessageSerializer::toByteArray(message(1, QString())).size();
    TextMessageList messages;
    messages.reserve(count);
    for (int i = count; i > 0; --i)
        messages.append(message(i, QString(textBytes, QLatin1Char('t'))));
    return messages;
}

AttachmentList oneAttachmentEach(const TextMessageList &messages)
{
    AttachmentList attachments;
    attachments.reserve(messages.size());
    for (const TextMessage &message : messages)
        attachments.append(Attachment(message.textMessageId() + 1000000, message.textMessageId(), 7,
                                      AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("notes.txt"),
                                      2048, QByteArray(20, 'c'), AttachmentProperties(), 1700000000000, 1700000000000));
    return attachments;
}

void perMessage(benchmark::State &state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_message"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EncodeTextMessagesResponse(benchmark::State &state)
{
    const int count = int(state.range(0));
    const TextMessagesResponse response(1, messagesOf500Bytes(count));
    for (auto _ : state)
        benchmark::DoNotOptimize(response.toByteArray());
    perMessage(state, count);
}
BENCHMARK(BM_EncodeTextMessagesResponse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EncodeLatestTextMessagesInRoomResponse(benchmark::State &state)
{
    const int count = int(state.range(0));
    const TextMessageList messages = messagesOf500Bytes(count);
    const LatestTextMessagesInRoomResponse response(1, 7, messages, oneAttachmentEach(messages));
    for (auto _ : state)
        benchmark::DoNotOptimize(response.toByteArray());
    perMessage(state, count);
}
BENCHMARK(BM_EncodeLatestTextMessagesInRoomResponse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DecodeTextMessageList(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = TextMessageSerializer::toByteArray(messagesOf500Bytes(count));
    for (auto _ : state) {
        TextMessageList messages;
        benchmark::DoNotOptimize(TextMessageSerializer::fromByteArray(bytes, &messages));
    }
    perMessage(state, count);
}
BENCHMARK(BM_DecodeTextMessageList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A camera frame of three 30 KB layers as the server passes it on. Decoding
// through the factory goes beside a memcpy of the same payload (goal: at
// least a third of its rate); encoding and framing the event goes beside
// framing the bare layer bytes (goal: at least half of its rate).
constexpr int SvcLayerBytes = 30 * 1024;

SvcVideoFrameEvent svcVideoFrameEventOf30KbLayers()
{
    QList<SvcVideoFrameLayer> layers;
    for (int k = 0; k < 3; ++k) {
        QByteArray data(SvcLayerBytes, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((i * 131 + k * 17) & 0xFF);
        layers.append(SvcVideoFrameLayer(QSize(320 << k, 180 << k), k, data));
    }
    return SvcVideoFrameEvent(9001, 41, SvcVideoFrame(812, true, layers, QSize(1280, 720)));
}

void BM_DecodeSvcVideoFrameEvent(benchmark::State &state)
{
    decode(state, svcVideoFrameEventOf30KbLayers().toByteArray());
}
BENCHMARK(BM_DecodeSvcVideoFrameEvent)->Threads(1)->Threads(4)->UseRealTime();

// The baseline of decoding: a memcpy of the same payload.
void copyPayload(benchmark::State &state, const QByteArray &payload)
{
    QByteArray copy(payload.size(), Qt::Uninitialized);
    for (auto _ : state) {
        memcpy(copy.data(), payload.constData(), size_t(payload.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}

// Encoding and framing, counted in the bytes of the content it carries.
void encodeAndFrame(benchmark::State &state, const NetworkMessage &message, qint64 contentBytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DataFrame(message.toByteArray()).toByteArray());
    state.SetBytesProcessed(state.iterations() * contentBytes);
}

void BM_CopySvcVideoFrameEventPayload(benchmark::State &state)
{
    copyPayload(state, svcVideoFrameEventOf30KbLayers().toByteArray());
}
BENCHMARK(BM_CopySvcVideoFrameEventPayload)->Threads(1)->Threads(4)->UseRealTime();

void BM_EncodeAndFrameSvcVideoFrameEvent(benchmark::State &state)
{
    encodeAndFrame(state, svcVideoFrameEventOf30KbLayers(), 3 * SvcLayerBytes);
}
BENCHMARK(BM_EncodeAndFrameSvcVideoFrameEvent);

void BM_FrameBareSvcVideoFrameLayers(benchmark::State &state)
{
    const SvcVideoFrameEvent event = svcVideoFrameEventOf30KbLayers();
    for (auto _ : state) {
        QByteArray layers;
        for (const SvcVideoFrameLayer &layer : event.svcVideoFrame().layers())
            layers += layer.data();
        benchmark::DoNotOptimize(DataFrame(layers).toByteArray());
    }
    state.SetBytesProcessed(state.iterations() * 3 * SvcLayerBytes);
}
BENCHMARK(BM_FrameBareSvcVideoFrameLayers);

// Reading a room's id to last-modified records (16 bytes each), in records
// per second. Well-formed records ascend and go in at the front of the map
// in constant time: per_record at 100,000 stays within 1.5 times that at
// 10,000, and no slower than the plain QMap insert loop over the same
// ascending pairs beside it. Records in random order take ordinary inserts.
QVector<QPair<qint64, qint64>> ascendingPairs(int count)
{
    QVector<QPair<qint64, qint64>> pairs;
    pairs.reserve(count);
    for (int i = 0; i < count; ++i)
        pairs.append({1000 + 3 * qint64(i), 1767225600000 + i});
    return pairs;
}

QByteArray recordsOf(const QVector<QPair<qint64, qint64>> &pairs)
{
    QByteArray bytes(16 * pairs.size(), Qt::Uninitialized);
    for (int i = 0; i < pairs.size(); ++i) {
        qToLittleEndian<qint64>(pairs.at(i).first, bytes.data() + 16 * i);
        qToLittleEndian<qint64>(pairs.at(i).second, bytes.data() + 16 * i + 8);
    }
    return bytes;
}

void perRecord(benchmark::State &state, int count)
{
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_record"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void readRecords(benchmark::State &state, const QByteArray &records, int count)
{
    for (auto _ : state) {
        EntityIdToLastModifiedMap map;
        benchmark::DoNotOptimize(client_server_protocol_impl::NetworkMessageUtil::fromByteArray(records, &map));
    }
    perRecord(state, count);
}

void BM_ReadIdToLastModifiedRecordsAscending(benchmark::State &state)
{
    const int count = int(state.range(0));
    readRecords(state, recordsOf(ascendingPairs(count)), count);
}
BENCHMARK(BM_ReadIdToLastModifiedRecordsAscending)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadIdToLastModifiedRecordsRandomOrder(benchmark::State &state)
{
    const int count = int(state.range(0));
    QVector<QPair<qint64, qint64>> pairs = ascendingPairs(count);
    std::shuffle(pairs.begin(), pairs.end(), std::mt19937(21));
    readRecords(state, recordsOf(pairs), count);
}
BENCHMARK(BM_ReadIdToLastModifiedRecordsRandomOrder)->Arg(100000)->Unit(benchmark::kMillisecond);

// The baseline: the same ascending pairs inserted one by one without a hint.
void BM_InsertAscendingPairsIntoQMap(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QVector<QPair<qint64, qint64>> pairs = ascendingPairs(count);
    for (auto _ : state) {
        QMap<qint64, qint64> map;
        for (const auto &pair : pairs)
            map.insert(pair.first, pair.second);
        benchmark::DoNotOptimize(map.size());
    }
    perRecord(state, count);
}
BENCHMARK(BM_InsertAscendingPairsIntoQMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The UDP relay's audio path: one 160-byte frame from a client decoded, and
// passed on as an AudioFrameEvent encoded for one listener.
QByteArray audioCommandPayload()
{
    return TransmitAudioFrameCommand(QByteArray(160, '\x5a')).toByteArray();
}

void BM_RelayAudioFrame(benchmark::State &state)
{
    const QByteArray payload = audioCommandPayload();
    for (auto _ : state) {
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        const auto &command = static_cast<const TransmitAudioFrameCommand &>(*message);
        benchmark::DoNotOptimize(AudioFrameEvent(41, 2, command.serializedAudioFrame()).toByteArray());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayAudioFrame);

// The baseline: the same by hand on the argument lists.
void BM_RelayAudioFrameByHand(benchmark::State &state)
{
    const QByteArray payload = audioCommandPayload();
    const quint16 eventType = quint16(NetworkMessageType(NetworkMessageType::AudioFrameEvent).value());
    for (auto _ : state) {
        ArgList args;
        ArgList::fromByteArray(payload.mid(2), &args);
        QByteArray frame;
        args.getByteArray(0, &frame);
        ArgList event;
        event.appendInt64(41);
        event.appendInt32(2);
        event.appendByteArray(frame);
        QByteArray bytes(2, Qt::Uninitialized);
        qToLittleEndian<quint16>(eventType, bytes.data());
        benchmark::DoNotOptimize(bytes + event.toByteArray());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayAudioFrameByHand);

// The cut replies log a warning each time.
void dropLogLine(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropLogLine);
    return runBenchmarks(argc, argv);
}

#include "client_server_protocol/attachment_chunk_response.h"

namespace {

// The download path: one 1,024,000-byte attachment chunk. Decoding through
// the factory goes beside a memcpy of the same payload (goal: at least a
// third of its rate); encoding and framing the response goes beside framing
// the bare chunk (goal: at least half of its rate).
constexpr int AttachmentChunkBytes = 1024000;

AttachmentChunkResponse attachmentChunkResponse()
{
    QByteArray data(AttachmentChunkBytes, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) & 0xFF);
    return AttachmentChunkResponse(42, ResponseError(), 9, 3 * qint64(AttachmentChunkBytes), data);
}

void BM_DecodeAttachmentChunkResponse(benchmark::State &state)
{
    decode(state, attachmentChunkResponse().toByteArray());
}
BENCHMARK(BM_DecodeAttachmentChunkResponse);

void BM_CopyAttachmentChunkResponsePayload(benchmark::State &state)
{
    copyPayload(state, attachmentChunkResponse().toByteArray());
}
BENCHMARK(BM_CopyAttachmentChunkResponsePayload);

void BM_EncodeAndFrameAttachmentChunkResponse(benchmark::State &state)
{
    encodeAndFrame(state, attachmentChunkResponse(), AttachmentChunkBytes);
}
BENCHMARK(BM_EncodeAndFrameAttachmentChunkResponse);

void BM_FrameBareAttachmentChunk(benchmark::State &state)
{
    const AttachmentChunkResponse response = attachmentChunkResponse();
    for (auto _ : state)
        benchmark::DoNotOptimize(DataFrame(response.data()).toByteArray());
    state.SetBytesProcessed(state.iterations() * AttachmentChunkBytes);
}
BENCHMARK(BM_FrameBareAttachmentChunk);

} // namespace

#include "client_server_protocol/append_attachment_chunk_request.h"
#include "client_server_protocol/typing_state_broadcast.h"

namespace {

// The hot small payloads on 1 and 4 socket workers, in messages per second
// (the ping is BM_DecodePingRequestThreads); 4 threads should reach at least
// 3 times the rate of 1.
void BM_DecodeTypingStateBroadcastThreads(benchmark::State &state)
{
    decode(state, TypingStateBroadcast(41, 9001, true, 77).toByteArray());
}
BENCHMARK(BM_DecodeTypingStateBroadcastThreads)->Threads(1)->Threads(4)->UseRealTime();

void BM_DecodeTransmitAudioFrameCommandThreads(benchmark::State &state)
{
    decode(state, audioCommandPayload());
}
BENCHMARK(BM_DecodeTransmitAudioFrameCommandThreads)->Threads(1)->Threads(4)->UseRealTime();

// The upload path: one 1,024,000-byte chunk through the factory on 1 and 4
// threads, beside a memcpy of the same payload (goal: at least a third of its
// rate, and 4 threads at least 3 times 1).
QByteArray appendAttachmentChunkPayload()
{
    QByteArray data(AttachmentChunkBytes, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) & 0xFF);
    return AppendAttachmentChunkRequest(43, 9, 2 * qint64(AttachmentChunkBytes), data).toByteArray();
}

void BM_DecodeAppendAttachmentChunkRequestThreads(benchmark::State &state)
{
    decode(state, appendAttachmentChunkPayload());
}
BENCHMARK(BM_DecodeAppendAttachmentChunkRequestThreads)->Threads(1)->Threads(4)->UseRealTime();

void BM_CopyAppendAttachmentChunkRequestPayloadThreads(benchmark::State &state)
{
    copyPayload(state, appendAttachmentChunkPayload());
}
BENCHMARK(BM_CopyAppendAttachmentChunkRequestPayloadThreads)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
