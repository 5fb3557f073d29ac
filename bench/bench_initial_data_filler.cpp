// The test-data filler over a generated folder of 1,000 pictures, to 10,000
// users, 1,000 public rooms and 1,000,000 text messages, over the engine and
// the write-through cache as the start-up builds them, each event run in the
// storage's event guard as the program runs it. Each tick of a step is timed
// (its timer event and the commit of its turn), not the intervals between
// ticks. Beside it, in the same run and on the same rooms, a plain loop of
// TextMessageEngine::createTextMessage in turns of the step's batch size,
// each turn one guarded event: between the step's ticks with the rooms and
// senders drawn as the step draws them, and after the fill once so drawn and
// once round robin.
#include "engine/engine.h"
#include "engine/impl/engine_impl.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "initial_data_filler/impl/initial_test_data_filler.h"
#include "initial_data_filler/impl/test_data_filler_context.h"
#include "initial_data_filler/impl/test_data_populators.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "tolvar_server_app/src/storage_event_guard.h"
#include "tolvar_server_core/tolvar_server_settings.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_storage_world.h"

using namespace initial_data_filler_impl;

namespace {

constexpr int PictureCount = 1000;
constexpr int UserCount = 10000;
constexpr int PublicRoomCount = 1000;
constexpr int TextMessageCount = 1000000;
constexpr int MinUsersInPublicRoom = 10;
constexpr int MaxUsersInPublicRoom = 100;
constexpr int PrivateRoomsPerUser = 2;
constexpr int RoomNameCount = 100;
constexpr int TextFileCount = 10;
constexpr int LinesPerTextFile = 1000;
// The plain loop's messages, in turns of the step's batch.
constexpr int BaselineTextMessageCount = 100000;
// One plain turn after every this many ticks of the message step.
constexpr int PlainEvery = 10;

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A 96 × 96 JPEG of its own colour, as a small portrait would be.
QByteArray picture(int index)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index * 7 % 360, 128 + index % 128, 200));
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * index) % 256, y * 2, 255 - x));
    QByteArray data;
    QBuffer buffer(&data);
    image.save(&buffer, "JPG");
    return data;
}

QString word(QRandomGenerator *random)
{
    static const char *const words[] = {"meeting", "release",  "report", "server", "coffee", "review",   "build",
                                        "test",    "tomorrow", "please", "thanks", "update", "customer", "draft",
                                        "issue",   "deadline", "office", "lunch",  "call",   "budget"};
    return QString::fromLatin1(words[random->bounded(int(sizeof(words) / sizeof(words[0])))]);
}

// The folder: Characters/ with the pictures (1,000 first names, each with a
// family name, so every user name recurs about ten times at 10,000 users),
// the room names file, Texts/ with lines of 3 to 20 words and an empty
// line now and then, and the amounts. False when a file cannot be written.
bool makeTestDataFolder(const QString &path)
{
    QRandomGenerator random(48);
    for (int i = 0; i < PictureCount; ++i) {
        const QString name = QStringLiteral("Characters/%1/Name%2_Family%3.jpg").arg(i % 10).arg(i).arg(i % 37);
        if (!writeFile(path + QLatin1Char('/') + name, picture(i)))
            return false;
    }
    QByteArray names;
    for (int i = 0; i < RoomNameCount; ++i)
        names += QStringLiteral("Room of %1 %2\n").arg(word(&random)).arg(i).toUtf8();
    if (!writeFile(path + QLatin1Char('/') + QLatin1String(PublicRoomPopulator::RoomNamesFile), names))
        return false;
    for (int f = 0; f < TextFileCount; ++f) {
        QByteArray text;
        for (int line = 0; line < LinesPerTextFile; ++line) {
            if (random.bounded(10) == 0) {
                text += '\n';
                continue;
            }
            QStringList words;
            for (int w = 3 + random.bounded(18); w > 0; --w)
                words << word(&random);
            text += words.join(QLatin1Char(' ')).toUtf8() + '\n';
        }
        if (!writeFile(path + QStringLiteral("/Texts/texts_%1.txt").arg(f), text))
            return false;
    }
    const QString config =
        QStringLiteral("{\"total_number_of_users\": %1, \"min_users_in_public_room\": %2, "
                       "\"max_users_in_public_room\": %3, \"number_of_private_rooms_per_user\": %4, "
                       "\"total_number_of_public_rooms\": %5, \"total_number_of_text_messages\": %6}")
            .arg(UserCount)
            .arg(MinUsersInPublicRoom)
            .arg(MaxUsersInPublicRoom)
            .arg(PrivateRoomsPerUser)
            .arg(PublicRoomCount)
            .arg(TextMessageCount);
    return writeFile(path + QLatin1Char('/') + QLatin1String(TestDataFillerConfig::FileName), config.toUtf8());
}

struct PlainTarget {
    qint64 roomId;
    qint64 userId;
};

// Each room in turn, by its first member.
std::vector<PlainTarget> roundRobinTargets(Engine *engine)
{
    std::vector<PlainTarget> targets;
    for (const Room &room : engine->roomEngine()->selectAllRooms()) {
        const auto members = engine->userToRoomRelationEngine()->userIdsByRoomId(room.roomId()).vector();
        if (!members.isEmpty())
            targets.push_back({room.roomId(), members.first()});
    }
    return targets;
}

// The rooms and senders as the step draws them (a room at the cube of a
// uniform draw over the shuffled rooms, a random member), drawn before the
// loop: the same spread over the rooms' index pages, without the step's work.
std::vector<PlainTarget> drawnTargets(Engine *engine, int count)
{
    QRandomGenerator random(53);
    std::vector<qint64> roomIds;
    QHash<qint64, QVector<qint64>> membersByRoomId;
    for (const Room &room : engine->roomEngine()->selectAllRooms()) {
        const QVector<qint64> members = engine->userToRoomRelationEngine()->userIdsByRoomId(room.roomId()).vector();
        if (members.isEmpty())
            continue;
        roomIds.push_back(room.roomId());
        membersByRoomId.insert(room.roomId(), members);
    }
    std::shuffle(roomIds.begin(), roomIds.end(), random);
    std::vector<PlainTarget> targets;
    while (!roomIds.empty() && int(targets.size()) < count) {
        const double u = random.generateDouble();
        const qint64 roomId = roomIds[size_t(u * u * u * double(roomIds.size()))];
        const QVector<qint64> &members = membersByRoomId[roomId];
        targets.push_back({roomId, members.at(random.bounded(members.size()))});
    }
    return targets;
}

// A plain loop of TextMessageEngine::createTextMessage over the targets:
// text of the folder's kind, BatchSize a turn, each turn one event in the
// storage's event guard as a step's tick is, its commit included.
class PlainLoop {
public:
    PlainLoop(Engine *engine, StorageImpl *storage, StorageEventGuard *guard, std::vector<PlainTarget> targets)
        : m_textMessages(engine->textMessageEngine())
        , m_storage(storage)
        , m_guard(guard)
        , m_targets(std::move(targets))
    {
        QRandomGenerator random(37);
        for (int i = 0; i < 1000; ++i) {
            QStringList words;
            for (int w = 3 + random.bounded(18); w > 0; --w)
                words << word(&random);
            m_texts << words.join(QLatin1Char(' '));
        }
    }

    int made() const { return m_made; }
    // -1 without targets or turns.
    double perSecond() const { return m_totalNs > 0 ? double(m_made) / (double(m_totalNs) / 1e9) : -1; }

    void runTurn()
    {
        if (m_targets.empty())
            return;
        QElapsedTimer timer;
        timer.start();
        m_guard->run([&] {
            for (int i = 0; i < TextMessagePopulator::BatchSize; ++i, ++m_made) {
                const PlainTarget &target = m_targets[size_t(m_made) % m_targets.size()];
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                m_textMessages->createTextMessage(TextMessage(
                    m_textMessages->nextTextMessageId(), target.userId, target.roomId, 0, TextMessageType::Regular,
                    TextMarkupType::TextPlain, m_texts.at(m_made % m_texts.size()), TextMessageProperties(), now, now));
            }
            return true;
        });
        m_storage->commitPendingTransaction();
        m_totalNs += timer.nsecsElapsed();
    }

    void runUntil(int count)
    {
        while (!m_targets.empty() && m_made < count)
            runTurn();
    }

private:
    TextMessageEngine *m_textMessages;
    StorageImpl *m_storage;
    StorageEventGuard *m_guard;
    std::vector<PlainTarget> m_targets;
    QStringList m_texts;
    int m_made = 0;
    qint64 m_totalNs = 0;
};

// Runs every event in the storage's event guard, as the program does, and
// times each tick of a step: the timer event of its populator and the
// commit of that turn, by the step's class name.
class TimingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    void setGuard(StorageEventGuard *guard) { m_guard = guard; }
    // Called with the step's class name after each commit of a step's tick.
    void setAfterCommit(std::function<void(const std::string &)> afterCommit)
    {
        m_afterCommit = std::move(afterCommit);
    }
    bool isFillerDone() const { return m_isFillerDone; }
    const std::map<std::string, std::vector<qint64>> &tickNs() const { return m_tickNs; }
    // The commit's part of each tick, 0 for a tick without writes.
    const std::map<std::string, std::vector<qint64>> &commitNs() const { return m_commitNs; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The last step deletes itself once done, whether it ticked or not.
        if (event->type() == QEvent::DeferredDelete && qobject_cast<TextMessagePopulator *>(receiver))
            m_isFillerDone = true;
        if (event->type() != QEvent::Timer || !m_guard)
            return deliver(receiver, event);
        QObject *owner = receiver->parent();
        auto *step = qobject_cast<TestDataPopulator *>(owner);
        const bool isCommit = !step && dynamic_cast<storage_impl::TransactionAutomator *>(owner) != nullptr;
        if (!step && !isCommit)
            return deliver(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool handled = deliver(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        if (step) {
            const std::string name = step->metaObject()->className();
            m_tickNs[name].push_back(ns);
            m_commitNs[name].push_back(0);
            m_lastStep = name;
        } else if (!m_lastStep.empty()) {
            m_tickNs[m_lastStep].back() += ns;
            m_commitNs[m_lastStep].back() = ns;
            const std::string step = m_lastStep;
            m_lastStep.clear();
            if (m_afterCommit)
                m_afterCommit(step);
        }
        return handled;
    }

private:
    bool deliver(QObject *receiver, QEvent *event)
    {
        if (!m_guard)
            return QCoreApplication::notify(receiver, event);
        return m_guard->run([&] { return QCoreApplication::notify(receiver, event); });
    }

    StorageEventGuard *m_guard = nullptr;
    std::string m_lastStep;
    bool m_isFillerDone = false;
    std::map<std::string, std::vector<qint64>> m_tickNs;
    std::map<std::string, std::vector<qint64>> m_commitNs;
    std::function<void(const std::string &)> m_afterCommit;
};

TimingApplication *timingApplication()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

double median(std::vector<qint64> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[values.size() / 2]);
}

// The median of the first or the last tenth of the ticks: whether a tick
// grows with the set, apart from single slow ticks of a loaded machine.
double tenthMedian(const std::vector<qint64> &ticks, bool last)
{
    const size_t tenth = std::max<size_t>(1, ticks.size() / 10);
    return last ? median(std::vector<qint64>(ticks.end() - tenth, ticks.end()))
                : median(std::vector<qint64>(ticks.begin(), ticks.begin() + tenth));
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toDouble() : -1;
}

void BM_TestDataFiller(benchmark::State &state)
{
    TimingApplication *application = timingApplication();
    double plainPerSecond = -1;
    double plainAfterPerSecond = -1;
    int plainInterleavedCount = 0;
    double roundRobinPerSecond = -1;
    double wallSeconds = 0;
    double loadBefore = loadAverage();
    for (auto _ : state) {
        // Beside the program, not in /tmp: the database grows to hundreds
        // of megabytes.
        const QString folderTemplate = QCoreApplication::applicationDirPath() + QStringLiteral("/filler-XXXXXX");
        QTemporaryDir dataDir(folderTemplate);
        QTemporaryDir storageDir(folderTemplate);
        if (!dataDir.isValid() || !storageDir.isValid() || !makeTestDataFolder(dataDir.path())) {
            state.SkipWithError("the test-data folder could not be made");
            return;
        }
        {
            QSettings ini(storageDir.filePath(QLatin1String(TolvarServerSettings::FileName)), QSettings::IniFormat);
            ini.setValue(QStringLiteral("initialAccountPasswords/admin"), QStringLiteral("Admin-Pass-1"));
            ini.setValue(QStringLiteral("initialAccountPasswords/generatedUsers"), QStringLiteral("Users-Pass-1"));
        }
        auto *storage = new StorageImpl;
        if (!storage->init(storageDir.filePath(QStringLiteral("tolvar_server_database_v9.db")))) {
            state.SkipWithError("the database could not be made");
            return;
        }
        StorageCache *cache = storage_cache_impl::createStorageCache(storage, nullptr);
        StorageEventGuard guard(storage, cache);
        {
            engine_impl::EngineImpl engine(cache);
            auto *context = new TestDataFillerContext(dataDir.path(), &engine);
            if (!context->resolvePasswords(TolvarServerSettings::read(storageDir.path()))) {
                state.SkipWithError("the passwords could not be resolved");
                return;
            }
            InitialTestDataFiller filler(context);
            context->setParent(&filler);
            application->setGuard(&guard);
            // Between the message step's ticks, once a tick's commit ran, a
            // turn of the plain loop for every PlainEvery ticks made: the
            // same load, the same growing set, its own event and commit.
            std::unique_ptr<PlainLoop> interleaved;
            application->setAfterCommit([&](const std::string &step) {
                if (step != "initial_data_filler_impl::TextMessagePopulator")
                    return;
                if (!interleaved)
                    interleaved.reset(
                        new PlainLoop(&engine, storage, &guard, drawnTargets(&engine, BaselineTextMessageCount)));
                const int turns = int(application->tickNs().at(step).size()) / PlainEvery;
                interleaved->runUntil(std::min(BaselineTextMessageCount, turns * TextMessagePopulator::BatchSize));
            });
            QElapsedTimer wall;
            wall.start();
            filler.start();
            // A loop of its own, so that the steps deleted later go.
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (application->isFillerDone())
                    loop.quit();
            });
            poll.start(50);
            loop.exec();
            bench_storage_world::finishTurn(storage);
            wallSeconds = double(wall.nsecsElapsed()) / 1e9;
            application->setAfterCommit(nullptr);
            application->setGuard(nullptr);
            if (interleaved) {
                plainPerSecond = interleaved->perSecond();
                plainInterleavedCount = interleaved->made();
            }
            PlainLoop roundRobin(&engine, storage, &guard, roundRobinTargets(&engine));
            roundRobin.runUntil(BaselineTextMessageCount);
            roundRobinPerSecond = roundRobin.perSecond();
            PlainLoop after(&engine, storage, &guard, drawnTargets(&engine, BaselineTextMessageCount));
            after.runUntil(BaselineTextMessageCount);
            plainAfterPerSecond = after.perSecond();
        }
    }
    const auto &ticks = application->tickNs();
    double worstRatio = 0;
    for (const auto &step : ticks) {
        const std::vector<qint64> &ns = step.second;
        const double longest = double(*std::max_element(ns.begin(), ns.end()));
        const double ratio = longest / std::max(median(ns), 1.0);
        const std::string prefix = step.first.substr(step.first.rfind(':') + 1);
        state.counters[prefix + "_ticks"] = double(ns.size());
        state.counters[prefix + "_median_ms"] = median(ns) / 1e6;
        state.counters[prefix + "_longest_ms"] = longest / 1e6;
        state.counters[prefix + "_ratio"] = ratio;
        state.counters[prefix + "_first_tenth_median_ms"] = tenthMedian(ns, false) / 1e6;
        state.counters[prefix + "_last_tenth_median_ms"] = tenthMedian(ns, true) / 1e6;
        // Where the longest tick fell (0 first, 1 last) and how much of it,
        // and of a median tick, was the turn's commit.
        const std::vector<qint64> &commits = application->commitNs().at(step.first);
        const size_t longestAt = size_t(std::max_element(ns.begin(), ns.end()) - ns.begin());
        state.counters[prefix + "_longest_at"] = ns.size() > 1 ? double(longestAt) / double(ns.size() - 1) : 0;
        state.counters[prefix + "_longest_commit_ms"] = double(commits[longestAt]) / 1e6;
        state.counters[prefix + "_median_commit_ms"] = median(commits) / 1e6;
        // Ticks whose writes went out with the next tick's commit: the step's
        // overdue timer came before the commit's zero timer.
        state.counters[prefix + "_ticks_without_commit"] = double(std::count(commits.begin(), commits.end(), 0));
        worstRatio = std::max(worstRatio, ratio);
    }
    const auto messages = ticks.find("initial_data_filler_impl::TextMessagePopulator");
    double filledPerSecond = 0;
    if (messages != ticks.end()) {
        qint64 totalNs = 0;
        for (qint64 ns : messages->second)
            totalNs += ns;
        // The step makes total + 1 messages.
        filledPerSecond = double(TextMessageCount + 1) / (double(totalNs) / 1e9);
        // The last tenth, on a set as large as the plain loops run on.
        const std::vector<qint64> &ns = messages->second;
        const size_t tenth = std::max<size_t>(1, ns.size() / 10);
        qint64 lastTenthNs = 0;
        for (size_t i = ns.size() - tenth; i < ns.size(); ++i)
            lastTenthNs += ns[i];
        // Full ticks before it; the final tick makes what is left.
        const qint64 before =
            std::min<qint64>(TextMessageCount + 1, qint64(ns.size() - tenth) * TextMessagePopulator::BatchSize);
        state.counters["last_tenth_messages_per_s"] =
            double(TextMessageCount + 1 - before) / (double(lastTenthNs) / 1e9);
    }
    state.counters["messages_per_s"] = filledPerSecond;
    state.counters["plain_messages_per_s"] = plainPerSecond;
    state.counters["messages_ratio"] = plainPerSecond > 0 ? filledPerSecond / plainPerSecond : 0;
    state.counters["plain_messages"] = plainInterleavedCount;
    // Beside it, after the fill on the whole set: the same draws, and the
    // earlier baseline of every room in turn by its first member, whose index
    // pages stay closer together than the step's.
    state.counters["plain_after_messages_per_s"] = plainAfterPerSecond;
    state.counters["messages_ratio_after"] = plainAfterPerSecond > 0 ? filledPerSecond / plainAfterPerSecond : 0;
    state.counters["plain_round_robin_messages_per_s"] = roundRobinPerSecond;
    state.counters["messages_ratio_round_robin"] = roundRobinPerSecond > 0 ? filledPerSecond / roundRobinPerSecond : 0;
    state.counters["worst_tick_ratio"] = worstRatio;
    state.counters["wall_s"] = wallSeconds;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAverage();
    state.SetLabel("goals: each step's longest tick <= 3 x its median; messages_ratio >= 0.5");
}
BENCHMARK(BM_TestDataFiller)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TimingApplication application(argc, argv);
    // The steps' progress lines are not the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    return runBenchmarks(argc, argv);
}
