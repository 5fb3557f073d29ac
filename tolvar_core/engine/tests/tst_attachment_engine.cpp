/*
 * Drives attachments and their upload and download tasks through three engines and checks the
 * outcome in the stored rows, the recorded events and the captured log. init() fills the storage
 * through the DAOs, which announces nothing, so a test's event count starts at zero. The tests
 * then act through the engines and read back with stored() or the engines' own queries. Refused
 * creations and updates must log a critical line and leave rows and events as they were. The timed
 * clean-up of download tasks is tested by preparing files and rows first and then reopening the
 * fixture with a short interval.
 */
#include "engine/attachment_download_task_engine.h"
#include "engine/attachment_engine.h"
#include "engine/attachment_upload_task_engine.h"
#include "engine/engine_util.h"
#include "engine_testing/engine_test_util.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/text_message_dao.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Lets an Attachment travel in a QVariant, which the test table columns and QFETCH are built on.
Q_DECLARE_METATYPE(Attachment)

namespace {

// Joins the type names in the order of recording, parted by blanks, so one string checks both
// which events came and their order. Without events the result is empty, which is what the refused
// rows of updates() expect.
QString typeNames(const engine_test::EventRecorder &recorder)
{
    QStringList names;
    for (const engine_test::RecordedEvent &event : recorder.events())
        names << event.type.name();
    return names.join(QLatin1Char(' '));
}

} // namespace

class AttachmentEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    // The factory decides which storage the fixture works on. The default is plain SQLite, and a
    // subclass can hand in another one and inherit the slots unchanged.
    explicit AttachmentEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // The engines are asked of the fixture at each call and not kept, because
    // obsoleteDownloadTasks() reopens the fixture halfway and must then talk to the new engine.
    AttachmentEngine *attachments() { return m_fixture.engine()->attachmentEngine(); }
    AttachmentUploadTaskEngine *uploads() { return m_fixture.engine()->attachmentUploadTaskEngine(); }
    AttachmentDownloadTaskEngine *downloads() { return m_fixture.engine()->attachmentDownloadTaskEngine(); }
    // Reads through the DAO and so past the engine under test. An unknown id gives a null
    // attachment, whose textMessageId() is 0; the "missing attachment" row of updates() counts on
    // that.
    Attachment stored(qint64 id) { return m_fixture.storage()->attachmentDao()->findAttachmentByAttachmentId(id); }
    // The attachment id counter's row, empty before the first id is drawn.
    QVariantList attachmentIdCounter() const
    {
        // Read with plain SQL, so that looking at the counter cannot itself draw an id. Callers
        // compare the whole list before and after a call.
        QVariantList values;
        QSqlQuery query =
            m_fixture.connection().exec(QStringLiteral("SELECT NEXT_ENTITY_ID FROM ID_COUNTER WHERE ENTITY_TYPE = 5"));
        while (query.next())
            values << query.value(0);
        return values;
    }
    // Only the length matters to the clean-up, so the content is filler. A failing check here
    // returns from this helper alone: the calling test is marked as failed but runs on. The file
    // is closed when the QFile goes out of scope, so the full size is on disk once the helper
    // returns.
    void writeFile(const QString &path, int size)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(size, 'x')), qint64(size));
    }

private slots:
    // Messages 1 and 2 in room 1, 3 in room 2; attachments 10 and 11 of
    // message 1 (size 5), 12 of message 3. Set up unannounced.
    void init()
    {
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        // Rows go in from the referenced to the referring: users and rooms, then messages, then
        // attachments.
        storage_test::addUsersAndRooms(storage, 2);
        for (const TextMessage &message : {engine_test::makeTextMessage(1, 1, 1), engine_test::makeTextMessage(2, 2, 1),
                                           engine_test::makeTextMessage(3, 1, 2)})
            storage->textMessageDao()->insertTextMessage(message);
        // The arguments are attachment id, message id and room id. The room must be that of the
        // message, as the engine demands of new attachments; the DAO is used directly here, so the
        // rows have to be right by themselves.
        for (const Attachment &attachment :
             {engine_test::makeAttachment(10, 1, 1), engine_test::makeAttachment(11, 1, 1),
              engine_test::makeAttachment(12, 3, 2)})
            storage->attachmentDao()->insertAttachment(attachment);
    }
    // Qt Test calls init() and cleanup() around every test function and every data row, so the
    // rows of a table do not see each other's changes.
    void cleanup() { m_fixture.close(); }

    void createFromTextMessage()
    {
        // The two clock readings enclose the call, so its time stamp can be checked without a
        // fixed clock. Both bounds are inclusive because the whole call may fit into one
        // millisecond.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // Only the message id is given; the room must be found from the message. Message 3 is in
        // room 2, which is the room the expected record below holds.
        const Attachment created = attachments()->createAttachment(3, QStringLiteral("plan.pdf"), 1234);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(!created.isNull());
        // The ids 10 to 12 were inserted without drawing from the counter, so this checks that a
        // drawn id does not hit one of them.
        QVERIFY(created.attachmentId() != 10 && created.attachmentId() != 11 && created.attachmentId() != 12);
        QCOMPARE(created.attachmentState(), AttachmentState(AttachmentState::Initial));
        QCOMPARE(created.createdUtcMillis(), qint64(0));
        QVERIFY(created.lastModifiedUtcMillis() >= before && created.lastModifiedUtcMillis() <= after);
        // Compares the whole record in one go. The id and the modification time cannot be foretold
        // and are taken from the result itself; the lines above check them separately.
        QCOMPARE(created.toString(),
                 Attachment(created.attachmentId(), 3, 2, AttachmentState::Initial, QStringLiteral("plan.pdf"), 1234,
                            QByteArray(), AttachmentProperties(), 0, created.lastModifiedUtcMillis())
                     .toString());
        QVERIFY(created.fileChecksum().isEmpty());
        QCOMPARE(stored(created.attachmentId()).toString(), created.toString());
        QCOMPARE(m_fixture.recorder().count(), 1);
        QCOMPARE(m_fixture.recorder().as<AttachmentCreatedEngineEvent>(0)->attachment().toString(), created.toString());
        // Each call draws a fresh id.
        QVERIFY(attachments()->createAttachment(3, QStringLiteral("plan.pdf"), 1234).attachmentId()
                > created.attachmentId());

        // A missing message draws no id.
        const QVariantList counter = attachmentIdCounter();
        // Capturing starts after the two successful calls, so the count below covers the refused
        // one alone.
        test_support::LogCapture log;
        QVERIFY(attachments()->createAttachment(99, QStringLiteral("x"), 1).isNull());
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("TextMessage not found by textMessageId= 99")),
                 1);
        // The same counter value before and after shows that the message is looked up before an id
        // is drawn.
        QCOMPARE(attachmentIdCounter(), counter);
        // The two events are from the two successful creations; the refusal adds none.
        QCOMPARE(m_fixture.recorder().count(), 2);
    }

    void createRefusals_data()
    {
        // Chooses the way in: a single createAttachment() or a list passed to
        // insertOrUpdateAttachments(). Both must refuse a wrong room.
        QTest::addColumn<bool>("throughInsertOrUpdate");
        QTest::addColumn<Attachment>("attachment");
        QTest::addColumn<QString>("line");
        // Message 2 does exist in room 1, so the taken id is the one thing wrong here. Size 99
        // differs from the stored 5, so an overwrite would show in the comparison of the records.
        QTest::newRow("existing id") << false << engine_test::makeAttachment(10, 2, 1, 99)
                                     << "Attachment already exists with attachmentId= 10";
        QTest::newRow("missing message") << false << engine_test::makeAttachment(20, 99, 1)
                                         << "TextMessage not found by textMessageId= 99";
        // Message 1 is in room 1 while the attachment claims room 2. Id 20 is free, so the room is
        // the sole reason to refuse.
        QTest::newRow("another room than its message")
            << false << engine_test::makeAttachment(20, 1, 2)
            << "Wrong Attachment: attachment.roomId() != textMessage.roomId()";
        QTest::newRow("another room, inserted in a list")
            << true << engine_test::makeAttachment(20, 3, 1)
            << "Wrong Attachment: attachment.roomId() != textMessage.roomId()";
    }
    void createRefusals()
    {
        QFETCH(bool, throughInsertOrUpdate);
        QFETCH(Attachment, attachment);
        QFETCH(QString, line);
        // For the free id 20 this is the text of a null attachment, so the later comparison proves
        // that nothing was inserted; for id 10 it proves that the old record stayed.
        const QString before = stored(attachment.attachmentId()).toString();
        test_support::LogCapture log;
        if (throughInsertOrUpdate)
            attachments()->insertOrUpdateAttachments(AttachmentList({attachment}));
        else
            attachments()->createAttachment(attachment);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
        QCOMPARE(stored(attachment.attachmentId()).toString(), before);
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    void createAndInsertOrUpdate()
    {
        // This form of createAttachment() keeps the caller's id and times, so the stored text must
        // equal the given one exactly.
        const Attachment fresh = engine_test::makeAttachment(20, 2, 1);
        attachments()->createAttachment(fresh);
        QCOMPARE(stored(20).toString(), fresh.toString());
        const Attachment resized = engine_test::makeAttachment(20, 2, 1, 77);
        const Attachment added = engine_test::makeAttachment(21, 3, 2);
        // One list takes both paths: id 20 is stored already and is updated, id 21 is new and is
        // created. The events must follow the order of the list.
        attachments()->insertOrUpdateAttachments(AttachmentList({resized, added}));
        QCOMPARE(
            typeNames(m_fixture.recorder()),
            QStringLiteral("AttachmentCreatedEngineEvent AttachmentUpdatedEngineEvent AttachmentCreatedEngineEvent"));
        QCOMPARE(m_fixture.recorder().as<AttachmentUpdatedEngineEvent>(1)->oldAttachment().toString(),
                 fresh.toString());
        QCOMPARE(stored(20).toString(), resized.toString());
        QCOMPARE(stored(21).toString(), added.toString());
    }

    void updates_data()
    {
        // An empty events column means no event, an empty line column no critical log line. The
        // last column is the message the attachment belongs to afterwards, 0 if there is no such
        // attachment.
        QTest::addColumn<Attachment>("attachment");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("storedTextMessageId");
        QTest::newRow("same keys") << engine_test::makeAttachment(10, 1, 1, 99) << "AttachmentUpdatedEngineEvent"
                                   << "" << qint64(1);
        // A change of message is announced as a deletion followed by a creation, not as an update,
        // although the attachment keeps its id 10.
        QTest::newRow("moved to another message of the room")
            << engine_test::makeAttachment(10, 2, 1) << "AttachmentDeletedEngineEvent AttachmentCreatedEngineEvent"
            << "" << qint64(2);
        // Checked before the deletion: a refused move keeps the attachment.
        QTest::newRow("moved to a message of another room")
            << engine_test::makeAttachment(10, 3, 1) << ""
            << "Wrong Attachment: attachment.roomId() != textMessage.roomId()" << qint64(1);
        QTest::newRow("moved to a missing message") << engine_test::makeAttachment(10, 99, 1) << ""
                                                    << "TextMessage not found by textMessageId= 99" << qint64(1);
        QTest::newRow("missing attachment") << engine_test::makeAttachment(55, 1, 1) << ""
                                            << "Attachment not found by attachmentId= 55" << qint64(0);
    }
    void updates()
    {
        QFETCH(Attachment, attachment);
        QFETCH(QString, events);
        QFETCH(QString, line);
        QFETCH(qint64, storedTextMessageId);
        // Has to be read before the call, since the events are checked against the old record and
        // the update replaces it.
        const Attachment before = stored(attachment.attachmentId());
        test_support::LogCapture log;
        attachments()->updateAttachment(attachment);
        QCOMPARE(typeNames(m_fixture.recorder()), events);
        if (!line.isEmpty())
            QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
        // An empty text matches critical lines of any wording, so this rules out a second,
        // unexpected message beside the one checked above.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QString()), line.isEmpty() ? 0 : 1);
        QCOMPARE(stored(attachment.attachmentId()).textMessageId(), storedTextMessageId);
        if (events == QLatin1String("AttachmentUpdatedEngineEvent")) {
            const auto *updated = m_fixture.recorder().as<AttachmentUpdatedEngineEvent>(0);
            QCOMPARE(updated->attachment().toString(), attachment.toString());
            QCOMPARE(updated->oldAttachment().toString(), before.toString());
        }
        // For a move, the deletion must name the message the attachment came from, here 1, while
        // the stored record is already the new one with message 2.
        if (events.startsWith(QLatin1String("AttachmentDeletedEngineEvent"))) {
            const auto *deleted = m_fixture.recorder().as<AttachmentDeletedEngineEvent>(0);
            QCOMPARE(deleted->textMessageId(), before.textMessageId());
            QCOMPARE(stored(attachment.attachmentId()).toString(), attachment.toString());
        }
    }

    void setState()
    {
        test_support::LogCapture log;
        // The attachment is in this state already, so the call ends with a debug line: no write
        // and no event.
        attachments()->setAttachmentState(10, AttachmentState::Initial);
        QCOMPARE(engine_test::linesAt(log, QtDebugMsg, QStringLiteral("Nothing to do")), 1);
        QCOMPARE(m_fixture.recorder().count(), 0);
        attachments()->setAttachmentState(55, AttachmentState::Initial);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("Attachment not found by attachmentId= 55")),
                 1);
        QCOMPARE(m_fixture.recorder().count(), 0);

        const Attachment before = stored(10);
        // All the test needs is a state other than Initial, so that the call counts as a change.
        const AttachmentState next = AttachmentState::fromInt(5);
        attachments()->setAttachmentState(10, next);
        QCOMPARE(m_fixture.recorder().count(), 1);
        const auto *updated = m_fixture.recorder().as<AttachmentUpdatedEngineEvent>(0);
        QCOMPARE(updated->oldAttachment().toString(), before.toString());
        QCOMPARE(updated->attachment().attachmentState(), next);
        QCOMPARE(updated->attachment().createdUtcMillis(), before.createdUtcMillis());
        // Strictly later, so the time stamp given by makeAttachment() must lie in the past. The
        // creation time, by contrast, has to stay as it was.
        QVERIFY(updated->attachment().lastModifiedUtcMillis() > before.lastModifiedUtcMillis());
        QCOMPARE(stored(10).toString(), updated->attachment().toString());
    }

    void deletion()
    {
        Storage *storage = m_fixture.storage();
        // The upload task hangs on attachment 10 and the download task on 11. Deleting 10 must
        // therefore take the one and leave the other. Both are inserted through the DAOs to keep
        // the recorder empty.
        storage->attachmentUploadTaskDao()->insertAttachmentUploadTask(
            AttachmentUploadTask(10, QStringLiteral("/up/10"), AttachmentUploadTaskState::Active));
        storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
            AttachmentDownloadTask(11, QStringLiteral("/down/11"), AttachmentDownloadTaskState::Active));
        // The tasks go with their attachment, unannounced.
        attachments()->deleteAttachmentByAttachmentId(10);
        // The list holds a single entry, which also proves that no deletion event was sent for the
        // upload task.
        QCOMPARE(m_fixture.recorder().texts(), QStringList {"AttachmentDeletedEngineEvent[]"});
        QCOMPARE(m_fixture.recorder().as<AttachmentDeletedEngineEvent>(0)->attachmentId(), qint64(10));
        QCOMPARE(m_fixture.recorder().as<AttachmentDeletedEngineEvent>(0)->textMessageId(), qint64(1));
        QVERIFY(stored(10).isNull());
        QVERIFY(uploads()->findAttachmentUploadTaskByAttachmentId(10).isNull());

        // A missing id leaves every task in place.
        test_support::LogCapture log;
        // The second deletion of the same id is the failing case: one critical line, no further
        // event, and the task of attachment 11 still there.
        attachments()->deleteAttachmentByAttachmentId(10);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("Attachment not found by attachmentId= 10")),
                 1);
        QCOMPARE(downloads()->selectAllAttachmentDownloadTasks().size(), 1);
        QCOMPARE(m_fixture.recorder().count(), 1);

        // By room and id range: the room's attachments in the range, ascending.
        attachments()->createAttachment(engine_test::makeAttachment(13, 2, 1));
        // Creating attachment 13 was announced, and the indexes below should count from the range
        // deletion on.
        m_fixture.recorder().clear();
        // Both ends belong to the range: 11 and 13 go. Attachment 12 lies between them but is in
        // room 2, so it must stay, as the last check of this test shows.
        attachments()->deleteAttachmentsByRoomIdAndAttachmentIdRange(1, EntityIdRange(11, 13));
        QCOMPARE(m_fixture.recorder().count(), 2);
        QCOMPARE(m_fixture.recorder().as<AttachmentDeletedEngineEvent>(0)->attachmentId(), qint64(11));
        QCOMPARE(m_fixture.recorder().as<AttachmentDeletedEngineEvent>(1)->attachmentId(), qint64(13));
        QVERIFY(downloads()->findAttachmentDownloadTaskByAttachmentId(11).isNull());
        QCOMPARE(stored(12).attachmentId(), qint64(12));
    }

    void queries()
    {
        QCOMPARE(attachments()->attachmentCount(), qint64(3));
        QCOMPARE(attachments()->selectAttachmentsByTextMessageId(1).attachmentIds(), (QVector<qint64> {10, 11}));
        // Room 1 holds attachments 10 and 11, and with 1 as the second argument they fall into two
        // pages.
        QCOMPARE(attachments()->attachmentPagesByRoomId(1, 1).size(), 2);
        // The checksum over the pages and the one asked for directly must agree, given the same
        // room and the same second argument.
        QCOMPARE(attachments()->attachmentPagesByRoomId(1, 1).checksum(),
                 attachments()->attachmentSummaryChecksumByRoomId(1, 1));
        QCOMPARE(attachments()->attachmentIdToLastModifiedMap(1).keys(), (QList<qint64> {10, 11}));
        // Reading must announce nothing.
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    void uploadTasks()
    {
        test_support::LogCapture log;
        // A task needs its attachment: 55 does not exist, so nothing may be stored.
        uploads()->createAttachmentUploadTask(
            AttachmentUploadTask(55, QStringLiteral("/up"), AttachmentUploadTaskState::Active));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("Attachment not found by attachmentId= 55")),
                 1);
        QVERIFY(uploads()->selectAllAttachmentUploadTasks().isEmpty());
        // Attachment 10 exists but has no task yet. The update must not create one, and both the
        // update and the deletion log the same line, hence the count of 2.
        uploads()->updateAttachmentUploadTask(
            AttachmentUploadTask(10, QStringLiteral("/up"), AttachmentUploadTaskState::Paused));
        uploads()->deleteAttachmentUploadTaskByAttachmentId(10);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg,
                                      QStringLiteral("AttachmentUploadTask not found by attachmentId= 10")),
                 2);
        QVERIFY(uploads()->selectAllAttachmentUploadTasks().isEmpty());
        QCOMPARE(m_fixture.recorder().count(), 0);

        // The two versions differ in path and state, so mixing up old and new would show in the
        // event texts.
        const AttachmentUploadTask active(10, QStringLiteral("/up"), AttachmentUploadTaskState::Active);
        const AttachmentUploadTask paused(10, QStringLiteral("/up/2"), AttachmentUploadTaskState::Paused);
        uploads()->createAttachmentUploadTask(active);
        uploads()->updateAttachmentUploadTask(paused);
        uploads()->deleteAttachmentUploadTaskByAttachmentId(10);
        // The update carries the new task and then the old one. The deletion carries the task as
        // last stored, the paused one. Reading attachment 10 only now still gives the text of the
        // creation event, as task changes leave the attachment alone.
        QCOMPARE(m_fixture.recorder().texts(),
                 (QStringList {"AttachmentUploadTaskCreatedEngineEvent[m_attachmentUploadTask=" + active.toString()
                                   + ", m_attachment=" + stored(10).toString() + "]",
                               "AttachmentUploadTaskUpdatedEngineEvent[m_attachmentUploadTask=" + paused.toString()
                                   + ", m_oldAttachmentUploadTask=" + active.toString() + "]",
                               "AttachmentUploadTaskDeletedEngineEvent[m_deletedAttachmentUploadTask="
                                   + paused.toString() + "]"}));
    }

    void duplicateDownloadTask()
    {
        const AttachmentDownloadTask first(10, QStringLiteral("/down"), AttachmentDownloadTaskState::Active);
        downloads()->createAttachmentDownloadTask(first);
        test_support::LogCapture log;
        // Path and state both differ from the first task, so the comparison below would notice if
        // the second call replaced it.
        downloads()->createAttachmentDownloadTask(
            AttachmentDownloadTask(10, QStringLiteral("/other"), AttachmentDownloadTaskState::Completed));
        // The log line goes on with the text of the attachment, so the fixed beginning is searched
        // for first, then level and content are checked on the line found.
        const QList<test_support::CapturedLog> lines =
            log.matching(QStringLiteral("AttachmentDownloadTask is already created for this attachment:"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        QVERIFY(lines.first().message.contains(stored(10).toString()));
        QCOMPARE(downloads()->findAttachmentDownloadTaskByAttachmentId(10).toString(), first.toString());
        QCOMPARE(m_fixture.recorder().count(), 1);
    }

    // Only the ids with tasks, in the order of the task list, silently.
    void bulkTaskDeletion_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("upload") << false;
        QTest::newRow("download") << true;
    }
    void bulkTaskDeletion()
    {
        QFETCH(bool, download);
        Storage *storage = m_fixture.storage();
        // Inserted against the order of the ids, and in an order that differs from nothing the
        // test assumes: the expected order is read from the engine below.
        for (const qint64 id : {12, 10}) {
            if (download)
                storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
                    AttachmentDownloadTask(id, QStringLiteral("/d"), AttachmentDownloadTaskState::Paused));
            else
                storage->attachmentUploadTaskDao()->insertAttachmentUploadTask(
                    AttachmentUploadTask(id, QStringLiteral("/u"), AttachmentUploadTaskState::Paused));
        }
        // The order expected of the events is whatever order the engine lists the tasks in, so it
        // must be read before they are deleted.
        QVector<qint64> listOrder;
        if (download)
            for (const AttachmentDownloadTask &task : downloads()->selectAllAttachmentDownloadTasks())
                listOrder << task.attachmentId();
        else
            for (const AttachmentUploadTask &task : uploads()->selectAllAttachmentUploadTasks())
                listOrder << task.attachmentId();
        test_support::LogCapture log;
        // Attachment 11 exists but has no task, and 55 does not exist at all. Both must be passed
        // over without a log line at any level, unlike in the deletion of a single task.
        if (download)
            downloads()->deleteAttachmentDownloadTasksByAttachmentIds({11, 12, 10, 55});
        else
            uploads()->deleteAttachmentUploadTasksByAttachmentIds({11, 12, 10, 55});
        QCOMPARE(log.records().size(), 0);
        QVector<qint64> deleted;
        for (int i = 0; i < m_fixture.recorder().count(); ++i)
            deleted << (download ? m_fixture.recorder()
                                       .as<AttachmentDownloadTaskDeletedEngineEvent>(i)
                                       ->deletedAttachmentDownloadTask()
                                       .attachmentId()
                                 : m_fixture.recorder()
                                       .as<AttachmentUploadTaskDeletedEngineEvent>(i)
                                       ->deletedAttachmentUploadTask()
                                       .attachmentId());
        QCOMPARE(deleted, listOrder);
        // Two empty lists would compare equal above, so this makes sure that there were two tasks
        // to delete.
        QCOMPARE(listOrder.size(), 2);
    }

    // The clean-up runs on its timer, every 50 ms here. Attachment 11's
    // Completed task without a file goes in every run and shows it ran.
    void obsoleteDownloadTasks_data()
    {
        // The number handed to AttachmentDownloadTaskState::fromInt(). As the row names tell, 1 is
        // active, 2 paused and 3 completed.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("fileSize"); // -1: no file
        QTest::addColumn<bool>("attachmentGone");
        QTest::addColumn<bool>("goes");
        // A completed task stays if its file exists with exactly the attachment's size, 5 bytes
        // for attachment 10. The next rows break one of these conditions at a time.
        QTest::newRow("completed, file of the attachment's size") << 3 << 5 << false << false;
        QTest::newRow("completed, file gone") << 3 << -1 << false << true;
        QTest::newRow("completed, file of another size") << 3 << 6 << false << true;
        QTest::newRow("completed, attachment gone") << 3 << 5 << true << true;
        // From here on the task is not completed, and then neither a missing file, a wrong size
        // nor a missing attachment may remove it.
        QTest::newRow("active, file gone") << 1 << -1 << false << false;
        QTest::newRow("active, file of another size") << 1 << 6 << false << false;
        QTest::newRow("paused, file gone") << 2 << -1 << false << false;
        QTest::newRow("paused, attachment gone") << 2 << 6 << true << false;
    }
    void obsoleteDownloadTasks()
    {
        QFETCH(int, state);
        QFETCH(int, fileSize);
        QFETCH(bool, attachmentGone);
        QFETCH(bool, goes);
        const QString path = m_fixture.dir().filePath(QStringLiteral("download-10.bin"));
        if (fileSize >= 0)
            writeFile(path, fileSize);
        Storage *storage = m_fixture.storage();
        storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
            AttachmentDownloadTask(10, path, AttachmentDownloadTaskState::fromInt(state)));
        storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(AttachmentDownloadTask(
            11, m_fixture.dir().filePath(QStringLiteral("none")), AttachmentDownloadTaskState::Completed));
        QVERIFY(m_fixture.reopen());
        if (attachmentGone) {
            // Only a file changed behind the storage's back can hold a task
            // without its attachment; the next engine reads it anew. The
            // pragma is ignored inside a transaction, such as the one in
            // which a storage cache deleted its snapshot at start-up.
            QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
            // With foreign keys enforced, the deletion would either be refused or take the task
            // along, and there would be no task left without its attachment. SQLite keeps this
            // setting per connection.
            QVERIFY(m_fixture.rawSql(QStringLiteral("PRAGMA foreign_keys = OFF")));
            QVERIFY(m_fixture.rawSql(QStringLiteral("DELETE FROM ATTACHMENT WHERE ATTACHMENT_ID = 10")));
            QVERIFY(m_fixture.rawSql(QStringLiteral("PRAGMA foreign_keys = ON")));
        }
        test_support::LogCapture log;
        // Comes after the files and rows are final, so the clean-up of this engine, set to 50 ms,
        // finds the finished state.
        QVERIFY(m_fixture.reopen(50));
        // Waits in the event loop, which the clean-up's timer needs in order to fire.
        QTRY_VERIFY(downloads()->findAttachmentDownloadTaskByAttachmentId(11).isNull());

        // Relies on one run dealing with both tasks: once 11 has gone, the decision on 10 has been
        // made too.
        QCOMPARE(downloads()->findAttachmentDownloadTaskByAttachmentId(10).isNull(), goes);
        QVector<qint64> deleted;
        for (int i = 0; i < m_fixture.recorder().count(); ++i)
            deleted << m_fixture.recorder()
                           .as<AttachmentDownloadTaskDeletedEngineEvent>(i)
                           ->deletedAttachmentDownloadTask()
                           .attachmentId();
        // The order in which a run deletes the two tasks is left open.
        std::sort(deleted.begin(), deleted.end());
        QCOMPARE(deleted, (goes ? QVector<qint64> {10, 11} : QVector<qint64> {11}));
        // The missing attachment is logged when it is the reason for the removal, and just once
        // although the timer keeps firing, since the task is gone after that run. The paused task
        // of a missing attachment logs nothing.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, attachmentNotFoundText(10)), attachmentGone && goes ? 1 : 0);
        // Files are never touched.
        QCOMPARE(QFileInfo(path).exists(), fileSize >= 0);
        if (fileSize >= 0)
            QCOMPARE(QFileInfo(path).size(), qint64(fileSize));
    }
};

TOLVAR_TEST_CLASS(AttachmentEngineTest)
using AttachmentEngineOverCacheTest = engine_test::OverStorageCache<AttachmentEngineTest>;
// Runs the inherited slots a second time, through OverStorageCache, so the same expectations must
// hold there.
TOLVAR_TEST_CLASS(AttachmentEngineOverCacheTest)
#include "tst_attachment_engine.moc"
