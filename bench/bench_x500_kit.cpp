/*
 * Measures how fast the LDAP client takes a large burst of search entries, beside a plain socket
 * reading the same octets. The replies are built in memory before the timed loop. A server on the
 * loopback address and its peer socket then play the directory in the same thread, so both ends
 * advance only while an event loop runs, which is what spin() provides. In the client benchmark
 * the order is fixed: connect, bind, search, then the burst, because the canned replies carry
 * message ids 1 and 2.
 */
#include "asn1/asn1_arg_list.h"
#include "asn1/asn1_identifier.h"
#include "asn1/asn1_length.h"
#include "ldap/impl/ldap_client_impl.h"
#include "ldap/impl/ldap_message_envelope.h"
#include "ldap/ldap_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

constexpr int TimeoutMs = 120000;

// Assembles one LDAP message by hand: the id as an INTEGER, then the operation as an application
// tag, a length and its content. The length counts the content alone, so the arguments are
// serialized first. The envelope then wraps id and operation together.
QByteArray message(int messageId, int protocolOp, const Asn1ArgList &args)
{
    Asn1ArgList id;
    id.appendInteger(messageId);
    const QByteArray content = args.toByteArray();
    return ldap_impl::LDAPMessageEnvelope(
               id.toByteArray()
               + Asn1Identifier(Asn1Identifier::Application, Asn1Identifier::Constructed, protocolOp).toByteArray()
               + Asn1Length(quint32(content.size())).toByteArray() + content)
        .toByteArray();
}

// The result shared by bind and search: code 0 for success, then an empty matched DN and an empty
// diagnostic text. Operation 1 makes it a bind response, 5 the end of a search.
QByteArray done(int messageId, int protocolOp)
{
    Asn1ArgList args;
    args.appendEnumerated(0);
    args.appendOctetString(QByteArray());
    args.appendOctetString(QByteArray());
    return message(messageId, protocolOp, args);
}

// About 1 KiB: a DN and four attributes.
QByteArray entry(int messageId, int index)
{
    Asn1ArgList attributes;
    for (const char *name : {"cn", "mail", "description", "department"}) {
        Asn1ArgList values;
        // Four values of 240 octets give 960, and the DN, names and tags bring the entry near 1
        // KiB. The fill letter cycles with the index: entry 27 is filled with 'b'.
        values.appendOctetString(QByteArray(240, char('a' + index % 26)));
        Asn1ArgList attribute;
        attribute.appendOctetString(QString::fromLatin1(name));
        attribute.appendSet(values);
        attributes.appendSequence(attribute);
    }
    Asn1ArgList args;
    args.appendOctetString(QStringLiteral("uid=user%1,ou=people,dc=tolvar,dc=test").arg(index));
    args.appendSequence(attributes);
    return message(messageId, 4, args);
}

// Every entry and the closing result carry id 2, since the search is the client's second request
// after the bind. The closing result must come last, as it ends the search.
QByteArray searchReply(int count)
{
    QByteArray octets;
    for (int i = 0; i < count; ++i)
        octets += entry(2, i);
    return octets + done(2, 5);
}

// Runs the event loop until the condition holds or TimeoutMs passes. The zero-interval timer tests
// it on each turn of the loop, so the condition must be cheap and free of side effects.
bool spin(const std::function<bool()> &ready)
{
    QEventLoop loop;
    QTimer poll;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(0);
    timeout.start(TimeoutMs);
    if (!ready())
        loop.exec();
    // Asked again because the loop also ends on the time-out; this tells the two endings apart.
    return ready();
}

// The client taking a burst of search entries the directory wrote at once:
// entries per second and the largest receive buffer it held.
void BM_LdapClientSearchBurst(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray reply = searchReply(count);
    // Kept outside the loop, so the counter reports the largest value over all iterations.
    int peakBuffer = 0;
    for (auto _ : state) {
        // Connecting and binding stay out of the measured time; the clock resumes just before the
        // burst is written.
        state.PauseTiming();
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        std::unique_ptr<ldap_impl::LDAPClientImpl> client(
            static_cast<ldap_impl::LDAPClientImpl *>(LdapClient::create(nullptr)));
        // The capacity is sampled at each message the client announces, while the burst is still
        // being worked through.
        QObject::connect(
            client.get(), &ldap_impl::LDAPClientImpl::newLDAPMessage, client.get(),
            [&](const ldap_impl::LDAPMessage &) { peakBuffer = qMax(peakBuffer, client->bufferCapacity()); });
        client->connect(QStringLiteral("127.0.0.1"), server.serverPort(), false);
        if (!spin([&] { return client->state() == LdapClient::Connected && server.hasPendingConnections(); })) {
            state.SkipWithError("no connection");
            return;
        }
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        client->bind(QStringLiteral("cn=admin"), QStringLiteral("bench"));
        peer->write(done(1, 1));
        if (!spin([&] { return client->state() == LdapClient::Bound; })) {
            state.SkipWithError("no bind");
            return;
        }
        LdapSearchResults *results = client->search(LdapSearchRequest(
            QStringLiteral("dc=tolvar,dc=test"), LdapSearchRequest::WholeSubtree, LdapSearchRequest::DerefAlways, 0, 0,
            false, QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter(QStringLiteral("uid"))), {}));
        state.ResumeTiming();
        peer->write(reply);
        if (!spin([&] { return results->state() != LdapSearchResults::InProgress; })
            || results->entries().size() != count) {
            // A finished search with a wrong number of entries also counts as a failure, so a rate
            // is never reported for lost entries.
            state.SkipWithError("search did not finish");
            return;
        }
    }
    // Items are entries, not messages: three iterations of 5000 give 15000, without the closing
    // results.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_buffer_bytes"] = peakBuffer;
}
BENCHMARK(BM_LdapClientSearchBurst)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: a plain QTcpSocket reading the same octets, cutting nothing.
void BM_PlainSocketReadsBurst(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray reply = searchReply(count);
    qint64 peakBuffer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QTcpSocket socket;
        QByteArray buffer;
        // The buffer keeps everything received, so its capacity grows to at least the size of the
        // whole reply.
        QObject::connect(&socket, &QIODevice::readyRead, [&] {
            buffer += socket.readAll();
            peakBuffer = qMax<qint64>(peakBuffer, buffer.capacity());
        });
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!spin(
                [&] { return socket.state() == QAbstractSocket::ConnectedState && server.hasPendingConnections(); })) {
            state.SkipWithError("no connection");
            return;
        }
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        state.ResumeTiming();
        peer->write(reply);
        if (!spin([&] { return buffer.size() == reply.size(); })) {
            state.SkipWithError("octets missing");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["peak_buffer_bytes"] = double(peakBuffer);
}
BENCHMARK(BM_PlainSocketReadsBurst)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Drops debug and info messages and sends the rest to stderr.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks run, since their sockets and timers
    // need Qt's event dispatching.
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    return runBenchmarks(argc, argv);
}
