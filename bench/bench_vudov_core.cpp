/*
 * Times three building blocks: turning a small object into text, packing and unpacking a typed
 * record, and cutting frames out of a byte buffer. The record is encoded and decoded once with
 * ArgList and once with QDataStream, so each pair of results can be read side by side. The frame
 * runs build their input before the timed loop, partly from the same encoded record, and then call
 * DataFrame::readFrom in the patterns a socket reader would produce. Apart from the encoders and
 * the text run, every loop checks its outcome and reports an error on a mismatch.
 */
#include "vudov_core/arg_list.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/to_string_builder.h"

#include <QDataStream>
#include <QIODevice>

#include <benchmark/benchmark.h>

namespace {

// The builder is made anew on each call, so its construction is part of the measured cost. The
// names and the host are QStringLiteral data, laid out at compile time.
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

// A mixed record as protocol messages carry it: numbers, a string, a byte
// array, a string list and a nested list.
struct Record {
    qint32 id = 4711;
    qint64 timeUtcMillis = Q_INT64_C(1766300000000);
    bool flag = true;
    double ratio = 0.75;
    QString text = QStringLiteral("A message body of moderate length, with some words in it.");
    QByteArray blob = QByteArray(256, 'x');
    QStringList names = {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                         QStringLiteral("dave"), QStringLiteral("eve")};
    qint64 nestedId = 42;
    QString nestedText = QStringLiteral("nested");
};

// The append order fixes the indexes that decodeWithArgList reads, 0 for the id up to 7 for the
// nested list. A field added to Record has to be added to all four encode and decode functions to
// keep the comparison fair.
QByteArray encodeWithArgList(const Record &r)
{
    ArgList nested;
    nested.appendInt64(r.nestedId);
    nested.appendString(r.nestedText);
    ArgList list;
    list.appendInt32(r.id);
    list.appendInt64(r.timeUtcMillis);
    list.appendBool(r.flag);
    list.appendDouble(r.ratio);
    list.appendString(r.text);
    list.appendByteArray(r.blob);
    list.appendStringList(r.names);
    list.appendArgList(nested);
    return list.toByteArray();
}

// The chain stops at the first value that is missing or fails to read, and fields before it may
// already be overwritten. The nested list must be fetched at index 7 before its own two values are
// read.
bool decodeWithArgList(const QByteArray &bytes, Record *r)
{
    ArgList list;
    ArgList nested;
    return ArgList::fromByteArray(bytes, &list) && list.getInt32(0, &r->id) && list.getInt64(1, &r->timeUtcMillis)
           && list.getBool(2, &r->flag) && list.getDouble(3, &r->ratio) && list.getString(4, &r->text)
           && list.getByteArray(5, &r->blob) && list.getStringList(6, &r->names) && list.getArgList(7, &nested)
           && nested.getInt64(0, &r->nestedId) && nested.getString(1, &r->nestedText);
}

// The same values through QDataStream (little-endian, like ArgList); the
// nested list becomes a nested stream's bytes.
QByteArray encodeWithDataStream(const Record &r)
{
    QByteArray nestedBytes;
    {
        // The inner scope ends this writer before its bytes are put into the outer stream.
        QDataStream nested(&nestedBytes, QIODevice::WriteOnly);
        // QDataStream defaults to big-endian and the order is not stored in the bytes, so every
        // writer and reader, nested ones included, must set it.
        nested.setByteOrder(QDataStream::LittleEndian);
        nested << r.nestedId << r.nestedText;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << r.id << r.timeUtcMillis << r.flag << r.ratio << r.text << r.blob << r.names << nestedBytes;
    return bytes;
}

bool decodeWithDataStream(const QByteArray &bytes, Record *r)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    QByteArray nestedBytes;
    in >> r->id >> r->timeUtcMillis >> r->flag >> r->ratio >> r->text >> r->blob >> r->names >> nestedBytes;
    QDataStream nested(nestedBytes);
    nested.setByteOrder(QDataStream::LittleEndian);
    nested >> r->nestedId >> r->nestedText;
    // A failed read does not throw; the stream keeps its error status, so one check per stream
    // after all reads is enough.
    return in.status() == QDataStream::Ok && nested.status() == QDataStream::Ok;
}

void BM_RecordEncode_ArgList(benchmark::State &state)
{
    const Record record;
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeWithArgList(record));
    // Bytes are counted in each format's own encoded size. As the two sizes can differ, compare
    // time per record rather than throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * encodeWithArgList(record).size());
}
BENCHMARK(BM_RecordEncode_ArgList);

void BM_RecordEncode_QDataStream(benchmark::State &state)
{
    const Record record;
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeWithDataStream(record));
    state.SetBytesProcessed(int64_t(state.iterations()) * encodeWithDataStream(record).size());
}
BENCHMARK(BM_RecordEncode_QDataStream);

void BM_RecordDecode_ArgList(benchmark::State &state)
{
    const QByteArray bytes = encodeWithArgList(Record());
    for (auto _ : state) {
        // A fresh Record, with its default strings and arrays, is built inside the timed loop.
        // Both decoders pay for this equally.
        Record record;
        if (!decodeWithArgList(bytes, &record))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_RecordDecode_ArgList);

void BM_RecordDecode_QDataStream(benchmark::State &state)
{
    const QByteArray bytes = encodeWithDataStream(Record());
    for (auto _ : state) {
        Record record;
        if (!decodeWithDataStream(bytes, &record))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_RecordDecode_QDataStream);

QByteArray smallFrames(int count)
{
    QByteArray stream;
    // The payload is the first 40 bytes of an encoded record. It only has to be small, since the
    // frame runs never decode it.
    const QByteArray frame = DataFrame(encodeWithArgList(Record()).left(40)).toByteArray();
    stream.reserve(frame.size() * count);
    for (int i = 0; i < count; ++i)
        stream += frame;
    return stream;
}

// Many small frames that arrived in one read, taken off the buffer one by one.
void BM_ReadFrom_SmallFrames(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray stream = smallFrames(count);
    for (auto _ : state) {
        // readFrom takes bytes off the buffer, so each pass needs its own. The copy shares data
        // with the stream until the first change, which means the real copying is timed too.
        QByteArray buffer = stream;
        int frames = 0;
        // A null frame means that nothing more can be read and ends the loop; the count then shows
        // whether any frame was lost.
        while (!DataFrame::readFrom(&buffer, 8 * 1024 * 1024).isNull())
            ++frames;
        if (frames != count)
            state.SkipWithError("lost frames");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
// Comparing frames per second at the two sizes shows whether taking one frame gets dearer the more
// bytes wait behind it.
BENCHMARK(BM_ReadFrom_SmallFrames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A peer that never sends the signature, in 4 KiB reads with a read attempt
// after each: the cost per byte stays that of the clean stream above, and a
// doubled size costs twice as much.
void BM_ReadFrom_Garbage(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int piece = 4096;
    QByteArray garbage;
    while (garbage.size() < piece)
        garbage += "DODEVIR";
    // 586 repeats of seven bytes make 4102, cut here to 4096. As 4096 = 585 × 7 + 1, each piece
    // ends on a lone first letter and the pattern restarts at every seam.
    garbage.truncate(piece);
    for (auto _ : state) {
        QByteArray buffer;
        for (int offset = 0; offset < size; offset += piece) {
            buffer += garbage;
            if (!DataFrame::readFrom(&buffer, 8 * 1024 * 1024).isNull())
                state.SkipWithError("frame out of garbage");
        }
        // A tail shorter than a signature may stay, since it could be the start of one. Anything
        // longer means that rejected bytes pile up as the peer keeps sending.
        if (buffer.size() >= DataFrame::SignatureSize)
            state.SkipWithError("garbage kept");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_ReadFrom_Garbage)->Arg(1024 * 1024)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMicrosecond);

// The same through the positional form, dropping the consumed bytes once.
void BM_ReadFromPosition_SmallFrames(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray stream = smallFrames(count);
    for (auto _ : state) {
        QByteArray buffer = stream;
        int position = 0;
        int frames = 0;
        // This form leaves the buffer alone and only advances the position, so no bytes are moved
        // between frames.
        while (!DataFrame::readFrom(buffer, &position, 8 * 1024 * 1024).isNull())
            ++frames;
        // One removal for the whole batch. The buffer must then be empty, which proves that the
        // position stopped exactly at the end of the last frame.
        buffer.remove(0, position);
        if (frames != count || !buffer.isEmpty())
            state.SkipWithError("lost frames");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_ReadFromPosition_SmallFrames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One frame of the largest accepted size arriving in 64 KiB reads, with a
// read attempt after each.
void BM_ReadFrom_LargeFrameInPieces(benchmark::State &state)
{
    const int payloadSize = int(state.range(0));
    const QByteArray stream = DataFrame(QByteArray(payloadSize, 'p')).toByteArray();
    const int piece = 64 * 1024;
    for (auto _ : state) {
        QByteArray buffer;
        int frames = 0;
        for (int offset = 0; offset < stream.size(); offset += piece) {
            // The last piece is cut to what is left, because the framed stream need not be a
            // multiple of 64 KiB and reading past its end would be invalid.
            buffer.append(stream.constData() + offset, qMin(piece, stream.size() - offset));
            // Attempts on an incomplete frame must return null and keep the bytes, so that the
            // next piece continues them. Exactly one attempt may succeed.
            if (!DataFrame::readFrom(&buffer, 8 * 1024 * 1024).isNull())
                ++frames;
        }
        if (frames != 1)
            state.SkipWithError("frame not read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
// The 8 MiB payload equals the limit passed to readFrom, so this run also needs a frame right at
// the limit to be accepted.
BENCHMARK(BM_ReadFrom_LargeFrameInPieces)->Arg(1024 * 1024)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

// The library's own main creates no QCoreApplication, so nothing timed here may depend on an event
// loop.
BENCHMARK_MAIN();
