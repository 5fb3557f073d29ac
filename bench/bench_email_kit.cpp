/*
 * Measures two things, each against a baseline: sending 1000 mails in one SMTP session, and
 * composing a mail with a 10 MiB attachment. For sending, a blocking socket that awaits each reply
 * is set beside a client that is handed the mails at once and run by an event loop. For composing,
 * the baseline is base64 encoding of the same bytes. The two sending benchmarks reach the local
 * test server through g_server, which main sets after the server has started and before the
 * benchmarks run.
 */
#include "email_kit/impl/smtp_client_impl.h"
#include "email_kit/impl/smtp_mail_sender.h"
#include "test_support/smtp_test_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

constexpr int MailCount = 1000;
constexpr int ReplyTimeoutMs = 10000;

// Not owned: main holds the server and keeps it alive until runBenchmarks returns.
test_support::SmtpTestServer *g_server = nullptr;

// A body of 1 KiB in 16 lines.
MailMessage oneKibMail()
{
    // 63 letters and a newline make a 64-byte line, and 16 of them make 1024 bytes.
    return MailMessage(
        MailAddress(QStringLiteral("server@example.org"), QStringLiteral("Tolvar")),
        {MailAddress(QStringLiteral("ann@example.org"), QStringLiteral("Ann"))}, QStringLiteral("Benchmark"),
        QString(63, QLatin1Char('m')).append(QLatin1Char('\n')).repeated(16), MailContentType::PlainText);
}

double peakRssMib()
{
    // Linux gives ru_maxrss in KiB, hence one division for MiB. It is the high-water mark of the
    // whole process, so a later benchmark never reports less than an earlier one.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Reads one whole reply; false on a timeout or a code other than expected.
bool readReply(QTcpSocket *socket, const char *expectedCode)
{
    // One timer covers the whole reply, continuation lines included.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // waitForReadyRead may return early without a whole line.
        while (!socket->canReadLine()) {
            if (timer.elapsed() > ReplyTimeoutMs || socket->state() != QAbstractSocket::ConnectedState)
                return false;
            // Short waits let the loop recheck the time limit and the connection state.
            socket->waitForReadyRead(100);
        }
        const QByteArray line = socket->readLine();
        // In a multi-line reply such as "250-SIZE" the dash announces another line, so only the
        // last line's code is compared.
        if (line.size() >= 4 && line.at(3) == '-')
            continue;
        return line.startsWith(expectedCode);
    }
}

bool command(QTcpSocket *socket, const QByteArray &bytes, const char *expectedCode)
{
    socket->write(bytes);
    return readReply(socket, expectedCode);
}

// The baseline: the same session and transactions written by hand on a
// QTcpSocket, each reply awaited before the next command.
void BM_PlainSocketTransactions(benchmark::State &state)
{
    // Composed once, outside the timed loop. Nothing else follows it after DATA, so it must bring
    // its own end-of-data line.
    const QByteArray content = email_kit_impl::SmtpMailSender::composeMessage(
        oneKibMail(), QDateTime::currentDateTime(), email_kit_impl::SmtpMailSender::newBoundary());
    // PLAIN credentials are an empty authorization identity, the user and the password, separated
    // by zero bytes.
    const QByteArray auth = "AUTH PLAIN "
                            + ('\0' + test_support::SmtpTestServer::userName().toUtf8() + '\0'
                               + test_support::SmtpTestServer::password().toUtf8())
                                  .toBase64()
                            + "\r\n";
    for (auto _ : state) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), g_server->plainPort());
        // The chain stops at the first step that fails; connecting and logging in are part of the
        // timed work.
        bool ok = socket.waitForConnected(ReplyTimeoutMs) && readReply(&socket, "220")
                  && command(&socket, "EHLO 127.0.0.1\r\n", "250") && command(&socket, auth, "235");
        for (int i = 0; ok && i < MailCount; ++i) {
            ok = command(&socket, "MAIL FROM: <server@example.org>\r\n", "250")
                 && command(&socket, "RCPT TO: <ann@example.org>\r\n", "250") && command(&socket, "DATA\r\n", "354")
                 && command(&socket, content, "250");
        }
        command(&socket, "QUIT\r\n", "221");
        if (!ok) {
            state.SkipWithError("plain socket session failed");
            break;
        }
    }
    state.counters["mails_per_s"] =
        benchmark::Counter(double(MailCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time includes the waits for replies, which CPU time would leave out.
BENCHMARK(BM_PlainSocketTransactions)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SmtpClientQueuedMails(benchmark::State &state)
{
    const SmtpClientConfig config(SmtpClientConfig::Smtp, QStringLiteral("127.0.0.1"), g_server->plainPort(),
                                  test_support::SmtpTestServer::userName(), test_support::SmtpTestServer::password(),
                                  true);
    const MailMessage mail = oneKibMail();
    for (auto _ : state) {
        email_kit_impl::SmtpClientImpl client(config, QString(), nullptr);
        int finished = 0;
        int failed = 0;
        QEventLoop loop;
        // The loop is the context object and is destroyed before the client and the counters, so
        // the lambda cannot run after its captures are gone.
        QObject::connect(&client, &SmtpClient::mailMessageSendingFinished, &loop,
                         [&](const QString &, const SmtpClientError &error) {
                             failed += error.value() != SmtpClientError::NoError;
                             // Failed mails count too, otherwise one failure would keep the loop
                             // running. The last signal has to arrive after exec() starts, as an
                             // earlier quit() has no effect.
                             if (++finished == MailCount)
                                 loop.quit();
                         });
        for (int i = 0; i < MailCount; ++i)
            client.send(mail, QString());
        loop.exec();
        if (failed > 0) {
            state.SkipWithError("mails failed");
            break;
        }
    }
    state.counters["mails_per_s"] =
        benchmark::Counter(double(MailCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmtpClientQueuedMails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

QByteArray tenMib()
{
    QByteArray data(10 * 1024 * 1024, Qt::Uninitialized);
    // Adding i / 4096 shifts the pattern in each 4 KiB block: byte 0 is 0, byte 4096 is 1. The
    // largest product, about 1.37 billion, still fits an int.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + i / 4096) & 0xff);
    return data;
}

// The baseline of composition: encoding the same bytes alone.
void BM_ToBase64TenMib(benchmark::State &state)
{
    const QByteArray data = tenMib();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.toBase64());
    state.SetBytesProcessed(qint64(state.iterations()) * data.size());
    state.counters["peak_rss_mib"] = peakRssMib();
}
BENCHMARK(BM_ToBase64TenMib)->Unit(benchmark::kMillisecond);

void BM_ComposeMailTenMibAttachment(benchmark::State &state)
{
    MailMessage mail = oneKibMail();
    mail.addAttachment(MailAttachment(tenMib(), QStringLiteral("big.bin"), QString()));
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state)
        benchmark::DoNotOptimize(email_kit_impl::SmtpMailSender::composeMessage(mail, now, QStringLiteral("b")));
    // Counts only the attachment, to compare with the plain encoding. The leading qint64 keeps the
    // product from overflowing an int from 205 iterations on.
    state.SetBytesProcessed(qint64(state.iterations()) * 10 * 1024 * 1024);
    state.counters["peak_rss_mib"] = peakRssMib();
}
BENCHMARK(BM_ComposeMailTenMibAttachment)->Unit(benchmark::kMillisecond);

void quietInfo(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Installed before the server starts, so its debug and info messages are dropped as well.
    qInstallMessageHandler(quietInfo);
    auto server = std::make_unique<test_support::SmtpTestServer>();
    if (!server->start()) {
        fprintf(stderr, "SMTP test servers did not start: %s\n", qPrintable(server->errorString()));
        return 1;
    }
    g_server = server.get();
    return runBenchmarks(argc, argv);
}
