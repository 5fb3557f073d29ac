#include "vudov_network/aes_crypt.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench_main.h"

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
    return runBenchmarks(argc, argv);
}
