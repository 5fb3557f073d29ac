// Reading requests, each beside a plain Qt loop doing the least of the same
// work in the same run: a large upload over loopback against copying the
// socket into a temporary file, small GETs against reading lines to the
// empty line, and the delimiter scan against a byte-by-byte scan.
#include "arrival_device.h"
#include "bench_main.h"
#include "http_server_core/http_request.h"
#include "http_server_core/impl/http_multipart_body_parser.h"
#include "http_server_core/impl/http_request_builder.h"
#include "http_server_core/impl/http_request_stream_reader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <memory>
#include <thread>

using namespace http_server_core_impl;

namespace {

// The product is computed as int before widening; 209,715,200 fits, but a size of 2 GiB would need
// a qint64 factor.
constexpr qint64 UploadBytes = 200 * 1024 * 1024;
constexpr int SmallGets = 100000;
constexpr qint64 ScanBytes = 64 * 1024 * 1024;

// Peak resident memory since the last reset, in bytes.
void resetPeakRss()
{
    // On Linux, writing 5 here sets the peak (VmHWM) back to the current resident size. Without it
    // an iteration would report the peak of whatever ran earlier in the process.
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

qint64 peakRssBytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A line "VmHWM:  1234 kB" loses its 6-character label, is trimmed and split, and gives
        // 1234 * 1024 = 1,263,616 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

QByteArray uploadHead()
{
    const QByteArray partHead = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\"\r\n\r\n";
    // Content-Length covers the part head, the data and the 9 bytes of the closing "\r\n--b--\r\n"
    // (2 + 5 + 2). Callers must send exactly that tail, and the 9 in the plain copy's total has to
    // match it.
    const qint64 length = partHead.size() + UploadBytes + 9;
    return "POST /up HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: "
           + QByteArray::number(length) + "\r\n\r\n" + partHead;
}

// Sends head, `bytes` of data and tail from a thread of its own.
std::thread sendFrom(quint16 port, const QByteArray &head, qint64 bytes, const QByteArray &tail)
{
    // Captured by value, because the thread runs on after this function has returned. The socket
    // is created inside, since a QTcpSocket belongs to the thread that makes it.
    return std::thread([port, head, bytes, tail]() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return;
        socket.write(head);
        const QByteArray chunk(1024 * 1024, 'x');
        for (qint64 sent = 0; sent < bytes; sent += chunk.size()) {
            socket.write(chunk.constData(), qMin<qint64>(chunk.size(), bytes - sent));
            // Holds the unsent data to about 4 MiB. The sender shares the process with the
            // receiver, so a longer queue would show up in the measured peak memory.
            while (socket.bytesToWrite() > 4 * chunk.size())
                socket.waitForBytesWritten(5000);
        }
        socket.write(tail);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {}
        // Keeps the connection open until the receiver closes it, for at most 30 seconds.
        socket.waitForDisconnected(30000);
    });
}

void reportUpload(benchmark::State &state, qint64 peak)
{
    state.SetBytesProcessed(state.iterations() * UploadBytes);
    state.counters["peak_rss_MiB"] = double(peak) / (1024 * 1024);
}

void BM_UploadPart_Reader(benchmark::State &state)
{
    qint64 peak = 0;
    for (auto _ : state) {
        QTcpServer server;
        // Port 0 lets the system choose a free port. Listening comes before the sender starts, so
        // its connection attempt finds the server.
        server.listen(QHostAddress::LocalHost, 0);
        resetPeakRss();
        std::thread sender = sendFrom(server.serverPort(), uploadHead(), UploadBytes, "\r\n--b--\r\n");
        server.waitForNewConnection(5000);
        // The server is the socket's parent, but the socket is declared later and so destroyed
        // first, which detaches it and avoids a second deletion.
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        HttpRequestStreamReader reader(socket.get());
        HttpRequestBuilder builder(&reader);
        std::unique_ptr<HttpRequest> request;
        QEventLoop loop;
        QObject::connect(&builder, &HttpRequestBuilder::httpRequestCreated, [&](HttpRequest *created) {
            // The receiver of the signal takes ownership of the request.
            request.reset(created);
            loop.quit();
        });
        // A read error also ends the loop; request then stays null and the check below reports it.
        QObject::connect(&reader, &HttpRequestStreamReader::error, &loop, &QEventLoop::quit);
        loop.exec();
        if (!request || request->multipartBody().parts().first().content().size() != UploadBytes)
            state.SkipWithError("upload not read");
        peak = qMax(peak, peakRssBytes());
        // Closing comes before join(): the sender waits for the disconnect, so the reverse order
        // would block until its 30 seconds ran out.
        socket->close();
        sender.join();
    }
    reportUpload(state, peak);
}

void BM_UploadPart_PlainCopyToFile(benchmark::State &state)
{
    qint64 peak = 0;
    for (auto _ : state) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        resetPeakRss();
        const QByteArray head = uploadHead();
        std::thread sender = sendFrom(server.serverPort(), head, UploadBytes, "\r\n--b--\r\n");
        server.waitForNewConnection(5000);
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QTemporaryFile file;
        file.open();
        // Everything the sender writes: the request head with the part head, the data and the
        // 9-byte tail. Nothing is parsed, so this count alone tells when the upload is complete.
        const qint64 total = head.size() + UploadBytes + 9;
        qint64 received = 0;
        QEventLoop loop;
        QObject::connect(socket.get(), &QTcpSocket::readyRead, [&]() {
            const QByteArray bytes = socket->readAll();
            file.write(bytes);
            received += bytes.size();
            if (received >= total)
                loop.quit();
        });
        loop.exec();
        peak = qMax(peak, peakRssBytes());
        socket->close();
        sender.join();
    }
    reportUpload(state, peak);
}

QByteArray smallGets()
{
    QByteArray bytes;
    for (int i = 0; i < SmallGets; ++i)
        bytes += "GET /api/v1/rooms?page=" + QByteArray::number(i)
                 + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer abc\r\nAccept: */*\r\n\r\n";
    return bytes;
}

void BM_SmallGets_ReaderAndBuilder(benchmark::State &state)
{
    const QByteArray bytes = smallGets();
    for (auto _ : state) {
        ArrivalDevice device;
        HttpRequestStreamReader reader(&device);
        HttpRequestBuilder builder(&reader);
        int built = 0;
        QObject::connect(&builder, &HttpRequestBuilder::httpRequestCreated, [&](HttpRequest *request) {
            // Deleted at once, so that 100,000 requests do not pile up in memory.
            delete request;
            ++built;
        });
        device.push(bytes);
        // All requests are pushed in one go, so the reader is reset and prompted by hand for each
        // next one. A pass that leaves it in a state other than Ready ends the loop, and the count
        // check then reports the shortfall.
        while (built < SmallGets && reader.state() == HttpRequestStreamReader::Ready) {
            reader.reset();
            reader.onTcpSocketReadyRead();
        }
        if (built != SmallGets)
            state.SkipWithError("not every request was built");
    }
    state.SetItemsProcessed(state.iterations() * SmallGets);
}

void BM_SmallGets_PlainLines(benchmark::State &state)
{
    const QByteArray bytes = smallGets();
    for (auto _ : state) {
        ArrivalDevice device;
        device.push(bytes);
        int requests = 0;
        while (device.canReadLine()) {
            // The empty line ends a request; no header is looked at, which makes this the least
            // work that still finds the request boundaries.
            if (device.readLine() == "\r\n")
                ++requests;
        }
        benchmark::DoNotOptimize(requests);
    }
    state.SetItemsProcessed(state.iterations() * SmallGets);
}

QByteArray partBody()
{
    // The content is all dashes, which also occur in the delimiter "\r\n--b", but it holds no CR,
    // so the only full match is at its end.
    return "--b\r\n\r\n" + QByteArray(int(ScanBytes), '-') + "\r\n--b--";
}

void BM_PartScan_Blocks(benchmark::State &state)
{
    const QByteArray body = partBody();
    HttpReadLimits limits;
    // Both limits are twice the content size, so the 64 MiB part stays below them.
    limits.partMemoryThresholdBytes = 2 * ScanBytes;
    limits.requestMemoryBytes = 2 * ScanBytes;
    for (auto _ : state) {
        ArrivalDevice device;
        device.push(body);
        HttpMultipartBodyParser parser("b", body.size(), limits);
        parser.parse(&device);
        if (parser.state() != HttpMultipartBodyParser::Finished)
            state.SkipWithError("not parsed");
    }
    state.SetBytesProcessed(state.iterations() * ScanBytes);
}

// One byte at a time, peeking the delimiter's length at every position.
void BM_PartScan_ByteByByte(benchmark::State &state)
{
    const QByteArray body = partBody();
    const QByteArray delimiter = "\r\n--b";
    for (auto _ : state) {
        ArrivalDevice device;
        device.push(body);
        // Skips the opening "--b\r\n\r\n", which is 3 + 2 + 2 bytes.
        device.read(7);
        QByteArray data;
        data.reserve(int(ScanBytes));
        // With fewer than 5 bytes left a whole delimiter can no longer follow.
        while (device.bytesAvailable() >= delimiter.size()) {
            if (device.peek(delimiter.size()) == delimiter)
                break;
            char c;
            device.getChar(&c);
            data.append(c);
        }
        benchmark::DoNotOptimize(data.size());
    }
    state.SetBytesProcessed(state.iterations() * ScanBytes);
}

} // namespace

// Without UseRealTime the byte rate rests on the CPU time of the benchmark's own thread, so the
// sender thread's work is not in it.
BENCHMARK(BM_UploadPart_Reader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UploadPart_PlainCopyToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallGets_ReaderAndBuilder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallGets_PlainLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartScan_Blocks)->Unit(benchmark::kMillisecond);
// One pass is enough: it already peeks at some 67 million positions.
BENCHMARK(BM_PartScan_ByteByByte)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The sockets and event loops in the upload benchmarks need the application object, so it is
    // made first.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
