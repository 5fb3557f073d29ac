#include "vudov_core/host_port.h"
#include "vudov_network/aes_crypt.h"
#include "vudov_network/tcp_listener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QtGlobal>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_compare.h"
#include "bench_main.h"
#include "bench_tls_certificate.h"

namespace {

// One relayed audio datagram as the UDP relay handles it: decrypt what the
// sender sent, encrypt it again for the receiver, both under session keys.
void BM_AesCryptDatagramRelay(benchmark::State &state)
{
    const int datagramSize = int(state.range(0));
    AesCrypt crypt;
    crypt.setPaddingEnabled(false);
    const QByteArray senderKey = AesCrypt::generateKey();
    const QByteArray receiverKey = AesCrypt::generateKey();
    const QByteArray incoming = crypt.encrypt(QByteArray(datagramSize - 16, 'a'), senderKey);
    for (auto _ : state) {
        const QByteArray plain = crypt.decrypt(incoming, senderKey);
        benchmark::DoNotOptimize(crypt.encrypt(plain, receiverKey));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("160-byte datagram in, one out");
}
BENCHMARK(BM_AesCryptDatagramRelay)->Arg(160);

// Encrypt and decrypt of one 160-byte payload, each on its own.
void BM_AesCryptEncrypt(benchmark::State &state)
{
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    const QByteArray payload(int(state.range(0)), 'p');
    for (auto _ : state)
        benchmark::DoNotOptimize(crypt.encrypt(payload, key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AesCryptEncrypt)->Arg(160);

void BM_AesCryptDecrypt(benchmark::State &state)
{
    AesCrypt crypt;
    const QByteArray key = AesCrypt::generateKey();
    const QByteArray encrypted = crypt.encrypt(QByteArray(int(state.range(0)), 'p'), key);
    for (auto _ : state)
        benchmark::DoNotOptimize(crypt.decrypt(encrypted, key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AesCryptDecrypt)->Arg(160);

// Connections set up per round of the handshake benchmark.
constexpr int HandshakesPerRound = 20;

// The server side as it was before the listener shared one context: a
// QSslSocket per connection, configured as the listener configured it.
class QSslSocketServer : public QTcpServer {
public:
    QSslSocketServer(const QSslCertificate &certificate, const QSslKey &key)
        : m_certificate(certificate)
        , m_key(key)
    {
        listen(QHostAddress::LocalHost, 0);
    }
    std::vector<std::unique_ptr<QTcpSocket>> sockets;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket;
        socket->setSocketDescriptor(descriptor);
        QSslConfiguration configuration = socket->sslConfiguration();
        configuration.setCiphers(TcpListener::forwardSecretCiphers());
        socket->setSslConfiguration(configuration);
        socket->setPrivateKey(m_key);
        socket->setLocalCertificate(m_certificate);
        socket->startServerEncryption();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write("g");
        sockets.emplace_back(socket);
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Blocking OpenSSL clients on a thread of their own, one after the other,
// each reading the server's one-byte greeting; with `resumes` each presents
// the session of the one before. Returns how many resumed.
int runClients(quint16 port, int count, bool resumes, int version)
{
    std::atomic<bool> done {false};
    int resumed = 0;
    std::thread clients([&] {
        SSL_CTX *context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(context, version);
        SSL_CTX_set_max_proto_version(context, version);
        SSL_SESSION *session = nullptr;
        for (int i = 0; i < count; ++i) {
            const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address);
            SSL *ssl = SSL_new(context);
            SSL_set_fd(ssl, descriptor);
            if (resumes && session != nullptr)
                SSL_set_session(ssl, session);
            char greeting = 0;
            if (SSL_connect(ssl) == 1 && SSL_read(ssl, &greeting, 1) == 1) {
                resumed += SSL_session_reused(ssl);
                SSL_SESSION_free(session);
                session = SSL_get1_session(ssl);
            }
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(descriptor);
        }
        SSL_SESSION_free(session);
        SSL_CTX_free(context);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clients.join();
    return resumed;
}

// The listener under test and the QSslSocket baseline, over the benchmarks'
// certificate; each greets every connection with one byte, and keeps it.
struct GreetingServers {
    static std::unique_ptr<GreetingServers> make()
    {
        const QString folder = bench_tls::certificateFolder();
        if (folder.isEmpty())
            return nullptr;
        return std::make_unique<GreetingServers>(
            bench_tls::certificate(), QSslKey(bench_tls::readFile(folder + QStringLiteral("/key.pem")), QSsl::Rsa));
    }

    GreetingServers(const QSslCertificate &certificate, const QSslKey &key)
        : listener(HostPort(QStringLiteral("127.0.0.1"), 0), certificate, key)
        , baseline(certificate, key)
    {
        QObject::connect(&listener, &TcpListener::newConnection, &listener, [this](QTcpSocket *socket) {
            // As the server's connections do, once their protocol is known:
            // else the greeting would wait behind the session ticket for the
            // client's delayed acknowledgement.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket->write("g");
            accepted.emplace_back(socket);
        });
    }

    TcpListener listener;
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QSslSocketServer baseline;
};

// Full or resumed TLS handshakes per second of the listener (its shared
// context and own socket) beside QSslSocket's per-connection context, in
// turns in the same run; the client cost is the same on both sides.
void BM_TlsServerHandshakes(benchmark::State &state)
{
    const bool resumes = state.range(0) != 0;
    const int version = state.range(1) == 13 ? TLS1_3_VERSION : TLS1_2_VERSION;
    const std::unique_ptr<GreetingServers> servers = GreetingServers::make();
    if (!servers) {
        state.SkipWithError("no certificate");
        return;
    }
    TcpListener &listener = servers->listener;
    std::vector<std::unique_ptr<QTcpSocket>> &accepted = servers->accepted;
    QSslSocketServer &baseline = servers->baseline;
    int listenerResumed = 0;
    int baselineResumed = 0;
    double listenerSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        baselineSeconds += bench_compare::seconds(
            [&] { baselineResumed += runClients(baseline.serverPort(), HandshakesPerRound, resumes, version); });
        const double seconds = bench_compare::seconds(
            [&] { listenerResumed += runClients(listener.serverPort(), HandshakesPerRound, resumes, version); });
        listenerSeconds += seconds;
        state.SetIterationTime(seconds);
        accepted.clear();
        baseline.sockets.clear();
    }
    const double handshakes = double(state.iterations()) * HandshakesPerRound;
    state.counters["listener_per_s"] = handshakes / listenerSeconds;
    state.counters["qsslsocket_per_s"] = handshakes / baselineSeconds;
    state.counters["ratio"] = baselineSeconds / listenerSeconds;
    state.counters["listener_resumed"] = listenerResumed / handshakes;
    state.counters["qsslsocket_resumed"] = baselineResumed / handshakes;
    state.SetLabel(resumes ? "each client presents the last session; RSA 4096" : "full handshakes; RSA 4096");
}
BENCHMARK(BM_TlsServerHandshakes)
    ->ArgsProduct({{0, 1}, {12, 13}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Heap bytes in use, after giving back what is free.
qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Holds `count` TLS connections to the port from a child process (so that
// this heap holds the server's side only) and returns the server's heap
// growth per connection once they are idle; -1 on failure.
double idleBytesPerConnection(quint16 port, int count, const std::function<int()> &acceptedCount,
                              const std::function<void()> &dropAccepted)
{
    QCoreApplication::processEvents();
    const qint64 before = heapInUse();
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        SSL_CTX *context = SSL_CTX_new(TLS_client_method());
        for (int i = 0; i < count; ++i) {
            const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address);
            SSL *ssl = SSL_new(context);
            SSL_set_fd(ssl, descriptor);
            char greeting = 0;
            if (SSL_connect(ssl) != 1 || SSL_read(ssl, &greeting, 1) != 1)
                ::_exit(1);
        }
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            ::_exit(1);
        char ignored = 0;
        while (::read(release[0], &ignored, 1) > 0) {}
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    bool childReady = false;
    QElapsedTimer timer;
    timer.start();
    while (!(childReady && acceptedCount() == count) && timer.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd entry {ready[0], POLLIN, 0};
        if (!childReady && ::poll(&entry, 1, 0) == 1) {
            char done = 0;
            childReady = ::read(ready[0], &done, 1) == 1;
        }
    }
    // Whatever the last writes left to do.
    for (QElapsedTimer settle; !settle.isValid() || settle.elapsed() < 300;) {
        if (!settle.isValid())
            settle.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 after = heapInUse();
    const bool ok = childReady && acceptedCount() == count;
    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    dropAccepted();
    QCoreApplication::processEvents();
    return ok ? double(after - before) / count : -1;
}

// The server's heap per idle TLS connection (handshake done, a greeting
// sent): the listener beside QSslSocket, in the same run.
void BM_TlsIdleConnectionHeap(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::unique_ptr<GreetingServers> servers = GreetingServers::make();
    if (!servers) {
        state.SkipWithError("no certificate");
        return;
    }
    TcpListener &listener = servers->listener;
    std::vector<std::unique_ptr<QTcpSocket>> &accepted = servers->accepted;
    QSslSocketServer &baseline = servers->baseline;
    double listenerBytes = 0;
    double baselineBytes = 0;
    for (auto _ : state) {
        baselineBytes = idleBytesPerConnection(
            baseline.serverPort(), count, [&] { return int(baseline.sockets.size()); },
            [&] { baseline.sockets.clear(); });
        listenerBytes = idleBytesPerConnection(
            listener.serverPort(), count, [&] { return int(accepted.size()); }, [&] { accepted.clear(); });
    }
    if (listenerBytes < 0 || baselineBytes < 0) {
        state.SkipWithError("the clients did not all connect");
        return;
    }
    state.counters["listener_bytes_per_connection"] = listenerBytes;
    state.counters["qsslsocket_bytes_per_connection"] = baselineBytes;
    state.counters["ratio"] = listenerBytes / baselineBytes;
    state.SetLabel("server heap only (clients in a child process); RSA 4096");
}
BENCHMARK(BM_TlsIdleConnectionHeap)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every AesCrypt logs its set-up at debug level; keep the tables readable.
void dropDebugMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropDebugMessages);
    // The TLS servers run in its event loop.
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv);
}
