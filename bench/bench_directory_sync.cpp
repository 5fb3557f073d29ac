// The directory synchronisation against a real slapd on loopback, over the
// engine on a temporary SQLite file: a first pass over 1,000 and 10,000
// entries with 2 KiB pictures (it creates every user) and a second one (it
// finds nothing changed), beside two baselines of the same run: the search
// alone through the kit's client, and the same users and pictures created
// straight through the engine. Goals: first_to_search_plus_create at most 2,
// second_to_search at most 2. longest_stall_ms is the worst lateness of a
// 1 ms timer on the main thread during the passes.

#include "engine/impl/engine_impl.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "ldap/ldap_client.h"
#include "persistent_data_entities/password_hash.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "test_support/slapd_fixture.h"
#include "tolvar_server_core/directory_server_synchronizer.h"
#include "tolvar_server_core/directory_server_user_synchronizer_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

// Has to stay a multiple of 4, because usersLdif() fills the picture in 32-bit words: 2048 / 4 =
// 512 words.
constexpr int PictureSize = 2048;
// Ten minutes, counted afresh by each waitFor() call and not over the whole run.
constexpr int WaitMs = 600000;

using test_support::SlapdFixture;

// Does not return, so callers go on without an error path of their own. Aborting skips
// destructors, which leaves temporary directories on the disk.
void fail(const char *what)
{
    std::fprintf(stderr, "bench_directory_sync: %s\n", what);
    std::abort();
}

// Runs the event loop on the calling thread until the condition holds. The condition is tested
// first, so one that already holds returns without handling a single event. The callbacks that
// change the condition run inside this loop, so a plain sleep here would never see it change.
void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Tested only between rounds of events, so one long handler can overrun the limit before
        // it is noticed.
        if (timer.elapsed() > WaitMs)
            fail("timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Gives the suffix entry, the people unit and then users 0 to count - 1. The {suffix} marks stay
// in the text as they are. A blank line ends each entry.
QString usersLdif(int count)
{
    QString ldif = QStringLiteral("dn: {suffix}\nobjectClass: dcObject\nobjectClass: organization\ndc: tolvar\n"
                                  "o: Tolvar\n\ndn: ou=people,{suffix}\nobjectClass: organizationalUnit\n"
                                  "ou: people\n\n");
    // Left uninitialised because each round overwrites all 2048 bytes; the random content gives
    // each user a picture of its own.
    QByteArray picture(PictureSize, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(picture.data()), PictureSize / 4);
        ldif += QStringLiteral("dn: uid=user%1,ou=people,{suffix}\nobjectClass: inetOrgPerson\n"
                               "objectClass: tolvarTestPerson\nuid: user%1\ncn: User %1\ngivenName: Given%1\n"
                               "sn: Family%1\nmail: user%1@example.test\ntitle: Engineer\ndepartment: Research\n"
                               "telephoneNumber: +1 555 %1\nthumbnailPhoto:: %2\n\n")
                    .arg(i)
                    .arg(QString::fromLatin1(picture.toBase64()));
    }
    return ldif;
}

// Uses the same host, login, suffix and uid attribute as search(), so the passes and the search
// baseline address the same tree.
DirectoryServerOptions options(const SlapdFixture &slapd)
{
    return DirectoryServerOptions(true, HostPort(slapd.host(), slapd.port()), false, SlapdFixture::rootDn(),
                                  slapd.rootPassword(), SlapdFixture::suffix(), QStringLiteral("uid"), true,
                                  DirectoryServerOptions::DefaultUserSyncIntervalInMillis,
                                  DirectoryFieldMapping::defaultMapping());
}

// An engine over a fresh database file, with the directory options set.
struct BenchEngine {
    // Declared before the engine so that it is destroyed after it: the database file's directory
    // outlasts the engine using it.
    QTemporaryDir dir;
    StorageImpl *storage = new StorageImpl;
    std::unique_ptr<engine_impl::EngineImpl> engine;

    explicit BenchEngine(const SlapdFixture &slapd, bool withOptions = true)
    {
        if (!storage->init(dir.filePath(QStringLiteral("tolvar_server_database_v9.db"))))
            fail("cannot open the storage");
        engine = std::make_unique<engine_impl::EngineImpl>(storage);
        if (withOptions)
            engine->serverPropertyEngine()->setDirectoryServerOptions(options(slapd));
        // Ends the transaction of the set-up writes here, so that its commit does not fall into a
        // caller's timing.
        finishTurn();
    }
    void finishTurn()
    {
        waitFor([this] { return !storage->daoImplNeeds()->transactionAutomator()->isTransactionOpen(); });
    }
};

// The search alone, as a pass sends it; the entries it gave.
QList<LdapSearchResultEntry> search(const SlapdFixture &slapd, Engine *engine, double *ms)
{
    std::unique_ptr<LdapClient> client(LdapClient::create(nullptr));
    QElapsedTimer timer;
    timer.start();
    // The timing covers connect, bind and search. Each step waits for the state the next one
    // needs. These two waits accept only the wanted state, so a refused connect or bind ends in
    // the time-out.
    client->connect(slapd.host(), slapd.port(), false);
    waitFor([&] { return client->state() == LdapClient::Connected; });
    client->bind(SlapdFixture::rootDn(), slapd.rootPassword());
    waitFor([&] { return client->state() == LdapClient::Bound; });
    // The presence filter passes only entries that have a uid. For 1,000 users the tree holds
    // 1,002 entries, and the suffix and people entries drop out, so the caller can compare the
    // result with its count.
    LdapSearchResults *results = client->search(LdapSearchRequest(
        SlapdFixture::suffix(), LdapSearchRequest::WholeSubtree, LdapSearchRequest::DerefAlways, 0, 30, false,
        QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter(QStringLiteral("uid"))),
        DirectoryServerUserSynchronizerUtil::ldapAttributeNames(engine)));
    waitFor([&] { return results->state() != LdapSearchResults::InProgress; });
    *ms = double(timer.nsecsElapsed()) / 1e6;
    // The wait above ends on any state but InProgress, so a failed search has to be told from a
    // finished one here.
    if (results->state() != LdapSearchResults::Finished)
        fail("the search failed");
    return results->entries();
}

// The users and pictures of the entries, created straight through the engine.
double createDirectly(const SlapdFixture &slapd, const QList<LdapSearchResultEntry> &entries)
{
    // Opened before the timer starts, so making the database is not part of the creation time.
    BenchEngine target(slapd);
    UserEngine *users = target.engine->userEngine();
    QElapsedTimer timer;
    timer.start();
    for (const LdapSearchResultEntry &entry : entries) {
        // Takes the first value of the entry's first attribute as the user name, so uid has to
        // come first in the result.
        const QString userName = entry.attributes().value(0).values().value(0).toString();
        DirectoryServerUserSynchronizerUtil util(target.engine.get(), userName, QString(), entry.attributes());
        UserProperties properties = util.userProperties();
        properties.setIsUserFromDirectoryServer(true);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 userId = users->nextUserId();
        users->createUser(
            User(userId, userName, PasswordHash::makeUnmatchable(), UserStatus::Active, false, properties, now, now));
        target.engine->userPictureEngine()->setUserPicture(
            UserPicture(userId, util.ldapAttribute(QStringLiteral("thumbnailPhoto")).values().value(0).toByteArray(),
                        UserPictureProperties(), now, now));
    }
    // Inside the timing, so the baseline includes its commit just as runPass() does.
    target.finishTurn();
    return double(timer.nsecsElapsed()) / 1e6;
}

// One pass from start to committed end; the longest stall seen meanwhile.
double runPass(BenchEngine *target, DirectoryServerSynchronizer *synchronizer, const std::function<void()> &start,
               double *longestStallMs)
{
    QElapsedTimer probeClock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 lastNs = 0;
    // Lateness is the gap between two ticks less the 1 ms interval: a gap of 26 ms counts as 25.
    // The first gap runs from the start of probeClock, as lastNs begins at 0. The maximum is kept
    // in the caller's variable and so carries over from pass to pass.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.nsecsElapsed();
        *longestStallMs = std::max(*longestStallMs, double(now - lastNs) / 1e6 - 1.0);
        lastNs = now;
    });
    QElapsedTimer timer;
    timer.start();
    probeClock.start();
    probe.start(1);
    // The pass has to be running when this returns, since the wait below tests its condition
    // before handling events and would otherwise end at once.
    start();
    waitFor([&] { return !synchronizer->isPassRunning(); });
    target->finishTurn();
    probe.stop();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Starts one directory server for the given number of users, then takes both baselines and both
// passes against it. The baselines use engines of their own, so the timed passes begin with an
// empty user table.
void BM_DirectorySync(benchmark::State &state)
{
    const int count = int(state.range(0));
    SlapdFixture slapd;
    slapd.setUsersLdif(usersLdif(count));
    slapd.peer().setQuiet(true);
    if (!slapd.start())
        fail(qPrintable(slapd.errorString()));
    for (auto _ : state) {
        double searchMs = 0;
        {
            // The inner scope frees this engine and the fetched entries, about 20 MB of pictures
            // for 10,000 users, before the passes are timed.
            BenchEngine probeEngine(slapd);
            const QList<LdapSearchResultEntry> entries = search(slapd, probeEngine.engine.get(), &searchMs);
            if (entries.size() != count)
                fail("the search gave another number of entries");
            state.counters["create_ms"] = createDirectly(slapd, entries);
        }
        // Without options the start-up pass does nothing; setting them starts the first.
        BenchEngine target(slapd, false);
        DirectoryServerSynchronizer synchronizer(target.engine.get());
        // Handles events already queued while the options are still unset, so that the timed first
        // pass begins with setting them.
        QCoreApplication::processEvents();
        double stallMs = 0;
        const double firstMs = runPass(
            &target, &synchronizer,
            [&] { target.engine->serverPropertyEngine()->setDirectoryServerOptions(options(slapd)); }, &stallMs);
        // The second pass measures an unchanged directory only if the first one created every
        // user.
        if (target.engine->userEngine()->selectAllUsers().size() != count)
            fail("the first pass made another number of users");
        const double secondMs = runPass(
            &target, &synchronizer, [&] { synchronizer.synchronize(); }, &stallMs);
        // Only the first pass is the reported time, in seconds as the library expects: 1500 ms
        // becomes 1.5.
        state.SetIterationTime(firstMs / 1000);
        state.counters["search_ms"] = searchMs;
        state.counters["first_pass_ms"] = firstMs;
        state.counters["second_pass_ms"] = secondMs;
        // With 900 ms for the pass, 200 for the search and 400 for the creation this gives 900 /
        // 600 = 1.5.
        state.counters["first_to_search_plus_create"] = firstMs / (searchMs + state.counters["create_ms"]);
        state.counters["second_to_search"] = secondMs / searchMs;
        state.counters["longest_stall_ms"] = stallMs;
    }
}
// One iteration for each size: the counters are assigned, not summed, so further iterations would
// overwrite them.
BENCHMARK(BM_DirectorySync)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops Qt's log output so that printing does not add to the timings; fail() writes to stderr
    // directly and is still seen.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return runBenchmarks(argc, argv);
}
