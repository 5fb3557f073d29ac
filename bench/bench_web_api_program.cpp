// The server program in a child process beside the minimal Qt responder,
// both over TLS with the test CA's server certificate and both pinned to the
// same core, the responder answering the very bytes the program answered.
// wrk (on two other cores, kept-alive connections, the administrator's
// Bearer token) drives them in alternating runs: the start page, server
// health, the rooms and the text messages of a room of 100, and server
// health with the administrator's name and password instead. Then the server
// health's 99th percentile while a 200 MiB multipart file is posted, beside
// its idle one.
#include "bench_main.h"
#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "minimal_http_responder.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "server_program_over_tls.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "wrk_run.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

using test_support::TestCa;
using test_support::TestPeer;

namespace {

constexpr int AlternatingRuns = 3;
constexpr int WrkRunSeconds = 3;
constexpr int RoomMessageCount = 100;
constexpr qint64 UploadFileBytes = 200 * 1024 * 1024;
constexpr int UploadChunkBytes = 1024 * 1024;
constexpr int UploadTimeoutMs = 300000;
constexpr int AnswerTimeoutMs = 20000;
const QByteArray Token = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const QByteArray UploadBoundary = "tolvar-bench-boundary";

// The servers share the last core, wrk takes the two before it, unless
// TOLVAR_BENCH_SERVER_CORE and TOLVAR_BENCH_WRK_CORES (taskset lists) name
// others, for a machine whose last cores are busy with other work.
struct Cores {
    QString servers;
    QString wrk;
    bool ok = false;
};

Cores cores()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    Cores cores;
    cores.ok = count >= 3;
    cores.servers = qEnvironmentVariable("TOLVAR_BENCH_SERVER_CORE", QString::number(count - 1));
    cores.wrk = qEnvironmentVariable("TOLVAR_BENCH_WRK_CORES", QStringLiteral("%1,%2").arg(count - 3).arg(count - 2));
    return cores;
}

QStringList pinnedTo(const QString &coreList)
{
    return {QStringLiteral("taskset"), QStringLiteral("-c"), coreList};
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// The child: "--respond PORT ANSWER_FILE": the answer's bytes to every
// request on 127.0.0.1:PORT, over TLS with the test CA's server certificate
// as the parent made it (its PEM files follow; the key is the CA's kind, EC).
int respond(const QStringList &arguments)
{
    QFile answer(arguments.value(1));
    QFile certificate(arguments.value(2));
    QFile key(arguments.value(3));
    if (!answer.open(QIODevice::ReadOnly) || !certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return 1;
    const QSslKey privateKey(key.readAll(), QSsl::Ec);
    if (privateKey.isNull())
        return 1;
    MinimalHttpResponder responder(answer.readAll(), QSslCertificate(certificate.readAll()), privateKey);
    if (!responder.listen(QHostAddress::LocalHost, quint16(arguments.value(0).toUInt())))
        return 1;
    std::printf("responder listening\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// The program over a storage with an administrator, its web API token and a
// room of 100 messages; started once, stopped before the application goes.
struct Program {
    TestPeer peer;
    qint64 roomId = 0;
    bool ok = false;

    Program()
    {
        const auto fill = [this](engine_impl::EngineImpl *engine) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const qint64 adminId = engine->userEngine()->nextUserId();
            engine->userEngine()->createUser(
                User(adminId, QStringLiteral("admin"),
                     PasswordHash::make(User::passwordHashFromPassword(QStringLiteral("Bench-Pass-1"))),
                     UserStatus::Active, true, UserProperties(), now, now));
            roomId = engine->roomEngine()->nextRoomId();
            engine->roomEngine()->createRoom(
                Room(roomId, RoomType::Public, QStringLiteral("Bench room"), RoomProperties(), now, now),
                {UserToRoomRelation(adminId, roomId, UserToRoomRelationProperties())});
            for (int i = 1; i <= RoomMessageCount; ++i) {
                engine->textMessageEngine()->createTextMessage(
                    adminId, roomId, 0, TextMessageType::Regular, TextMarkupType::TextHtml,
                    QStringLiteral("<p>Message %1 of the bench room, of an ordinary length.</p>").arg(i),
                    TextMessageProperties());
            }
            // Stored as the token renewal stores it.
            WebApiAccessTokens tokens = engine->serverPropertyEngine()->webApiAccessTokens();
            tokens.insert(WebApiAccessToken(adminId, WebApiAccessToken::NeverExpires,
                                            QCryptographicHash::hash(Token, QCryptographicHash::Sha1)));
            engine->serverPropertyEngine()->setWebApiAccessTokens(tokens);
        };
        peer.setQuiet(true);
        ok = web_api_test::startServerProgramOverTls(&peer, QByteArray(), fill, pinnedTo(cores().servers));
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(peer.errorString()));
    }
};

std::unique_ptr<Program> programInstance;

Program &program()
{
    if (!programInstance)
        programInstance = std::make_unique<Program>();
    return *programInstance;
}

QString textMessagesPath()
{
    return QStringLiteral("/api/v1/rooms/%1/text-messages").arg(program().roomId);
}

QByteArray bearer()
{
    return "Bearer " + Token.toHex();
}

// The administrator's name and password, as a browser sends them with every
// request.
QByteArray basic()
{
    return "Basic " + QByteArray("admin:Bench-Pass-1").toBase64();
}

QStringList wrkArguments(quint16 port, const QString &path, const QByteArray &authorization)
{
    return {QStringLiteral("-t2"),
            QStringLiteral("-c32"),
            QStringLiteral("-H"),
            QStringLiteral("Connection: Keep-Alive"),
            QStringLiteral("-H"),
            QStringLiteral("Authorization: ") + QString::fromLatin1(authorization),
            QStringLiteral("https://127.0.0.1:%1").arg(port) + path};
}

bench_wrk::Result runWrk(quint16 port, const QString &path, const QByteArray &authorization = bearer(),
                         int seconds = WrkRunSeconds)
{
    bench_wrk::Result result = bench_wrk::run(wrkArguments(port, path, authorization), seconds, pinnedTo(cores().wrk));
    if (result.ok && result.non2xx > 0) {
        std::fprintf(stderr, "%s\n", qPrintable(result.output));
        result.ok = false;
    }
    return result;
}

std::unique_ptr<QSslSocket> connectOverTls(quint16 port)
{
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration ssl = socket->sslConfiguration();
    ssl.setCaCertificates({TestCa::instance().caCertificate()});
    socket->setSslConfiguration(ssl);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket->waitForEncrypted(AnswerTimeoutMs))
        return nullptr;
    return socket;
}

// The end of the answer that starts the bytes, by its Content-Length; -1
// while it is not all there.
int answerEnd(const QByteArray &bytes)
{
    const int headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    const QRegularExpressionMatch length =
        QRegularExpression(QStringLiteral("\\r\\ncontent-length:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption)
            .match(QString::fromLatin1(bytes.left(headEnd)));
    const int end = headEnd + 4 + length.captured(1).toInt();
    return length.hasMatch() && bytes.size() >= end ? end : -1;
}

// The bytes of the program's whole answer to the request wrk sends.
QByteArray programAnswer(const QString &path, const QByteArray &authorization)
{
    std::unique_ptr<QSslSocket> socket = connectOverTls(program().peer.port());
    if (!socket)
        return QByteArray();
    socket->write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(program().peer.port())
                  + "\r\nConnection: Keep-Alive\r\nAuthorization: " + authorization + "\r\n\r\n");
    QByteArray received;
    while (answerEnd(received) < 0 && socket->waitForReadyRead(AnswerTimeoutMs))
        received += socket->readAll();
    return answerEnd(received) < 0 ? QByteArray() : received.left(answerEnd(received));
}

int statusOf(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n")).split(' ').value(1).toInt();
}

QJsonObject bodyObject(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

void skipUnlessReady(benchmark::State &state, bool *ready)
{
    *ready = false;
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        state.SkipWithError("wrk or taskset is not installed");
    else if (!cores().ok)
        state.SkipWithError("fewer than three cores");
    else if (!TestCa::instance().isValid())
        state.SkipWithError("no test certificate");
    else if (!program().ok)
        state.SkipWithError("the server program did not start");
    else
        *ready = true;
}

// Three alternating runs on each server; the counters hold their means.
// Both ratios are the program's speed over the responder's (rate over rate,
// the responder's p99 over the program's): the goal is 0.5 or more.
void programBesideResponder(benchmark::State &state, const QString &path, const QByteArray &authorization = bearer())
{
    bool ready = false;
    skipUnlessReady(state, &ready);
    if (!ready)
        return;
    state.counters["load_1min"] = loadAverage();
    const QByteArray answer = programAnswer(path, authorization);
    if (statusOf(answer) != 200) {
        std::fprintf(stderr, "%s\n", answer.constData());
        state.SkipWithError("the program did not answer 200");
        return;
    }
    const QJsonObject body = bodyObject(answer);
    if (body.contains(QStringLiteral("text_messages")))
        state.counters["messages"] = body.value(QStringLiteral("text_messages")).toArray().size();
    if (body.contains(QStringLiteral("rooms")))
        state.counters["rooms"] = body.value(QStringLiteral("rooms")).toArray().size();
    state.counters["answer_bytes"] = answer.size();

    TestPeer responder;
    responder.setQuiet(true);
    const QString answerFile = responder.folder() + QStringLiteral("/answer");
    QFile file(answerFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size()) {
        state.SkipWithError("cannot write the answer file");
        return;
    }
    file.close();
    responder.setProgram(QStringLiteral("taskset"),
                         {"-c", cores().servers, QCoreApplication::applicationFilePath(), "--respond", "{port}",
                          answerFile, TestCa::instance().serverCertificatePath(), TestCa::instance().serverKeyPath()});
    responder.setReadyLine(QRegularExpression(QStringLiteral("responder listening")));
    if (!responder.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(responder.errorString()));
        state.SkipWithError("the responder did not start");
        return;
    }

    bench_wrk::Alternation means;
    for (auto _ : state) {
        means = bench_wrk::alternate(
            AlternatingRuns, [&] { return runWrk(responder.port(), path, authorization); },
            [&] { return runWrk(program().peer.port(), path, authorization); });
        if (!means.ok) {
            state.SkipWithError("wrk gave no result, or answers other than 2xx");
            return;
        }
    }
    state.counters["program_rps"] = means.subjectRps;
    state.counters["responder_rps"] = means.baselineRps;
    state.counters["rps_ratio"] = means.baselineRps > 0 ? means.subjectRps / means.baselineRps : 0;
    state.counters["program_p99_ms"] = means.subjectP99Ms;
    state.counters["responder_p99_ms"] = means.baselineP99Ms;
    state.counters["p99_ratio"] = means.subjectP99Ms > 0 ? means.baselineP99Ms / means.subjectP99Ms : 0;
}

// A POST of a text message with one file part of UploadFileBytes, written as
// the socket drains, so that the caller's event loop carries it; `answered`
// runs once the whole answer came.
class Upload {
public:
    bool start(quint16 port, const QString &path, const std::function<void()> &answered)
    {
        m_answered = answered;
        m_socket = connectOverTls(port);
        if (!m_socket)
            return false;
        const QByteArray preamble = "--" + UploadBoundary
                                    + "\r\nContent-Disposition: form-data; name=\"message\"\r\n"
                                      "Content-Type: application/json\r\n\r\n{\"content\": \"a large file\"}\r\n--"
                                    + UploadBoundary
                                    + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"large.bin\"\r\n"
                                      "Content-Type: application/octet-stream\r\n\r\n";
        m_epilogue = "\r\n--" + UploadBoundary + "--\r\n";
        const qint64 length = preamble.size() + UploadFileBytes + m_epilogue.size();
        m_timer.start();
        m_socket->write("POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                        + "\r\nAuthorization: " + bearer() + "\r\nContent-Type: multipart/form-data; boundary="
                        + UploadBoundary + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + preamble);
        QObject::connect(m_socket.get(), &QSslSocket::encryptedBytesWritten, m_socket.get(), [this] { feed(); });
        QObject::connect(m_socket.get(), &QIODevice::readyRead, m_socket.get(), [this] {
            m_answer += m_socket->readAll();
            if (m_seconds < 0 && answerEnd(m_answer) >= 0) {
                m_seconds = m_timer.nsecsElapsed() / 1e9;
                m_answered();
            }
        });
        feed();
        return true;
    }

    // Serves the event loop until the answer came; false after the time-out.
    bool waitForAnswer()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_seconds < 0 && waited.elapsed() < UploadTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return m_seconds >= 0;
    }

    double seconds() const { return m_seconds; }
    const QByteArray &answer() const { return m_answer; }

private:
    // A few chunks ahead of the socket, not the whole file in memory.
    void feed()
    {
        static const QByteArray chunk(UploadChunkBytes, 'u');
        while (m_fileBytesWritten < UploadFileBytes && m_socket->bytesToWrite() < 4 * UploadChunkBytes) {
            const qint64 size = qMin<qint64>(UploadChunkBytes, UploadFileBytes - m_fileBytesWritten);
            m_socket->write(size == UploadChunkBytes ? chunk : chunk.left(int(size)));
            m_fileBytesWritten += size;
            if (m_fileBytesWritten == UploadFileBytes)
                m_socket->write(m_epilogue);
        }
    }

    std::function<void()> m_answered;
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_epilogue;
    QByteArray m_answer;
    qint64 m_fileBytesWritten = 0;
    QElapsedTimer m_timer;
    double m_seconds = -1;
};

// Server health alone, then while uploads run back to back for the whole
// run (one upload lasts about half of it), so that every GET meets one.
void BM_ServerHealthDuringUpload(benchmark::State &state)
{
    bool ready = false;
    skipUnlessReady(state, &ready);
    if (!ready)
        return;
    state.counters["load_1min"] = loadAverage();
    const QString healthPath = QStringLiteral("/api/v1/server-health");
    const quint16 port = program().peer.port();
    for (auto _ : state) {
        const bench_wrk::Result idle = runWrk(port, healthPath);
        std::vector<std::unique_ptr<Upload>> uploads;
        bool wrkRunning = true;
        bool connected = true;
        std::function<void()> startNext = [&] {
            if (!wrkRunning)
                return;
            uploads.push_back(std::make_unique<Upload>());
            // Out of the answered upload's own handler.
            connected =
                connected && uploads.back()->start(port, textMessagesPath(), [&] { QTimer::singleShot(0, startNext); });
        };
        startNext();
        const bench_wrk::Result during = runWrk(port, healthPath);
        wrkRunning = false;
        double uploadSeconds = 0;
        for (const auto &upload : uploads) {
            if (!connected || !upload->waitForAnswer() || statusOf(upload->answer()) != 200) {
                std::fprintf(stderr, "%s\n", upload->answer().constData());
                state.SkipWithError("an upload did not connect or was not answered 200");
                return;
            }
            uploadSeconds += upload->seconds();
        }
        if (!idle.ok || !during.ok) {
            state.SkipWithError("wrk gave no result");
            return;
        }
        state.counters["idle_p99_ms"] = idle.p99Ms;
        state.counters["upload_p99_ms"] = during.p99Ms;
        state.counters["upload_p99_over_idle"] = idle.p99Ms > 0 ? during.p99Ms / idle.p99Ms : 0;
        state.counters["idle_rps"] = idle.requestsPerSecond;
        state.counters["upload_rps"] = during.requestsPerSecond;
        state.counters["upload_socket_errors"] = double(during.socketErrors);
        state.counters["uploads"] = double(uploads.size());
        state.counters["s_per_upload"] = uploadSeconds / double(uploads.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int respondAt = arguments.indexOf(QStringLiteral("--respond"));
    if (respondAt > 0)
        return respond(arguments.mid(respondAt + 1));
    // The program's storage takes the 200 MiB attachment: beside this
    // program, not in the shared temporary folder.
    const QString temporary = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_web_api_program.tmp");
    QDir().mkpath(temporary);
    qputenv("TMPDIR", QFile::encodeName(temporary));
    for (const auto &[name, path] : {std::pair<const char *, QString>("BM_ProgramBesideResponder/root", "/"),
                                     {"BM_ProgramBesideResponder/server_health", "/api/v1/server-health"},
                                     {"BM_ProgramBesideResponder/rooms", "/api/v1/rooms"},
                                     {"BM_ProgramBesideResponder/text_messages_100", QString()}}) {
        benchmark::RegisterBenchmark(name,
                                     [path = path](benchmark::State &state) {
                                         programBesideResponder(state, path.isEmpty() ? textMessagesPath() : path);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    // Basic: the password checked once, then remembered.
    benchmark::RegisterBenchmark("BM_ProgramBesideResponder/server_health_basic",
                                 [](benchmark::State &state) {
                                     programBesideResponder(state, QStringLiteral("/api/v1/server-health"), basic());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ServerHealthDuringUpload", BM_ServerHealthDuringUpload)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    const int result = runBenchmarks(argc, argv);
    programInstance.reset();
    QDir(temporary).removeRecursively();
    return result;
}
