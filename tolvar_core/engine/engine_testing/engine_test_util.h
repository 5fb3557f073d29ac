#pragma once

#include "engine/engine_events.h"
#include "engine/impl/engine_impl.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace engine_test {

// Makes the storage the engine runs over, on the database file at the path;
// nullptr when it cannot be opened. The suites take one, so that they run
// again over another storage (the write-through cache) unchanged.
using StorageFactory = std::function<Storage *(const QString &databaseFilePathName)>;

// The plain SQLite storage, and the same behind the write-through storage
// cache, as the server runs it.
using storage_test::cachedStorage;
using storage_test::sqliteStorage;

// A suite run a second time over the storage cache.
template <class Suite>
class OverStorageCache : public Suite {
public:
    OverStorageCache()
        : Suite(cachedStorage)
    {
    }
};

// A copy of the event as its own class, found among the given ones.
template <class... Events>
std::shared_ptr<const EngineEvent> copyAsOneOf(const EngineEvent &event)
{
    std::shared_ptr<const EngineEvent> copy;
    const auto tryOne = [&](auto *typed) {
        using Event = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        if (!copy && typed != nullptr)
            copy = std::make_shared<Event>(*typed);
    };
    (tryOne(dynamic_cast<const Events *>(&event)), ...);
    return copy;
}

inline std::shared_ptr<const EngineEvent> concreteCopy(const EngineEvent &event)
{
    return copyAsOneOf<
        UserCreatedEngineEvent, UserUpdatedEngineEvent, UserDeletedEngineEvent, UserPictureChangedEngineEvent,
        UserPictureDeletedEngineEvent, RoomCreatedEngineEvent, RoomUpdatedEngineEvent, RoomDeletedEngineEvent,
        ChatHistoryClearedEngineEvent, UserToRoomRelationCreatedEngineEvent, UserToRoomRelationUpdatedEngineEvent,
        UserToRoomRelationDeletedEngineEvent, TextMessagesCreatedEngineEvent, TextMessagesUpdatedEngineEvent,
        TextMessageDeletedEngineEvent, TextMessagesMarkedAsReadEngineEvent, AttachmentCreatedEngineEvent,
        AttachmentUpdatedEngineEvent, AttachmentDeletedEngineEvent, AttachmentUploadTaskCreatedEngineEvent,
        AttachmentUploadTaskUpdatedEngineEvent, AttachmentUploadTaskDeletedEngineEvent,
        AttachmentDownloadTaskCreatedEngineEvent, AttachmentDownloadTaskUpdatedEngineEvent,
        AttachmentDownloadTaskDeletedEngineEvent, LocalDataItemCreatedEngineEvent, LocalDataItemDeletedEngineEvent,
        ServerPropertyChangedEngineEvent>(event);
}

struct RecordedEvent {
    EngineEventType type;
    QString text;
    std::shared_ptr<const EngineEvent> copy;
};

// Keeps what each event said while it lived. QSignalSpy cannot: it would
// store a QVariant of the base class, which needs a default-constructible
// type and slices the subclass away.
class EventRecorder : public QObject {
    Q_OBJECT

public:
    const QList<RecordedEvent> &events() const { return m_events; }
    int count() const { return m_events.size(); }
    QStringList texts() const
    {
        QStringList texts;
        for (const RecordedEvent &event : m_events)
            texts << event.text;
        return texts;
    }
    // The event at the index as its class; nullptr when it is of another one.
    template <class Event>
    const Event *as(int index) const
    {
        return dynamic_cast<const Event *>(m_events.at(index).copy.get());
    }
    void clear() { m_events.clear(); }

public slots:
    void record(const EngineEvent &event) { m_events.append({event.type(), event.toString(), concreteCopy(event)}); }

private:
    QList<RecordedEvent> m_events;
};

// An engine over a fresh database file in a temporary folder, its events
// recorded from the start.
class EngineFixture {
public:
    explicit EngineFixture(StorageFactory factory)
        : m_factory(std::move(factory))
    {
    }

    // False when the folder or the storage cannot be made.
    bool
    open(int downloadTaskCleanupIntervalMs = engine_impl::AttachmentDownloadTaskEngineImpl::DefaultCleanupIntervalMs)
    {
        close();
        m_dir.reset(new QTemporaryDir);
        m_path = m_dir->filePath(QStringLiteral("tolvar_server_database_v9.db"));
        return m_dir->isValid() && build(downloadTaskCleanupIntervalMs);
    }
    // A new engine over the same file; the old one commits as it goes.
    bool
    reopen(int downloadTaskCleanupIntervalMs = engine_impl::AttachmentDownloadTaskEngineImpl::DefaultCleanupIntervalMs)
    {
        m_engine.reset();
        return build(downloadTaskCleanupIntervalMs);
    }
    void close()
    {
        m_engine.reset();
        m_dir.reset();
        m_recorder.clear();
    }

    // For the engines built after the call.
    void setUserDeletionDelayMs(int delayMs) { m_userDeletionDelayMs = delayMs; }
    void setMaxUserPicturePixels(qint64 maxPixels) { m_maxUserPicturePixels = maxPixels; }

    engine_impl::EngineImpl *engine() const { return m_engine.get(); }
    // The storage the engine holds, for setting up records unannounced.
    Storage *storage() const { return m_storage; }
    // Gives up the engine, for tests that watch its end.
    engine_impl::EngineImpl *releaseEngine() { return m_engine.release(); }
    EventRecorder &recorder() { return m_recorder; }
    const QString &path() const { return m_path; }
    QDir dir() const { return QDir(m_dir->path()); }
    // The engine's own connection: it sees the turn's uncommitted writes.
    QSqlDatabase connection() const { return QSqlDatabase::database(m_path, false); }
    bool rawSql(const QString &sql) const { return storage_test::rawSql(connection(), sql); }

private:
    bool build(int downloadTaskCleanupIntervalMs)
    {
        m_storage = m_factory(m_path);
        if (m_storage == nullptr)
            return false;
        m_engine.reset(new engine_impl::EngineImpl(m_storage, nullptr, downloadTaskCleanupIntervalMs,
                                                   m_userDeletionDelayMs, m_maxUserPicturePixels));
        QObject::connect(m_engine.get(), &Engine::engineEvent, &m_recorder, &EventRecorder::record);
        return true;
    }

    StorageFactory m_factory;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    EventRecorder m_recorder;
    Storage *m_storage = nullptr;
    int m_userDeletionDelayMs = engine_impl::UserEngineImpl::DefaultDeletionDelayMs;
    qint64 m_maxUserPicturePixels = DefaultMaxUserPicturePixels;
    std::unique_ptr<engine_impl::EngineImpl> m_engine;
};

// The base of the engine suites: each builds its engine over the storage
// its factory makes, the plain SQLite storage unless a subclass says other.
class EngineSuite : public QObject {
    Q_OBJECT

public:
    explicit EngineSuite(StorageFactory factory)
        : m_fixture(std::move(factory))
    {
    }

protected:
    EngineFixture m_fixture;
};

// Traces the connection's statements while it lives.
class ScopedStatementTrace : public storage_test::StatementTrace {
public:
    explicit ScopedStatementTrace(const QSqlDatabase &database)
        : StatementTrace(database)
        , m_handle(storage_test::sqliteHandle(database))
    {
    }
    ~ScopedStatementTrace() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    ScopedStatementTrace(const ScopedStatementTrace &) = delete;
    ScopedStatementTrace &operator=(const ScopedStatementTrace &) = delete;

    // The statements that write or open a transaction for writing.
    QStringList writes() const
    {
        QStringList writes;
        for (const QString &statement : statements()) {
            const QString verb = statement.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (QStringList {"INSERT", "UPDATE", "DELETE", "REPLACE", "BEGIN"}.contains(verb))
                writes << statement;
        }
        return writes;
    }

private:
    sqlite3 *m_handle;
};

// The records at the level whose message holds the text.
inline int linesAt(const test_support::LogCapture &log, QtMsgType level, const QString &text)
{
    int count = 0;
    for (const test_support::CapturedLog &record : log.matching(text))
        count += record.type == level ? 1 : 0;
    return count;
}

inline UserToRoomRelation member(qint64 userId, qint64 roomId)
{
    return UserToRoomRelation(userId, roomId, UserToRoomRelationProperties());
}

inline TextMessage makeTextMessage(qint64 id, qint64 userId, qint64 roomId, qint64 parentTextMessageId = 0)
{
    return TextMessage(id, userId, roomId, parentTextMessageId, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("message ") + QString::number(id), TextMessageProperties(), 10 + id, 20 + id);
}

// Each event as its class and the ids that tell it apart from its
// neighbours, such as "TextMessageDeletedEngineEvent 5"; an event of
// another class as its full text. For the order of the cascades' events.
inline QStringList eventSummaries(const EventRecorder &recorder)
{
    const auto idsOf = [](const TextMessageList &textMessages) {
        QStringList ids;
        for (const TextMessage &textMessage : textMessages)
            ids << QString::number(textMessage.textMessageId());
        return ids.join(QLatin1Char(','));
    };
    QStringList summaries;
    for (int i = 0; i < recorder.count(); ++i) {
        const QString name = recorder.events().at(i).type.name() + QLatin1Char(' ');
        if (const auto *event = recorder.as<TextMessageDeletedEngineEvent>(i))
            summaries << name + QString::number(event->textMessage().textMessageId());
        else if (const auto *event = recorder.as<AttachmentDeletedEngineEvent>(i))
            summaries << name + QString::number(event->attachmentId());
        else if (const auto *event = recorder.as<AttachmentUploadTaskDeletedEngineEvent>(i))
            summaries << name + QString::number(event->deletedAttachmentUploadTask().attachmentId());
        else if (const auto *event = recorder.as<AttachmentDownloadTaskDeletedEngineEvent>(i))
            summaries << name + QString::number(event->deletedAttachmentDownloadTask().attachmentId());
        else if (const auto *event = recorder.as<UserToRoomRelationDeletedEngineEvent>(i))
            summaries << name + QString::number(event->userId());
        else if (const auto *event = recorder.as<TextMessagesCreatedEngineEvent>(i))
            summaries << name + idsOf(event->textMessages()) + (event->isNewlyCreated() ? " new" : " imported");
        else if (const auto *event = recorder.as<TextMessagesUpdatedEngineEvent>(i))
            summaries << name + idsOf(event->textMessages()) + QStringLiteral(" was ")
                             + idsOf(event->oldTextMessages());
        else
            summaries << recorder.events().at(i).text;
    }
    return summaries;
}

inline Attachment makeAttachment(qint64 id, qint64 textMessageId, qint64 roomId, qint64 fileSize = 5)
{
    return Attachment(id, textMessageId, roomId, AttachmentState::Initial,
                      QStringLiteral("file ") + QString::number(id), fileSize, QByteArray("sum"),
                      AttachmentProperties(), 30 + id, 40 + id);
}

} // namespace engine_test
