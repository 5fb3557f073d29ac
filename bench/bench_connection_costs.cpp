// What a connection and a message cost the server program, run in a child
// process over 127.0.0.1 with the run's self-signed RSA 4096 certificate
// (bench_tls_certificate.h), each figure beside a baseline of the same run:
//
// - connections set up per second (TLS and the protocol handshake, no login),
//   full and resumed, beside a bare Qt TLS server ("--bare-tls") that accepts
//   on its main thread and does the same handshakes on as many threads as the
//   program has socket workers, answering every frame with itself;
// - resumed connections set up per second with 10,000 logged-in connections
//   held (each with a session of its own), beside the same with 1,000 held;
// - full logins per second, beside the password derivation's own bound;
// - one logged-in client's pings while 1,000 clients log in at once, beside
//   the same client's pings before the burst;
// - 100 messages/s posted into a room of 10 logged-in receivers: to the
//   sender's answer and to each receiver's event, beside the same program with
//   its storage on tmpfs (/dev/shm), which leaves out what the disk's syncs
//   cost and nothing else;
// - wrk over HTTPS on the start page and on server health with Basic
//   credentials, beside nginx (one worker, TLS with the same certificate,
//   keep-alive, a static page of the start page's bytes);
// - 5,000 full logins with the program under a CPU mask (taskset -c of
//   TOLVAR_BENCH_SERVER_CPUS, "0-8" by default), and the share of the time
//   its main thread waited in the run queue;
// - one address's login while 1,000 Basic checks of another address wait.
//
// "Before" figures: with TOLVAR_BENCH_BASELINE_SERVER_APP naming a server
// program built from an earlier tree (e.g. main's build/bin/tolvar_server_app),
// every row runs that program as well, over a storage filled the same way, in
// the same run and by the same clients, as "before_..." counters.
//
// The clients are plain OpenSSL clients on threads of their own, so that
// their own work does not queue behind one event loop, and the clients that
// resume keep the previous connection's session (its ticket). The load of the
// machine (1-minute average) stands beside every row.
#include "bench_main.h"
#include "bench_process_stat.h"
#include "bench_tls_certificate.h"
#include "wrk_run.h"

#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/text_message_created_event.h"
#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "test_support/test_peer.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/host_port.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

using namespace client_server_protocol;
using bench_tls::certificateFolder;
using bench_tls::readFile;

namespace {

constexpr int ProtocolVersion = 21;
constexpr qint32 HandshakeRequestId = 1;
constexpr qint32 LoginRequestId = 2;
const QString Password = QStringLiteral("Bench-Pass-1");
const QString AdminName = QStringLiteral("bench-admin");
const QString PingerName = QStringLiteral("pinger");
const QString SenderName = QStringLiteral("sender");
// The held connections' users "holder-<n>": a cheap stored form, so that
// thousands of logins (each with a session of its own) are made in seconds,
// and many users, so that no user's sessions tell each other of thousands.
constexpr int HolderUsers = 100;
constexpr int HolderIterations = 1000;
// The program's own limit on connections not yet logged in from one address
// is 64: every client thread connects from 127.0.0.<n> of its own, and the
// burst's clients spread over several such addresses.
constexpr int FirstSourceAddress = 10;
constexpr int BurstClientsPerAddress = 50;

// Each has one connection in flight: enough that the clients wait for the
// server (client_cpu_share) even when it resumes thousands a second.
constexpr int ClientThreads = 16;
constexpr int SetUpSeconds = 5;
constexpr int LoginSeconds = 10;
constexpr int BurstClients = 1000;
constexpr int PingIntervalMs = 10;
constexpr int QuietPingSeconds = 3;
constexpr int BurstTimeoutMs = 180000;
constexpr int ReceiverCount = 10;
constexpr int PacedIntervalMs = 10;
constexpr int PacedMessages = 1000;
// Posted before the timed ones, so that caches and the journal are warm.
constexpr int PacedWarmUpMessages = 50;
constexpr int AnswerTimeoutMs = 30000;
constexpr int WrkSeconds = 10;
constexpr int ProgramStartTimeoutMs = 60000;

using Clock = std::chrono::steady_clock;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

double microsecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// The value at the fraction (0.5, 0.99) of the sorted copy; 0 when empty.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * fraction))];
}

void raiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Runs this thread's event loop (so that the children's pipes drain) until
// the condition holds or the time is up.
bool serveUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// ---- The clients ----

// The clients' context: the run's certificate as the only CA, the peer
// checked, TLS 1.2 at least as the program asks.
SSL_CTX *clientContext()
{
    static SSL_CTX *context = [] {
        SSL_CTX *made = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
        SSL_CTX_load_verify_locations(made, QFile::encodeName(certificateFolder() + QStringLiteral("/certificate.pem")),
                                      nullptr);
        SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        // The sessions are taken one by one (SSL_get1_session).
        SSL_CTX_set_session_cache_mode(made, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
        // A read that takes only the server's tickets returns, so that a
        // wait keeps its deadline.
        SSL_CTX_clear_mode(made, SSL_MODE_AUTO_RETRY);
        return made;
    }();
    return context;
}

// One blocking TLS connection that sends and reads the protocol's frames.
class TlsClient {
public:
    TlsClient() = default;
    TlsClient(const TlsClient &) = delete;
    TlsClient &operator=(const TlsClient &) = delete;
    ~TlsClient() { close(); }

    // TCP from 127.0.0.<sourceHost> (any when 0) and the TLS handshake,
    // offering the session when given. False when either failed.
    bool connect(quint16 port, int sourceHost = 0, SSL_SESSION *session = nullptr)
    {
        m_failure = Failure::Tcp;
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (sourceHost > 0) {
            sockaddr_in source {};
            source.sin_family = AF_INET;
            source.sin_addr.s_addr = htonl((127u << 24) | unsigned(sourceHost));
            if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0)
                return false;
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return false;
        m_ssl = SSL_new(clientContext());
        SSL_set_fd(m_ssl, m_fd);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), "127.0.0.1");
        if (session != nullptr)
            SSL_set_session(m_ssl, session);
        m_failure = Failure::Tls;
        if (SSL_connect(m_ssl) != 1) {
            ERR_clear_error();
            return false;
        }
        m_failure = Failure::None;
        return true;
    }
    bool isResumed() const { return m_ssl != nullptr && SSL_session_reused(m_ssl) == 1; }
    // The session to resume with, once a read has taken the server's
    // tickets; the caller frees it (SSL_SESSION_free).
    SSL_SESSION *takeSession() const { return m_ssl != nullptr ? SSL_get1_session(m_ssl) : nullptr; }

    bool send(const NetworkMessage &message) { return sendRaw(DataFrame(message.toByteArray()).toByteArray()); }
    bool sendRaw(const QByteArray &bytes)
    {
        int written = 0;
        while (written < bytes.size()) {
            const int n = SSL_write(m_ssl, bytes.constData() + written, bytes.size() - written);
            if (n <= 0)
                return false;
            written += n;
        }
        return true;
    }

    // The next message, waited for; null after the time or once the
    // connection ended.
    std::unique_ptr<NetworkMessage> next(int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_messages.empty()) {
            if (!readSome(deadline))
                return nullptr;
            DataFrame::takeFrames(&m_in, 8388608, [this](const DataFrame &frame) {
                if (NetworkMessage *message = NetworkMessage::createFromByteArray(frame.data()))
                    m_messages.emplace_back(message);
            });
        }
        std::unique_ptr<NetworkMessage> message = std::move(m_messages.front());
        m_messages.pop_front();
        return message;
    }
    // The next message of the type, others skipped.
    std::unique_ptr<NetworkMessage> nextOf(NetworkMessageType type, int timeoutMs)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            std::unique_ptr<NetworkMessage> message = next(int(std::max<qint64>(0, left)));
            if (!message || message->type() == type)
                return message;
        }
    }
    // Raw bytes, for HTTP: what came within the time.
    QByteArray readRaw(int timeoutMs)
    {
        if (!readSome(Clock::now() + std::chrono::milliseconds(timeoutMs)))
            return QByteArray();
        QByteArray bytes = m_in;
        m_in.clear();
        return bytes;
    }

    bool handshake(quint16 port)
    {
        return send(HandshakeRequest(HandshakeRequestId, ProtocolVersion, HostPort(QStringLiteral("127.0.0.1"), port)));
    }
    // The protocol handshake and a login; true once the login succeeded.
    bool logIn(quint16 port, const QString &user, int timeoutMs = AnswerTimeoutMs)
    {
        m_failure = Failure::NoLoginAnswer;
        if (!handshake(port)
            || !send(LoginRequest(LoginRequestId, user, Password, ClientOsType::LinuxDesktop, QString(), true)))
            return false;
        const std::unique_ptr<NetworkMessage> answer = nextOf(NetworkMessageType::LoginResponse, timeoutMs);
        if (!answer)
            return false;
        m_failure = Failure::LoginRefused;
        if (static_cast<const LoginResponse &>(*answer).status() != LoginResponseStatus::Success)
            return false;
        m_failure = Failure::None;
        return true;
    }
    // The step the last connect or login failed at.
    enum class Failure { None, Tcp, Tls, NoLoginAnswer, LoginRefused };
    Failure failure() const { return m_failure; }

    void close()
    {
        if (m_ssl != nullptr) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
            m_ssl = nullptr;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    // Appends what one read gives to m_in; false at the deadline or the end.
    bool readSome(Clock::time_point deadline)
    {
        char buffer[16384];
        for (;;) {
            if (SSL_pending(m_ssl) == 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                pollfd readable {m_fd, POLLIN, 0};
                if (left <= 0 || ::poll(&readable, 1, int(left)) <= 0)
                    return false;
            }
            const int n = SSL_read(m_ssl, buffer, int(sizeof buffer));
            if (n > 0) {
                m_in.append(buffer, n);
                return true;
            }
            const int error = SSL_get_error(m_ssl, n);
            ERR_clear_error();
            if (error != SSL_ERROR_WANT_READ)
                return false;
        }
    }

    int m_fd = -1;
    SSL *m_ssl = nullptr;
    Failure m_failure = Failure::None;
    QByteArray m_in;
    std::deque<std::unique_ptr<NetworkMessage>> m_messages;
};

// ---- The servers ----

// The bare baseline's child: "--bare-tls PORT CERTIFICATE_FOLDER". The main
// thread accepts and hands each descriptor to the next of as many
// threads as the program has socket workers, where a QSslSocket does the server's handshake with the
// certificate and writes every frame that comes back as it came.
class BareTlsServer : public QTcpServer {
public:
    explicit BareTlsServer(const QString &folder)
        : m_certificate(readFile(folder + QStringLiteral("/certificate.pem")))
        , m_key(readFile(folder + QStringLiteral("/key.pem")), QSsl::Rsa)
    {
        for (int i = 0; i < TcpSocketWorkerThread::threadCount(); ++i) {
            auto thread = std::make_unique<QThread>();
            auto context = std::make_unique<QObject>();
            context->moveToThread(thread.get());
            thread->start();
            m_threads.push_back(std::move(thread));
            m_contexts.push_back(std::move(context));
        }
    }
    ~BareTlsServer() override
    {
        for (auto &thread : m_threads) {
            thread->quit();
            thread->wait();
        }
    }
    bool isReady() const { return !m_certificate.isNull() && !m_key.isNull(); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QObject *context = m_contexts[m_next++ % m_contexts.size()].get();
        QMetaObject::invokeMethod(context, [this, context, descriptor] {
            auto *socket = new QSslSocket(context);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto unread = std::make_shared<QByteArray>();
            connect(socket, &QIODevice::readyRead, socket, [socket, unread] {
                *unread += socket->readAll();
                DataFrame::takeFrames(unread.get(), 8388608,
                                      [socket](const DataFrame &frame) { socket->write(frame.toByteArray()); });
            });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
            socket->startServerEncryption();
        });
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<std::unique_ptr<QObject>> m_contexts;
    size_t m_next = 0;
};

int serveBareTls(const QStringList &arguments)
{
    raiseOpenFileLimit();
    BareTlsServer server(arguments.value(1));
    if (!server.isReady() || !server.listen(QHostAddress::LocalHost, quint16(arguments.value(0).toUInt())))
        return 1;
    std::printf("bare TLS server listening\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// One stored form of the password for every user: each login still derives
// it in full, and the set-up derives it once instead of once per user.
const QString &storedPassword()
{
    static const QString stored = PasswordHash::make(User::passwordHashFromPassword(Password));
    return stored;
}

// Beside this program, in the build tree: on the disk whose syncs the paced
// messages measure, whatever the temporary folder is (often a tmpfs).
QString diskFolder()
{
    static const QString folder = [] {
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_connection_costs.tmp");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// The server program built with this benchmark, or the one at `programPath`,
// over a storage in a folder of its own in `storageParent` (diskFolder() when
// empty) that holds the run's certificate as its SSL options, the
// administrator, the pinger, the sender with ReceiverCount receivers in one
// room, and BurstClients users "burst-<n>", all with the one password. Its
// log goes to a file beside the storage, so that no pipe can hold it up.
class Program {
public:
    // Under `cpus` (a taskset list such as "0-8") when given.
    explicit Program(const QString &storageParent = QString(), const QString &programPath = QString(),
                     const QString &cpus = QString())
        : m_folder((storageParent.isEmpty() ? diskFolder() : storageParent) + QStringLiteral("/tolvar-bench-XXXXXX"))
        , m_port(test_support::TestPeer::freePort())
    {
        if (!m_folder.isValid() || m_port == 0 || !fill())
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.filePath(QStringLiteral("data")));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(logPath());
        m_process.setStandardErrorFile(logPath(), QIODevice::Append);
        QStringList arguments {programPath.isEmpty() ? QStringLiteral(SERVER_APP_PATH) : programPath,
                               QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                               QStringLiteral("--storage-dir"), storageDir()};
        // taskset runs the program in its own process.
        if (!cpus.isEmpty())
            arguments = QStringList {QStringLiteral("taskset"), QStringLiteral("-c"), cpus} + arguments;
        m_process.start(arguments.first(), arguments.mid(1));
        m_ok = serveUntil(
                   [this] {
                       return readFile(logPath()).contains("Successfully bound to")
                              || m_process.state() == QProcess::NotRunning;
                   },
                   ProgramStartTimeoutMs)
               && m_process.state() == QProcess::Running;
        if (!m_ok)
            std::fprintf(stderr, "the program did not start:\n%s\n", readFile(logPath()).right(4000).constData());
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // As the harnesses stop it.
            ::kill(pid_t(m_process.processId()), SIGINT);
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    bool isOk() const { return m_ok; }
    quint16 port() const { return m_port; }
    // User and system time of the program's main thread, in nanoseconds;
    // -1 when unknown.
    qint64 mainThreadCpuNs() const { return bench_process::mainThreadCpuNs(m_process.processId()); }
    // The same over its socket-worker threads.
    qint64 workerThreadsCpuNs() const
    {
        return bench_process::namedThreadsCpuNs(m_process.processId(), QByteArrayLiteral("TcpSocketWorkerThread"));
    }
    qint64 mainThreadRunQueueWaitNs() const { return bench_process::mainThreadRunQueueWaitNs(m_process.processId()); }
    QString storageDir() const { return m_folder.filePath(QStringLiteral("storage")); }
    QString logPath() const { return m_folder.filePath(QStringLiteral("server.log")); }
    // The room of the sender and the receivers.
    qint64 roomId() const { return m_roomId; }

private:
    bool fill()
    {
        if (!QDir().mkpath(storageDir()))
            return false;
        auto *storage = new StorageImpl;
        if (!storage->init(storageDir() + QStringLiteral("/tolvar_server_database_v9.db"))) {
            delete storage;
            return false;
        }
        engine_impl::EngineImpl engine(storage);
        engine.serverPropertyEngine()->setServerSslOptions(ServerSslOptions(
            true, QString::fromUtf8(readFile(certificateFolder() + QStringLiteral("/certificate.pem"))),
            QString::fromUtf8(readFile(certificateFolder() + QStringLiteral("/key.pem"))), QString()));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto create = [&](const QString &name, bool isAdmin) {
            const qint64 id = engine.userEngine()->nextUserId();
            engine.userEngine()->createUser(
                User(id, name, storedPassword(), UserStatus::Active, isAdmin, UserProperties(), now, now));
            return id;
        };
        create(AdminName, true);
        create(PingerName, false);
        const QString holderPassword = PasswordHash::make(User::passwordHashFromPassword(Password), HolderIterations);
        for (int i = 0; i < HolderUsers; ++i)
            engine.userEngine()->createUser(User(engine.userEngine()->nextUserId(), QStringLiteral("holder-%1").arg(i),
                                                 holderPassword, UserStatus::Active, false, UserProperties(), now,
                                                 now));
        QVector<qint64> members {create(SenderName, false)};
        for (int i = 0; i < ReceiverCount; ++i)
            members << create(QStringLiteral("receiver-%1").arg(i), false);
        m_roomId = engine.roomEngine()->nextRoomId();
        UserToRoomRelationList relations;
        for (const qint64 member : qAsConst(members))
            relations << UserToRoomRelation(member, m_roomId, UserToRoomRelationProperties());
        engine.roomEngine()->createRoom(
            Room(m_roomId, RoomType::Public, QStringLiteral("Paced room"), RoomProperties(), now, now), relations);
        for (int i = 0; i < BurstClients; ++i) {
            create(QStringLiteral("burst-%1").arg(i), false);
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        return true;
    }

    QTemporaryDir m_folder;
    quint16 m_port;
    QProcess m_process;
    qint64 m_roomId = 0;
    bool m_ok = false;
};

// The bare baseline in a child of this program.
struct BareServer {
    test_support::TestPeer peer;
    bool ok = false;
    BareServer()
    {
        peer.setQuiet(true);
        peer.setProgram(QCoreApplication::applicationFilePath(), {"--bare-tls", "{port}", certificateFolder()});
        peer.setReadyLine(QRegularExpression(QStringLiteral("bare TLS server listening")));
        ok = peer.start();
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(peer.errorString()));
    }
};

// The earlier tree's server program; empty when not given.
QString baselineServerApp()
{
    return qEnvironmentVariable("TOLVAR_BENCH_BASELINE_SERVER_APP");
}

// ---- Connections and logins per second ----

struct SetUps {
    double perSecond = -1;
    qint64 count = 0;
    qint64 resumed = 0;
    qint64 failures = 0;
    // This process's CPU time over the wall time of all client threads: well
    // below 1, the clients waited for the server.
    double clientCpuShare = 0;
    // The program's main-thread time per connection, when measured.
    double mainThreadUs = 0;
    // Its socket-worker threads' time per connection, when measured.
    double workerThreadsUs = 0;
};

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ClientThreads threads connect one connection after the other for the
// seconds, each from an address of its own: the TLS handshake, then the
// protocol handshake answered (any frame back), or a login when `user` is
// given. Resuming, each thread first makes one full connection and then
// offers the session of the previous one every time.
SetUps setUpConnections(quint16 port, bool resume, const QString &user, int seconds)
{
    std::atomic<qint64> count {0};
    std::atomic<qint64> resumed {0};
    std::atomic<qint64> failures {0};
    std::atomic<int> warmedUp {0};
    std::atomic<bool> go {false};
    std::atomic<bool> stop {false};
    std::vector<std::thread> threads;
    for (int t = 0; t < ClientThreads; ++t) {
        threads.emplace_back([&, t] {
            SSL_SESSION *session = nullptr;
            const auto once = [&](bool counted) {
                TlsClient client;
                bool ok = client.connect(port, FirstSourceAddress + t, resume ? session : nullptr);
                if (ok && user.isEmpty())
                    ok = client.handshake(port) && client.next(AnswerTimeoutMs) != nullptr;
                else if (ok)
                    ok = client.logIn(port, user);
                if (ok && resume) {
                    if (session != nullptr)
                        SSL_SESSION_free(session);
                    session = client.takeSession();
                }
                if (!counted)
                    return;
                if (!ok)
                    ++failures;
                else
                    ++count;
                if (ok && client.isResumed())
                    ++resumed;
            };
            if (resume)
                once(false);
            ++warmedUp;
            while (!go)
                std::this_thread::yield();
            while (!stop)
                once(true);
            if (session != nullptr)
                SSL_SESSION_free(session);
        });
    }
    serveUntil([&] { return warmedUp == ClientThreads; }, AnswerTimeoutMs);
    const Clock::time_point start = Clock::now();
    const double cpuBefore = processCpuSeconds();
    go = true;
    serveUntil([] { return false; }, seconds * 1000);
    stop = true;
    for (auto &thread : threads)
        thread.join();
    SetUps result;
    result.count = count;
    result.resumed = resumed;
    result.failures = failures;
    const double wallSeconds = microsecondsBetween(start, Clock::now()) / 1e6;
    result.perSecond = double(result.count) / wallSeconds;
    result.clientCpuShare = (processCpuSeconds() - cpuBefore) / (wallSeconds * ClientThreads);
    return result;
}

void BM_ConnectionSetUp(benchmark::State &state)
{
    SetUps programFull;
    SetUps programResumed;
    SetUps bareFull;
    SetUps bareResumed;
    SetUps beforeFull;
    SetUps beforeResumed;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        BareServer bare;
        Program program;
        std::unique_ptr<Program> before;
        if (withBefore)
            before = std::make_unique<Program>(QString(), baselineServerApp());
        if (!bare.ok || !program.isOk() || (before && !before->isOk())) {
            state.SkipWithError("a server did not start");
            return;
        }
        // The main thread's time per connection set up.
        const auto timed = [](const Program &server, bool resume, SetUps *setUps) {
            const qint64 cpuBefore = server.mainThreadCpuNs();
            *setUps = setUpConnections(server.port(), resume, QString(), SetUpSeconds);
            setUps->mainThreadUs =
                setUps->count > 0 ? double(server.mainThreadCpuNs() - cpuBefore) / 1000 / setUps->count : 0;
        };
        bareFull = setUpConnections(bare.peer.port(), false, QString(), SetUpSeconds);
        timed(program, false, &programFull);
        if (before)
            timed(*before, false, &beforeFull);
        bareResumed = setUpConnections(bare.peer.port(), true, QString(), SetUpSeconds);
        timed(program, true, &programResumed);
        if (before)
            timed(*before, true, &beforeResumed);
    }
    state.counters["main_thread_us_per_full"] = programFull.mainThreadUs;
    state.counters["main_thread_us_per_resumed"] = programResumed.mainThreadUs;
    if (withBefore) {
        state.counters["before_full_per_s"] = beforeFull.perSecond;
        state.counters["before_resumed_per_s"] = beforeResumed.perSecond;
        state.counters["before_resumed_share"] =
            beforeResumed.count > 0 ? double(beforeResumed.resumed) / beforeResumed.count : 0;
        state.counters["full_over_before"] = programFull.perSecond / beforeFull.perSecond;
        state.counters["before_main_thread_us_per_full"] = beforeFull.mainThreadUs;
        state.counters["before_main_thread_us_per_resumed"] = beforeResumed.mainThreadUs;
        state.counters["resumed_over_before"] = programResumed.perSecond / beforeResumed.perSecond;
    }
    state.counters["client_cpu_share_bare_full"] = bareFull.clientCpuShare;
    state.counters["client_cpu_share_resumed"] = programResumed.clientCpuShare;
    state.counters["load_1min_after"] = loadAverage();
    state.counters["full_per_s"] = programFull.perSecond;
    state.counters["bare_full_per_s"] = bareFull.perSecond;
    state.counters["full_over_bare"] = programFull.perSecond / bareFull.perSecond;
    state.counters["resumed_per_s"] = programResumed.perSecond;
    state.counters["resumed_share"] =
        programResumed.count > 0 ? double(programResumed.resumed) / programResumed.count : 0;
    state.counters["resumed_over_full"] = programResumed.perSecond / programFull.perSecond;
    state.counters["bare_resumed_per_s"] = bareResumed.perSecond;
    state.counters["bare_resumed_share"] = bareResumed.count > 0 ? double(bareResumed.resumed) / bareResumed.count : 0;
    state.counters["failures"] = double(programFull.failures + programResumed.failures + bareFull.failures
                                        + bareResumed.failures + beforeFull.failures + beforeResumed.failures);
    state.SetLabel(
        QStringLiteral("TLS (RSA 4096) and the protocol handshake, no login; %1 client threads; bare: Qt TLS "
                       "on %2 threads; goals: full_over_bare >= 0.7, resumed_over_full >= 5")
            .arg(ClientThreads)
            .arg(TcpSocketWorkerThread::threadCount())
            .toStdString());
}
BENCHMARK(BM_ConnectionSetUp)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Set-ups beside many held connections ----

constexpr int FewHeld = 1000;
constexpr int ManyHeld = 10000;
constexpr int HoldThreads = 8;
// Far from the set-up clients' addresses: each address has its own cap on
// connections not logged in.
constexpr int FirstHoldSourceAddress = 100;
// Well within the program's ping time-out, with a measurement between two.
constexpr int HeldPingIntervalMs = 10000;
// What the program takes to answer a ping of every held connection.
constexpr int HeldPingSettleMs = 3000;

// Logged-in connections, each with its own session, kept alive by a ping
// every HeldPingIntervalMs until the object goes, except while quiet: the
// set-ups measured then do not share the main thread with their pings. What
// the program sends them is left unread.
class HeldConnections {
public:
    explicit HeldConnections(quint16 port)
        : m_port(port)
        , m_keeper([this] { keep(); })
    {
    }
    ~HeldConnections()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_keeper.join();
    }
    // Logs in until `count` are held, on HoldThreads threads that resume
    // their TLS sessions; false when a login failed.
    bool growTo(int count)
    {
        std::atomic<int> next {size()};
        std::atomic<int> failures {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < HoldThreads; ++t) {
            threads.emplace_back([&, t] {
                SSL_SESSION *session = nullptr;
                for (int index = next++; index < count && failures == 0; index = next++) {
                    auto client = std::make_unique<TlsClient>();
                    if (!client->connect(m_port, FirstHoldSourceAddress + t, session)
                        || !client->logIn(m_port, QStringLiteral("holder-%1").arg(index % HolderUsers))) {
                        ++failures;
                        break;
                    }
                    if (session != nullptr)
                        SSL_SESSION_free(session);
                    session = client->takeSession();
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_clients.push_back(std::move(client));
                }
                if (session != nullptr)
                    SSL_SESSION_free(session);
            });
        }
        for (auto &thread : threads)
            thread.join();
        return failures == 0 && size() >= count;
    }
    int size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_clients.size());
    }
    // Pings all now, lets the program answer, then sends nothing until
    // loud again (for less than HeldPingIntervalMs).
    void beQuiet()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pingAll();
            m_isQuiet = true;
        }
        serveUntil([] { return false; }, HeldPingSettleMs);
    }
    void beLoud()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_isQuiet = false;
    }

private:
    void keep()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(HeldPingIntervalMs));
            if (!m_stop && !m_isQuiet)
                pingAll();
        }
    }
    // Under the lock.
    void pingAll()
    {
        ++m_pingRequestId;
        for (const auto &client : m_clients)
            client->send(PingRequest(m_pingRequestId, QDateTime::currentMSecsSinceEpoch(), 0));
    }

    quint16 m_port;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_isQuiet = false;
    qint32 m_pingRequestId = 1000;
    std::vector<std::unique_ptr<TlsClient>> m_clients;
    std::thread m_keeper;
};

struct HeldSetUps {
    SetUps few;
    SetUps many;
    int held = 0;
    const char *error = nullptr;
};

// Resumed set-ups with FewHeld connections held, then with ManyHeld.
HeldSetUps setUpsBesideHeld(const QString &programPath)
{
    HeldSetUps result;
    Program program(QString(), programPath);
    if (!program.isOk()) {
        result.error = "the program did not start";
        return result;
    }
    HeldConnections held(program.port());
    const auto timed = [&](SetUps *setUps) {
        held.beQuiet();
        const qint64 cpuBefore = program.mainThreadCpuNs();
        const qint64 workersBefore = program.workerThreadsCpuNs();
        *setUps = setUpConnections(program.port(), true, QString(), SetUpSeconds);
        setUps->mainThreadUs =
            setUps->count > 0 ? double(program.mainThreadCpuNs() - cpuBefore) / 1000 / setUps->count : 0;
        setUps->workerThreadsUs =
            setUps->count > 0 ? double(program.workerThreadsCpuNs() - workersBefore) / 1000 / setUps->count : 0;
        held.beLoud();
    };
    if (!held.growTo(FewHeld)) {
        result.error = "a held connection's login failed";
        return result;
    }
    timed(&result.few);
    if (!held.growTo(ManyHeld)) {
        result.error = "a held connection's login failed";
        result.held = held.size();
        return result;
    }
    timed(&result.many);
    result.held = held.size();
    return result;
}

void BM_ResumedSetUpsBesideHeldConnections(benchmark::State &state)
{
    HeldSetUps program;
    HeldSetUps before;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        program = setUpsBesideHeld(QString());
        if (withBefore && program.error == nullptr)
            before = setUpsBesideHeld(baselineServerApp());
    }
    if (program.error != nullptr || (withBefore && before.error != nullptr)) {
        state.SkipWithError(program.error != nullptr ? program.error : before.error);
        return;
    }
    const auto report = [&state](const char *prefix, const HeldSetUps &setUps) {
        const std::string name(prefix);
        state.counters[name + "resumed_per_s_1000_held"] = setUps.few.perSecond;
        state.counters[name + "resumed_per_s_10000_held"] = setUps.many.perSecond;
        state.counters[name + "many_over_few"] = setUps.many.perSecond / setUps.few.perSecond;
        state.counters[name + "main_thread_us_1000_held"] = setUps.few.mainThreadUs;
        state.counters[name + "main_thread_us_10000_held"] = setUps.many.mainThreadUs;
        state.counters[name + "worker_threads_us_1000_held"] = setUps.few.workerThreadsUs;
        state.counters[name + "worker_threads_us_10000_held"] = setUps.many.workerThreadsUs;
        state.counters[name + "resumed_share"] =
            setUps.many.count > 0 ? double(setUps.many.resumed) / setUps.many.count : 0;
        state.counters[name + "failures"] = double(setUps.few.failures + setUps.many.failures);
        state.counters[name + "held"] = setUps.held;
    };
    report("", program);
    if (withBefore)
        report("before_", before);
    state.counters["load_1min_after"] = loadAverage();
    state.SetLabel(QStringLiteral("resumed TLS and the protocol handshake, no login, beside %1 and then %2 "
                                  "logged-in connections; %3 client threads; goal: many_over_few >= 0.9")
                       .arg(FewHeld)
                       .arg(ManyHeld)
                       .arg(ClientThreads)
                       .toStdString());
}
BENCHMARK(BM_ResumedSetUpsBesideHeldConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

// One derivation of the stored password, as a login's check makes it, in
// this process on an idle thread: its milliseconds.
double derivationMs()
{
    const QString candidate = Password;
    const QString stored = storedPassword();
    QElapsedTimer timer;
    constexpr int Rounds = 5;
    timer.start();
    for (int i = 0; i < Rounds; ++i)
        benchmark::DoNotOptimize(PasswordHash::verify(candidate, stored));
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}

void BM_FullLogins(benchmark::State &state)
{
    SetUps logins;
    SetUps setUps;
    SetUps beforeLogins;
    double oneDerivationMs = 0;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        Program program;
        std::unique_ptr<Program> before;
        if (withBefore)
            before = std::make_unique<Program>(QString(), baselineServerApp());
        if (!program.isOk() || (before && !before->isOk())) {
            state.SkipWithError("the program did not start");
            return;
        }
        setUps = setUpConnections(program.port(), false, QString(), SetUpSeconds);
        logins = setUpConnections(program.port(), false, PingerName, LoginSeconds);
        if (before)
            beforeLogins = setUpConnections(before->port(), false, PingerName, LoginSeconds);
        oneDerivationMs = derivationMs();
    }
    if (withBefore) {
        state.counters["before_logins_per_s"] = beforeLogins.perSecond;
        state.counters["logins_over_before"] = logins.perSecond / beforeLogins.perSecond;
    }
    // The program's password checks run on a pool of all its CPUs but one.
    const int poolThreads = PasswordCheckPool::maxThreadCount();
    const double derivationBound = poolThreads * 1000.0 / oneDerivationMs;
    state.counters["load_1min_after"] = loadAverage();
    state.counters["logins_per_s"] = logins.perSecond;
    state.counters["failures"] = double(logins.failures + beforeLogins.failures);
    state.counters["set_ups_per_s"] = setUps.perSecond;
    state.counters["derivation_ms"] = oneDerivationMs;
    state.counters["pool_threads"] = poolThreads;
    state.counters["derivation_bound_per_s"] = derivationBound;
    state.counters["logins_over_derivation_bound"] = logins.perSecond / derivationBound;
    state.counters["logins_over_set_ups"] = logins.perSecond / setUps.perSecond;
    state.SetLabel(QStringLiteral("full TLS handshake, protocol handshake and login, one user, %1 client threads; "
                                  "bound = pool threads / one derivation's time; set_ups: the same without login")
                       .arg(ClientThreads)
                       .toStdString());
}
BENCHMARK(BM_FullLogins)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Pings during a login burst ----

struct Burst {
    std::vector<double> quietUs;
    std::vector<double> burstUs;
    double burstSeconds = 0;
    int loggedIn = 0;
    int lostPings = 0;
    // Burst clients that failed, by step: TCP connect, TLS handshake, no
    // answer to the login, login refused.
    int failedAt[5] = {0, 0, 0, 0, 0};
    // From the start to the last successful login.
    double lastLoginSeconds = 0;
    // Null once the burst ran.
    const char *error = "not run";
};

// The pinger logs in and pings every PingIntervalMs; after QuietPingSeconds
// BurstClients users log in at once. Its pings before and during the burst.
Burst loginBurst(const QString &programPath)
{
    Burst result;
    Program program(QString(), programPath);
    if (!program.isOk()) {
        result.error = "the program did not start";
        return result;
    }
    const quint16 port = program.port();
    // 0: quiet, 1: during the burst, 2: stop.
    std::atomic<int> phase {0};
    std::atomic<bool> pingerReady {false};
    std::atomic<bool> pingerFailed {false};
    std::mutex mutex;
    std::thread pinger([&] {
        TlsClient client;
        if (!client.connect(port, FirstSourceAddress) || !client.logIn(port, PingerName)) {
            pingerFailed = true;
            return;
        }
        pingerReady = true;
        qint32 requestId = 100;
        Clock::time_point tick = Clock::now();
        while (phase != 2) {
            const int during = phase;
            const Clock::time_point sent = Clock::now();
            ++requestId;
            if (!client.send(PingRequest(requestId, QDateTime::currentMSecsSinceEpoch(), 0))) {
                pingerFailed = true;
                return;
            }
            std::unique_ptr<NetworkMessage> answer;
            do
                answer = client.nextOf(NetworkMessageType::PingResponse, AnswerTimeoutMs);
            while (answer && static_cast<const PingResponse &>(*answer).requestId() != requestId);
            if (!answer) {
                const std::lock_guard<std::mutex> lock(mutex);
                ++result.lostPings;
                continue;
            }
            const double us = microsecondsBetween(sent, Clock::now());
            {
                const std::lock_guard<std::mutex> lock(mutex);
                (during == 0 ? result.quietUs : result.burstUs).push_back(us);
            }
            tick += std::chrono::milliseconds(PingIntervalMs);
            std::this_thread::sleep_until(std::max(tick, Clock::now()));
        }
    });
    if (!serveUntil([&] { return pingerReady || pingerFailed; }, AnswerTimeoutMs) || pingerFailed) {
        phase = 2;
        pinger.join();
        result.error = "the pinger did not log in";
        return result;
    }
    serveUntil([] { return false; }, QuietPingSeconds * 1000);

    // The burst: every client thread waits at the gate, then connects
    // and logs in as a user of its own, and keeps its connection until
    // the end.
    std::atomic<int> done {0};
    std::atomic<int> succeeded {0};
    std::atomic<bool> gate {false};
    std::atomic<bool> release {false};
    std::atomic<int> failedAt[5] = {};
    std::atomic<qint64> lastLoginUs {0};
    Clock::time_point start;
    std::vector<std::thread> clients;
    clients.reserve(BurstClients);
    for (int i = 0; i < BurstClients; ++i) {
        clients.emplace_back([&, i] {
            while (!gate)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TlsClient client;
            const bool ok = client.connect(port, FirstSourceAddress + 1 + i / BurstClientsPerAddress)
                            && client.logIn(port, QStringLiteral("burst-%1").arg(i), BurstTimeoutMs);
            if (ok) {
                ++succeeded;
                const auto us = qint64(microsecondsBetween(start, Clock::now()));
                qint64 last = lastLoginUs;
                while (us > last && !lastLoginUs.compare_exchange_weak(last, us)) {}
            } else {
                ++failedAt[int(client.failure())];
            }
            ++done;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    }
    // The threads are all waiting: the burst starts at once.
    QThread::msleep(200);
    start = Clock::now();
    phase = 1;
    gate = true;
    serveUntil([&] { return done == BurstClients; }, BurstTimeoutMs);
    result.burstSeconds = microsecondsBetween(start, Clock::now()) / 1e6;
    phase = 2;
    pinger.join();
    release = true;
    for (auto &client : clients)
        client.join();
    result.loggedIn = succeeded;
    if (result.loggedIn < BurstClients) {
        // What the program said about the ones that failed.
        const QList<QByteArray> lines = readFile(program.logPath()).split('\n');
        std::fprintf(stderr, "%d of %d burst logins failed; the program's last log lines:\n",
                     BurstClients - result.loggedIn, BurstClients);
        for (int i = std::max(0, lines.size() - 15); i < lines.size(); ++i)
            std::fprintf(stderr, "  %s\n", lines.at(i).left(300).constData());
    }
    for (int step = 0; step < 5; ++step)
        result.failedAt[step] = failedAt[step];
    result.lastLoginSeconds = double(lastLoginUs) / 1e6;
    result.error = nullptr;
    return result;
}

void BM_PingDuringLoginBurst(benchmark::State &state)
{
    Burst after;
    Burst before;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        after = loginBurst(QString());
        if (withBefore)
            before = loginBurst(baselineServerApp());
    }
    if (after.error != nullptr || (withBefore && before.error != nullptr)) {
        state.SkipWithError(after.error != nullptr ? after.error : before.error);
        return;
    }
    const auto counters = [&state](const char *prefix, const Burst &burst) {
        const auto name = [prefix](const char *counter) { return std::string(prefix) + counter; };
        state.counters[name("burst_p50_ms")] = percentile(burst.burstUs, 0.5) / 1000;
        state.counters[name("burst_p99_ms")] = percentile(burst.burstUs, 0.99) / 1000;
        state.counters[name("burst_max_ms")] = percentile(burst.burstUs, 1.0) / 1000;
        state.counters[name("burst_pings")] = double(burst.burstUs.size());
        state.counters[name("quiet_p50_ms")] = percentile(burst.quietUs, 0.5) / 1000;
        state.counters[name("quiet_p99_ms")] = percentile(burst.quietUs, 0.99) / 1000;
        state.counters[name("p99_burst_over_quiet")] =
            percentile(burst.burstUs, 0.99) / std::max(1.0, percentile(burst.quietUs, 0.99));
        state.counters[name("burst_s")] = burst.burstSeconds;
        state.counters[name("logged_in")] = burst.loggedIn;
        state.counters[name("lost_pings")] = burst.lostPings;
        state.counters[name("last_login_s")] = burst.lastLoginSeconds;
        state.counters[name("failed_tcp")] = burst.failedAt[int(TlsClient::Failure::Tcp)];
        state.counters[name("failed_tls")] = burst.failedAt[int(TlsClient::Failure::Tls)];
        state.counters[name("failed_no_login_answer")] = burst.failedAt[int(TlsClient::Failure::NoLoginAnswer)];
        state.counters[name("failed_login_refused")] = burst.failedAt[int(TlsClient::Failure::LoginRefused)];
    };
    counters("", after);
    if (withBefore)
        counters("before_", before);
    state.counters["load_1min_after"] = loadAverage();
    state.SetLabel("one client pings every 10 ms while 1,000 users log in at once (TLS, RSA 4096), beside its "
                   "pings before; goal: burst_p99_ms < 50");
}
BENCHMARK(BM_PingDuringLoginBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Paced messages ----

struct Paced {
    std::vector<double> answerUs;
    std::vector<double> eventUs;
    // Per message, the last receiver's event.
    std::vector<double> lastEventUs;
    int refused = 0;
    bool ok = false;
};

// The sender posts a text message every PacedIntervalMs; each message's
// time to the sender's answer and to every receiver's event.
Paced pacedMessages(const QString &storageParent, const QString &programPath = QString())
{
    Paced result;
    Program program(storageParent, programPath);
    if (!program.isOk())
        return result;
    const quint16 port = program.port();
    const int total = PacedWarmUpMessages + PacedMessages;
    std::vector<Clock::time_point> sentAt(static_cast<size_t>(total));
    std::vector<std::vector<Clock::time_point>> arrivedAt(ReceiverCount, std::vector<Clock::time_point>(size_t(total)));
    std::vector<Clock::time_point> answeredAt(static_cast<size_t>(total));
    std::atomic<int> ready {0};
    std::atomic<bool> failed {false};
    std::atomic<bool> go {false};
    std::atomic<int> receiversDone {0};
    std::vector<std::thread> receivers;
    const QString prefix = QStringLiteral("paced message ");
    for (int r = 0; r < ReceiverCount; ++r) {
        receivers.emplace_back([&, r] {
            TlsClient client;
            if (!client.connect(port, FirstSourceAddress + 1)
                || !client.logIn(port, QStringLiteral("receiver-%1").arg(r))) {
                failed = true;
                ++ready;
                return;
            }
            ++ready;
            int received = 0;
            while (received < total) {
                const std::unique_ptr<NetworkMessage> event =
                    client.nextOf(NetworkMessageType::TextMessageCreatedEvent, AnswerTimeoutMs);
                const Clock::time_point now = Clock::now();
                if (!event)
                    break;
                const QString text = static_cast<const TextMessageCreatedEvent &>(*event).textMessage().text();
                if (!text.startsWith(prefix))
                    continue;
                const int index = text.mid(prefix.size()).toInt();
                if (index >= 0 && index < total) {
                    arrivedAt[size_t(r)][size_t(index)] = now;
                    ++received;
                }
            }
            ++receiversDone;
        });
    }
    std::thread sender([&] {
        TlsClient client;
        if (!client.connect(port, FirstSourceAddress) || !client.logIn(port, SenderName)) {
            failed = true;
            ++ready;
            return;
        }
        ++ready;
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const QByteArray properties = TextMessageProperties().toByteArray();
        int answered = 0;
        const auto take = [&](Clock::time_point until) {
            while (answered < total) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
                const std::unique_ptr<NetworkMessage> answer =
                    client.nextOf(NetworkMessageType::CreateTextMessageResponse, int(std::max<qint64>(0, left)));
                if (!answer)
                    return;
                const Clock::time_point now = Clock::now();
                const auto &response = static_cast<const CreateTextMessageResponse &>(*answer);
                const int index = response.requestId() - 1000;
                if (response.error().errorCode() != ResponseErrorCode::NoError)
                    ++result.refused;
                if (index >= 0 && index < total) {
                    answeredAt[size_t(index)] = now;
                    ++answered;
                }
            }
        };
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < total; ++i) {
            const Clock::time_point due = start + std::chrono::milliseconds(i * PacedIntervalMs);
            take(due);
            std::this_thread::sleep_until(due);
            sentAt[size_t(i)] = Clock::now();
            client.send(CreateTextMessageRequest(1000 + i, program.roomId(), 0, TextMessageType::Regular,
                                                 TextMarkupType::TextPlain, prefix + QString::number(i), properties));
        }
        take(Clock::now() + std::chrono::milliseconds(AnswerTimeoutMs));
    });
    serveUntil([&] { return ready == ReceiverCount + 1; }, AnswerTimeoutMs * 2);
    go = true;
    serveUntil([&] { return receiversDone == ReceiverCount || failed; }, total * PacedIntervalMs + AnswerTimeoutMs * 2);
    sender.join();
    for (auto &receiver : receivers)
        receiver.join();
    if (failed)
        return result;
    bool complete = true;
    for (int i = PacedWarmUpMessages; i < total; ++i) {
        const Clock::time_point sent = sentAt[size_t(i)];
        if (answeredAt[size_t(i)] < sent)
            complete = false;
        else
            result.answerUs.push_back(microsecondsBetween(sent, answeredAt[size_t(i)]));
        double last = 0;
        for (int r = 0; r < ReceiverCount; ++r) {
            if (arrivedAt[size_t(r)][size_t(i)] < sent) {
                complete = false;
                continue;
            }
            const double us = microsecondsBetween(sent, arrivedAt[size_t(r)][size_t(i)]);
            result.eventUs.push_back(us);
            last = std::max(last, us);
        }
        result.lastEventUs.push_back(last);
    }
    result.ok = complete;
    return result;
}

void BM_PacedMessages(benchmark::State &state)
{
    Paced disk;
    Paced tmpfs;
    Paced before;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        disk = pacedMessages(QString());
        tmpfs = pacedMessages(QStringLiteral("/dev/shm"));
        if (withBefore)
            before = pacedMessages(QString(), baselineServerApp());
    }
    if (!disk.ok || !tmpfs.ok || (withBefore && !before.ok)) {
        state.SkipWithError("a run did not complete: a client did not log in, or a message was not answered or "
                            "not delivered to every receiver");
        return;
    }
    state.counters["load_1min_after"] = loadAverage();
    state.counters["answer_p50_ms"] = percentile(disk.answerUs, 0.5) / 1000;
    state.counters["answer_p99_ms"] = percentile(disk.answerUs, 0.99) / 1000;
    state.counters["event_p50_ms"] = percentile(disk.eventUs, 0.5) / 1000;
    state.counters["event_p99_ms"] = percentile(disk.eventUs, 0.99) / 1000;
    state.counters["last_event_p99_ms"] = percentile(disk.lastEventUs, 0.99) / 1000;
    state.counters["tmpfs_answer_p50_ms"] = percentile(tmpfs.answerUs, 0.5) / 1000;
    state.counters["tmpfs_answer_p99_ms"] = percentile(tmpfs.answerUs, 0.99) / 1000;
    state.counters["tmpfs_event_p50_ms"] = percentile(tmpfs.eventUs, 0.5) / 1000;
    state.counters["tmpfs_event_p99_ms"] = percentile(tmpfs.eventUs, 0.99) / 1000;
    state.counters["answer_p50_over_tmpfs"] = percentile(disk.answerUs, 0.5) / percentile(tmpfs.answerUs, 0.5);
    if (withBefore) {
        state.counters["before_answer_p50_ms"] = percentile(before.answerUs, 0.5) / 1000;
        state.counters["before_answer_p99_ms"] = percentile(before.answerUs, 0.99) / 1000;
        state.counters["before_event_p50_ms"] = percentile(before.eventUs, 0.5) / 1000;
        state.counters["before_event_p99_ms"] = percentile(before.eventUs, 0.99) / 1000;
    }
    state.counters["refused"] = disk.refused + tmpfs.refused + before.refused;
    state.SetLabel(QStringLiteral("100 messages/s, %1 timed after %2, into a room of 1 sender and %3 receivers; "
                                  "storage on %4 beside /dev/shm; goals on disk: p50 <= 4 ms, p99 <= 8 ms")
                       .arg(PacedMessages)
                       .arg(PacedWarmUpMessages)
                       .arg(ReceiverCount)
                       .arg(diskFolder())
                       .toStdString());
}
BENCHMARK(BM_PacedMessages)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- wrk beside nginx ----

// nginx with one worker, TLS with the run's certificate, keep-alive, serving
// the page's bytes as its index; everything it writes stays in its folder,
// so that it runs as root and as any other user.
class Nginx {
public:
    explicit Nginx(const QByteArray &page)
    {
        m_peer.setQuiet(true);
        const QString folder = m_peer.folder();
        QDir().mkpath(folder + QStringLiteral("/www"));
        QDir().mkpath(folder + QStringLiteral("/temp"));
        QFile index(folder + QStringLiteral("/www/index.html"));
        if (!index.open(QIODevice::WriteOnly) || index.write(page) != page.size())
            return;
        index.close();
        // A root master hands its work to "nobody", who could not read the
        // folder: the worker stays root then.
        const QString user = geteuid() == 0 ? QStringLiteral("user root;\n") : QString();
        const QString temp = folder + QStringLiteral("/temp");
        const QString config =
            user
            + QStringLiteral("worker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                             "events { worker_connections 1024; }\n"
                             "http {\n  access_log off;\n  default_type text/html;\n"
                             "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n"
                             "  fastcgi_temp_path %2/fastcgi;\n  uwsgi_temp_path %2/uwsgi;\n  scgi_temp_path %2/scgi;\n"
                             "  keepalive_requests 100000000;\n  keepalive_timeout 60s;\n"
                             "  server {\n    listen 127.0.0.1:%3 ssl;\n"
                             "    ssl_certificate %4/certificate.pem;\n    ssl_certificate_key %4/key.pem;\n"
                             "    root %1/www;\n    location / { index index.html; }\n  }\n}\n")
                  .arg(folder, temp)
                  .arg(m_peer.port())
                  .arg(certificateFolder());
        QFile file(folder + QStringLiteral("/nginx.conf"));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            return;
        file.close();
        m_peer.setProgram(nginxPath(), {"-p", folder, "-e", folder + QStringLiteral("/error.log"), "-c",
                                        folder + QStringLiteral("/nginx.conf"), "-g", "daemon off;"});
        m_ok = m_peer.start();
        if (!m_ok)
            std::fprintf(stderr, "%s\n", qPrintable(m_peer.errorString()));
    }
    static QString nginxPath()
    {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
        return !found.isEmpty()
                   ? found
                   : QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
    }
    bool isOk() const { return m_ok; }
    quint16 port() const { return m_peer.port(); }

private:
    test_support::TestPeer m_peer;
    bool m_ok = false;
};

QByteArray getRequest(const QString &path, const QByteArray &authorization);
QByteArray readHttpAnswer(TlsClient *client);

// The whole answer to one GET with keep-alive, over a connection of its own.
QByteArray answerTo(quint16 port, const QString &path, const QByteArray &authorization = QByteArray())
{
    TlsClient client;
    if (!client.connect(port))
        return QByteArray();
    client.sendRaw(getRequest(path, authorization));
    return readHttpAnswer(&client);
}

QByteArray getRequest(const QString &path, const QByteArray &authorization)
{
    return "GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n"
           + (authorization.isEmpty() ? QByteArray() : "Authorization: " + authorization + "\r\n") + "\r\n";
}

// One whole answer with a Content-Length; empty after the time.
QByteArray readHttpAnswer(TlsClient *client)
{
    QByteArray received;
    for (;;) {
        const int headEnd = received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const int at = received.toLower().indexOf("\r\ncontent-length:");
            if (at >= 0 && at < headEnd) {
                const int end = received.indexOf("\r\n", at + 2);
                const int length = received.mid(at + 17, end - at - 17).trimmed().toInt();
                if (received.size() >= headEnd + 4 + length)
                    return received.left(headEnd + 4 + length);
            }
        }
        const QByteArray more = client->readRaw(AnswerTimeoutMs);
        if (more.isEmpty())
            return QByteArray();
        received += more;
    }
}

bench_wrk::Result runWrk(quint16 port, const QString &path, const QByteArray &authorization = QByteArray())
{
    QStringList arguments = {QStringLiteral("-t4"), QStringLiteral("-c64"), QStringLiteral("-H"),
                             QStringLiteral("Connection: Keep-Alive")};
    if (!authorization.isEmpty())
        arguments << QStringLiteral("-H") << QStringLiteral("Authorization: ") + QString::fromLatin1(authorization);
    arguments << QStringLiteral("https://127.0.0.1:%1").arg(port) + path;
    bench_wrk::Result result = bench_wrk::run(arguments, WrkSeconds);
    if (result.ok && (result.non2xx > 0 || result.socketErrors > 0))
        std::fprintf(stderr, "%s\n", qPrintable(result.output));
    if (result.non2xx > 0)
        result.ok = false;
    return result;
}

void BM_WrkBesideNginx(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty() || Nginx::nginxPath().isEmpty()) {
        state.SkipWithError("wrk or nginx is not installed (scripts/bootstrap installs them)");
        return;
    }
    const QByteArray basic = "Basic " + (AdminName + QLatin1Char(':') + Password).toUtf8().toBase64();
    bench_wrk::Result nginxFirst;
    bench_wrk::Result nginxSecond;
    bench_wrk::Result root;
    bench_wrk::Result health;
    bench_wrk::Result beforeRoot;
    bench_wrk::Result beforeHealth;
    const bool withBefore = !baselineServerApp().isEmpty();
    int pageBytes = 0;
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        Program program;
        if (!program.isOk()) {
            state.SkipWithError("the program did not start");
            return;
        }
        const QByteArray page = answerTo(program.port(), QStringLiteral("/"));
        const QByteArray healthAnswer = answerTo(program.port(), QStringLiteral("/api/v1/server-health"), basic);
        if (!page.startsWith("HTTP/1.1 200") || !healthAnswer.startsWith("HTTP/1.1 200")) {
            std::fprintf(stderr, "%s\n%s\n", page.left(300).constData(), healthAnswer.left(300).constData());
            state.SkipWithError("the program did not answer 200");
            return;
        }
        const QByteArray body = page.mid(page.indexOf("\r\n\r\n") + 4);
        pageBytes = body.size();
        Nginx nginx(body);
        if (!nginx.isOk()) {
            state.SkipWithError("nginx did not start");
            return;
        }
        nginxFirst = runWrk(nginx.port(), QStringLiteral("/"));
        root = runWrk(program.port(), QStringLiteral("/"));
        health = runWrk(program.port(), QStringLiteral("/api/v1/server-health"), basic);
        if (withBefore) {
            Program before(QString(), baselineServerApp());
            if (!before.isOk()) {
                state.SkipWithError("the baseline program did not start");
                return;
            }
            beforeRoot = runWrk(before.port(), QStringLiteral("/"));
            beforeHealth = runWrk(before.port(), QStringLiteral("/api/v1/server-health"), basic);
        }
        nginxSecond = runWrk(nginx.port(), QStringLiteral("/"));
    }
    if (!nginxFirst.ok || !nginxSecond.ok || !root.ok || !health.ok
        || (withBefore && (!beforeRoot.ok || !beforeHealth.ok))) {
        state.SkipWithError("wrk gave no result, or answers other than 2xx");
        return;
    }
    const double nginxRps = (nginxFirst.requestsPerSecond + nginxSecond.requestsPerSecond) / 2;
    state.counters["load_1min_after"] = loadAverage();
    state.counters["nginx_rps"] = nginxRps;
    state.counters["root_rps"] = root.requestsPerSecond;
    state.counters["root_over_nginx"] = root.requestsPerSecond / nginxRps;
    state.counters["health_basic_rps"] = health.requestsPerSecond;
    state.counters["health_basic_over_nginx"] = health.requestsPerSecond / nginxRps;
    if (withBefore) {
        state.counters["before_root_rps"] = beforeRoot.requestsPerSecond;
        state.counters["before_root_over_nginx"] = beforeRoot.requestsPerSecond / nginxRps;
        state.counters["before_health_basic_rps"] = beforeHealth.requestsPerSecond;
        state.counters["before_health_basic_over_nginx"] = beforeHealth.requestsPerSecond / nginxRps;
    }
    state.counters["nginx_p99_ms"] = (nginxFirst.p99Ms + nginxSecond.p99Ms) / 2;
    state.counters["root_p99_ms"] = root.p99Ms;
    state.counters["health_basic_p99_ms"] = health.p99Ms;
    state.counters["page_bytes"] = pageBytes;
    state.counters["socket_errors"] =
        double(nginxFirst.socketErrors + nginxSecond.socketErrors + root.socketErrors + health.socketErrors);
    state.SetLabel("wrk -t4 -c64 -d10s, keep-alive, over TLS (RSA 4096); nginx: one worker, the start page's bytes as "
                   "a static page, run first and last (mean); goal: both ratios >= 0.3");
}
BENCHMARK(BM_WrkBesideNginx)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Logins under a CPU mask ----

// The CPUs the programs run on in these rows (taskset -c), from
// TOLVAR_BENCH_SERVER_CPUS; "0-8" (9 CPUs) by default. Run this benchmark
// itself on the others (taskset -c 9-14), so the clients take none of them.
QString serverCpus()
{
    const QString cpus = qEnvironmentVariable("TOLVAR_BENCH_SERVER_CPUS");
    return cpus.isEmpty() ? QStringLiteral("0-8") : cpus;
}

constexpr int StormLogins = 5000;
constexpr int FloodConnections = 1000;
constexpr int FloodThreads = 16;
// The flood's address, and the other one's.
constexpr int FloodSourceAddress = 200;
constexpr int OtherSourceAddress = 201;
constexpr int FloodTimeoutMs = 300000;

struct Storm {
    double loginsPerSecond = -1;
    // The main thread's time in the run queue over the storm's wall time.
    double mainThreadWaitShare = -1;
    qint64 failures = 0;
};

// ClientThreads threads log in as the pinger, one full TLS connection after
// the other, each from an address of its own, until StormLogins succeeded.
Storm loginStorm(const Program &program)
{
    std::atomic<int> loggedIn {0};
    std::atomic<qint64> failures {0};
    std::vector<std::thread> threads;
    const qint64 waitBeforeNs = program.mainThreadRunQueueWaitNs();
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < ClientThreads; ++t) {
        threads.emplace_back([&, t] {
            while (loggedIn < StormLogins) {
                TlsClient client;
                if (client.connect(program.port(), FirstSourceAddress + t) && client.logIn(program.port(), PingerName))
                    ++loggedIn;
                else
                    ++failures;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    const double wallNs = microsecondsBetween(start, Clock::now()) * 1000;
    const qint64 waitAfterNs = program.mainThreadRunQueueWaitNs();
    Storm result;
    result.loginsPerSecond = loggedIn * 1e9 / wallNs;
    if (waitBeforeNs >= 0 && waitAfterNs >= 0)
        result.mainThreadWaitShare = double(waitAfterNs - waitBeforeNs) / wallNs;
    result.failures = failures;
    return result;
}

void BM_LoginStormUnderCpuMask(benchmark::State &state)
{
    Storm after;
    Storm before;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        Program program(QString(), QString(), serverCpus());
        if (!program.isOk()) {
            state.SkipWithError("the program did not start");
            return;
        }
        after = loginStorm(program);
        if (withBefore) {
            Program baseline(QString(), baselineServerApp(), serverCpus());
            if (!baseline.isOk()) {
                state.SkipWithError("the baseline program did not start");
                return;
            }
            before = loginStorm(baseline);
        }
    }
    state.counters["load_1min_after"] = loadAverage();
    state.counters["logins_per_s"] = after.loginsPerSecond;
    state.counters["main_thread_run_queue_share"] = after.mainThreadWaitShare;
    state.counters["failures"] = double(after.failures + before.failures);
    if (withBefore) {
        state.counters["before_logins_per_s"] = before.loginsPerSecond;
        state.counters["before_main_thread_run_queue_share"] = before.mainThreadWaitShare;
        state.counters["logins_over_before"] = after.loginsPerSecond / before.loginsPerSecond;
    }
    state.SetLabel(
        QStringLiteral("%1 full TLS logins (RSA 4096) by %2 client threads, the program under taskset -c %3; "
                       "goal: logins_per_s >= 450")
            .arg(StormLogins)
            .arg(ClientThreads)
            .arg(serverCpus())
            .toStdString());
}
BENCHMARK(BM_LoginStormUnderCpuMask)->Iterations(1)->Unit(benchmark::kMillisecond);

struct FloodDelay {
    // The other address's connect to its login's answer.
    double otherLoginMs = -1;
    // The flood's Basic requests sent to the last one's answer.
    double floodMs = -1;
    int floodAnswered = 0;
    const char *error = "not run";
};

// FloodConnections connections from one address, each first held by the web
// API (a GET of the start page, so that none counts as a connection before
// its login), send a Basic request with a wrong password at once: each
// check derives, none is remembered. Once they are sent, another address
// logs in over the binary protocol.
FloodDelay loginBehindBasicFlood(const Program &program)
{
    FloodDelay result;
    const quint16 port = program.port();
    const QByteArray wrong = "Basic " + (PingerName + QStringLiteral(":wrong")).toUtf8().toBase64();
    std::vector<std::vector<std::unique_ptr<TlsClient>>> clients(FloodThreads);
    std::atomic<int> ready {0};
    std::atomic<int> failed {0};
    std::atomic<int> sent {0};
    std::atomic<int> answered {0};
    std::atomic<bool> go {false};
    std::atomic<qint64> lastAnswerUs {0};
    Clock::time_point goTime;
    std::vector<std::thread> threads;
    for (int t = 0; t < FloodThreads; ++t) {
        threads.emplace_back([&, t] {
            const int count = FloodConnections / FloodThreads + (t < FloodConnections % FloodThreads ? 1 : 0);
            for (int i = 0; i < count; ++i) {
                auto client = std::make_unique<TlsClient>();
                if (!client->connect(port, FloodSourceAddress) || !client->sendRaw(getRequest("/", QByteArray()))
                    || readHttpAnswer(client.get()).isEmpty()) {
                    ++failed;
                    continue;
                }
                clients[t].push_back(std::move(client));
                ++ready;
            }
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (const auto &client : clients[t])
                sent += client->sendRaw(getRequest("/api/v1/server-health", wrong)) ? 1 : 0;
            for (const auto &client : clients[t]) {
                if (!readHttpAnswer(client.get()).isEmpty()) {
                    ++answered;
                    lastAnswerUs = qint64(microsecondsBetween(goTime, Clock::now()));
                }
            }
        });
    }
    // Every thread counts itself once more when its connections are made.
    serveUntil([&] { return ready + failed == FloodConnections + FloodThreads; }, FloodTimeoutMs);
    if (failed > 0) {
        result.error = "flood connections failed";
    }
    goTime = Clock::now();
    go = true;
    serveUntil([&] { return sent + failed >= FloodConnections; }, FloodTimeoutMs);
    const Clock::time_point otherStart = Clock::now();
    TlsClient other;
    const bool loggedIn = other.connect(port, OtherSourceAddress) && other.logIn(port, PingerName, FloodTimeoutMs);
    result.otherLoginMs = microsecondsBetween(otherStart, Clock::now()) / 1000;
    for (auto &thread : threads)
        thread.join();
    result.floodAnswered = answered;
    result.floodMs = double(lastAnswerUs) / 1000;
    if (!loggedIn)
        result.error = "the other address's login failed";
    else if (failed == 0)
        result.error = nullptr;
    return result;
}

void BM_LoginBehindBasicFlood(benchmark::State &state)
{
    FloodDelay after;
    FloodDelay before;
    const bool withBefore = !baselineServerApp().isEmpty();
    state.counters["load_1min"] = loadAverage();
    for (auto _ : state) {
        Program program;
        if (!program.isOk()) {
            state.SkipWithError("the program did not start");
            return;
        }
        after = loginBehindBasicFlood(program);
        if (withBefore) {
            Program baseline(QString(), baselineServerApp());
            if (!baseline.isOk()) {
                state.SkipWithError("the baseline program did not start");
                return;
            }
            before = loginBehindBasicFlood(baseline);
        }
    }
    if (after.error != nullptr || (withBefore && before.error != nullptr)) {
        state.SkipWithError(after.error != nullptr ? after.error : before.error);
        return;
    }
    state.counters["load_1min_after"] = loadAverage();
    state.counters["other_login_ms"] = after.otherLoginMs;
    state.counters["flood_ms"] = after.floodMs;
    state.counters["flood_answered"] = after.floodAnswered;
    if (withBefore) {
        state.counters["before_other_login_ms"] = before.otherLoginMs;
        state.counters["before_flood_ms"] = before.floodMs;
        state.counters["before_flood_answered"] = before.floodAnswered;
    }
    state.SetLabel(QStringLiteral("%1 Basic checks (HTTPS, wrong password) from 127.0.0.%2 sent at once, then a full "
                                  "TLS login from 127.0.0.%3; goal: other_login_ms <= 500")
                       .arg(FloodConnections)
                       .arg(FloodSourceAddress)
                       .arg(OtherSourceAddress)
                       .toStdString());
}
BENCHMARK(BM_LoginBehindBasicFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("--bare-tls"))
        return serveBareTls(arguments.mid(2));
    raiseOpenFileLimit();
    // A write to a connection the server closed fails instead of ending us.
    signal(SIGPIPE, SIG_IGN);
    if (certificateFolder().isEmpty()) {
        std::fprintf(stderr, "The openssl command could not make the certificate.\n");
        return 1;
    }
    const int result = runBenchmarks(argc, argv);
    QDir(diskFolder()).removeRecursively();
    return result;
}
