/*
 * Runs the DAOs for attachment tasks, server properties and local data items against a storage
 * file that is opened and seeded before every test. The upload and download tables share one
 * templated routine, fed with lambdas over the DAO at hand. The local data item tests follow a
 * snapshot: storing an item of type StorageCache installs row triggers on the other tables, and a
 * later row change in one of those tables deletes the snapshot item. Raw SQL on the same file sets
 * up states that the DAOs do not write. One data-driven test cuts list reads short and checks
 * which function reports the failure.
 */
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/server_property.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/text_message.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/local_data_item_dao.h"
#include "storage/server_property_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/local_data_item_dao_impl.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/text_message_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

// The tables that carry triggers while a snapshot is stored. LOCAL_DATA_ITEM is left out because a
// write to it must not delete the snapshot. Ten tables with three operations each give the 30
// triggers counted in the tests, so a new table in the schema changes both this list and that
// number.
const QStringList SchemaTables {"ID_COUNTER",
                                "USER",
                                "USER_PICTURE",
                                "ROOM",
                                "USER_TO_ROOM_RELATION",
                                "TEXT_MESSAGE",
                                "ATTACHMENT",
                                "ATTACHMENT_UPLOAD_TASK",
                                "ATTACHMENT_DOWNLOAD_TASK",
                                "SERVER_PROPERTY"};

// Builds the expected trigger names, three for each table, such as ON_ROOM_ROW_INSERT,
// ON_ROOM_ROW_DELETE and ON_ROOM_ROW_UPDATE. The result is sorted because the tests compare it,
// order included, with names that SQLite returns sorted.
QStringList triggerNames(const QStringList &tables)
{
    QStringList names;
    for (const QString &table : tables)
        for (const char *operation : {"INSERT", "DELETE", "UPDATE"})
            names << QStringLiteral("ON_") + table + QStringLiteral("_ROW_") + QLatin1String(operation);
    names.sort();
    return names;
}

// The explicit length of 5 keeps the zero byte in the data; without it the array would end at
// "data". Item 3 thus holds six bytes, the last being the digit 3, so data cut at the zero byte or
// swapped between items shows up in a comparison.
LocalDataItem item(qint64 id, LocalDataItemDataType type)
{
    return LocalDataItem(id, type, QByteArray("data\0", 5) + QByteArray::number(id));
}

// The download and the upload table behave alike; this runs one of them.
template <typename Task, typename State, typename Insert, typename Update, typename Remove, typename Find,
          typename SelectAll>
void checkTaskTable(storage_test::StorageFile *file, const QString &table, Insert insert, Update update, Remove remove,
                    Find find, SelectAll selectAll, State highest)
{
    // The task table has to be empty at the start, as the sizes checked below count from zero. Ids
    // 4 and 5 are the attachments that init() stores.
    QVERIFY(selectAll().isEmpty());
    QVERIFY(find(4).isNull());
    const Task active(4, QStringLiteral("/var/tolvar/a b.bin"), State::Active);
    insert(active);
    QCOMPARE(find(4).toString(), active.toString());
    // Task 5 covers the edges: no path at all and the highest state the table knows. That state
    // must still be read as itself, which marks the border for the out-of-range value used at the
    // end.
    const Task empty(5, QString(), highest);
    insert(empty);
    QCOMPARE(find(5).toString(), empty.toString());
    // QString compares null and empty as equal, so this holds whichever of the two the DAO hands
    // back.
    QCOMPARE(find(5).filePathName(), QString());
    QCOMPARE(selectAll().size(), 2);

    // Path and state both change here, so an update that wrote just one of them would fail the
    // next comparison.
    update(Task(4, QStringLiteral("/other"), State::Paused));
    QCOMPARE(find(4).toString(), Task(4, QStringLiteral("/other"), State::Paused).toString());
    // A missing task stays missing.
    update(Task(6, QStringLiteral("/x"), State::Paused));
    QVERIFY(find(6).isNull());
    QCOMPARE(selectAll().size(), 2);
    // Attachment 4 already has its task, so a second insert throws instead of replacing it. The
    // next line fails for another reason: init() stores no attachment 99 to which the task could
    // belong.
    QVERIFY_EXCEPTION_THROWN(insert(active), StorageException);
    QVERIFY_EXCEPTION_THROWN(insert(Task(99, QString(), State::Active)), StorageException);

    remove(4);
    QVERIFY(find(4).isNull());
    // Deleting a task that does not exist is no error. Of the two tasks stored, 4 is gone and 5
    // remains, hence the size of 1.
    remove(6);
    QCOMPARE(selectAll().size(), 1);

    // A state beyond the table's enumeration reads as Active with the log line.
    QVERIFY(file->rawSql(QStringLiteral("UPDATE %1 SET STATE = %2").arg(table).arg(int(highest.value()) + 1)));
    // The capture has to exist before the read, since reading the row is what writes the log line.
    // The UPDATE above has no WHERE clause, but task 5 is the one row left.
    test_support::LogCapture log;
    QVERIFY(find(5).state() == State::Active);
    QVERIFY(log.anyContains(QString::number(int(highest.value()) + 1)));
}

} // namespace

// Each test function, and each row of a data-driven one, runs between its own init() and
// cleanup(), so item ids and trigger counts start over and tests do not depend on their order.
// Data passes between the helpers through m_file alone.
class TaskPropertyLocalDaoTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;

    LocalDataItemDao *items() { return m_file.storage()->localDataItemDao(); }
    // Read on the storage's own connection: the turn's writes are not committed yet.
    QStringList schemaNames(const QString &type) const
    {
        QStringList names;
        // The names are read from the schema itself, so the tests see the triggers that really
        // exist, whatever the DAO believes it installed. The sort order matches that of
        // triggerNames().
        QSqlQuery query = m_file.connection().exec(
            QStringLiteral("SELECT name FROM sqlite_schema WHERE type = '%1' ORDER BY name").arg(type));
        while (query.next())
            names << query.value(0).toString();
        return names;
    }
    QStringList triggers() const { return schemaNames(QStringLiteral("trigger")); }
    // Collects the ids type by type, read timestamps first and snapshots second, with -1 as "no
    // limit". The expected lists in the tests follow that grouping: items 1 and 4 of the first
    // type and 2 of the second would come out as 1, 4, 2.
    QVector<qint64> storedItemIds()
    {
        QVector<qint64> ids;
        for (const LocalDataItemDataType type :
             {LocalDataItemDataType::TextMessagesReadTimestamps, LocalDataItemDataType::StorageCache})
            for (const LocalDataItem &stored : items()->selectLocalDataItemsByDataType(type, -1))
                ids << stored.localDataItemId();
        return ids;
    }
    // Items 1 (read timestamps) and 2 (snapshot), the triggers installed.
    void storeSnapshot()
    {
        items()->insertLocalDataItem(item(1, LocalDataItemDataType::TextMessagesReadTimestamps));
        // This insert is the one that installs the triggers. Item 1 is there as a control: when a
        // write drops the snapshot, it has to survive.
        items()->insertLocalDataItem(item(2, LocalDataItemDataType::StorageCache));
    }

private slots:
    // Rows go in from the outside inwards: users and rooms, then a message, then the attachments.
    // Tasks can be inserted just for attachments that exist, so 4 and 5 are the ids the task tests
    // may use. No snapshot is stored yet, so these writes meet no triggers.
    void init()
    {
        QVERIFY(m_file.open());
        storage_test::addUsersAndRooms(m_file.storage(), 1);
        m_file.storage()->textMessageDao()->insertTextMessage(
            TextMessage(1, 1, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("m"),
                        TextMessageProperties(), 1, 1));
        for (const qint64 id : {4, 5})
            m_file.storage()->attachmentDao()->insertAttachment(Attachment(id, 1, 1, AttachmentState::Initial,
                                                                           QStringLiteral("f"), 1, QByteArray(),
                                                                           AttachmentProperties(), 1, 1));
    }
    void cleanup() { m_file.close(); }

    // Paused is passed as the highest upload state: it is stored for task 5, and the number after
    // it serves as the unknown state.
    void uploadTasks()
    {
        AttachmentUploadTaskDao *dao = m_file.storage()->attachmentUploadTaskDao();
        checkTaskTable<AttachmentUploadTask>(
            &m_file, QStringLiteral("ATTACHMENT_UPLOAD_TASK"),
            [&](const AttachmentUploadTask &task) { dao->insertAttachmentUploadTask(task); },
            [&](const AttachmentUploadTask &task) { dao->updateAttachmentUploadTask(task); },
            [&](qint64 id) { dao->deleteAttachmentUploadTaskByAttachmentId(id); },
            [&](qint64 id) { return dao->findAttachmentUploadTaskByAttachmentId(id); },
            [&]() { return dao->selectAllAttachmentUploadTasks(); },
            AttachmentUploadTaskState(AttachmentUploadTaskState::Paused));
    }

    // The highest state here is Completed, not Paused as for uploads. With Paused the number after
    // it could be a valid download state, and the fallback to Active would not be exercised.
    void downloadTasks()
    {
        AttachmentDownloadTaskDao *dao = m_file.storage()->attachmentDownloadTaskDao();
        checkTaskTable<AttachmentDownloadTask>(
            &m_file, QStringLiteral("ATTACHMENT_DOWNLOAD_TASK"),
            [&](const AttachmentDownloadTask &task) { dao->insertAttachmentDownloadTask(task); },
            [&](const AttachmentDownloadTask &task) { dao->updateAttachmentDownloadTask(task); },
            [&](qint64 id) { dao->deleteAttachmentDownloadTaskByAttachmentId(id); },
            [&](qint64 id) { return dao->findAttachmentDownloadTaskByAttachmentId(id); },
            [&]() { return dao->selectAllAttachmentDownloadTasks(); },
            AttachmentDownloadTaskState(AttachmentDownloadTaskState::Completed));
    }

    void serverProperties()
    {
        ServerPropertyDao *dao = m_file.storage()->serverPropertyDao();
        // A type without a row gives a null property that also prints like a default-constructed
        // one; it does not throw.
        const ServerProperty never = dao->findServerPropertyByServerPropertyType(ServerPropertyType::SmtpServerOptions);
        QVERIFY(never.isNull());
        QCOMPARE(never.toString(), ServerProperty().toString());

        // Four bytes, with a zero and a control character among them, check that the id is stored
        // as binary. Compared as hex, 69640001, a mismatch stays readable in the test output.
        const ServerProperty id = ServerProperty::fromTolvarServerId(QByteArray("id\0\x01", 4));
        dao->insertServerProperty(id);
        QCOMPARE(dao->findServerPropertyByServerPropertyType(ServerPropertyType::TolvarServerId).data().toHex(),
                 id.data().toHex());
        dao->updateServerProperty(ServerProperty::fromTolvarServerId("new"));
        QCOMPARE(dao->findServerPropertyByServerPropertyType(ServerPropertyType::TolvarServerId).data(),
                 QByteArray("new"));
        // The stored data is "new" by now, so the old id would be a different value. The insert
        // still throws because the type alone identifies the row.
        QVERIFY_EXCEPTION_THROWN(dao->insertServerProperty(id), StorageException);

        // An update of a type without a row stores nothing.
        dao->updateServerProperty(ServerProperty::fromSmtpServerOptions(SmtpServerOptions()));
        QVERIFY(dao->findServerPropertyByServerPropertyType(ServerPropertyType::SmtpServerOptions).isNull());

        // Stored bytes come back in the form the type's reader and writer give them.
        dao->insertServerProperty(ServerProperty(ServerPropertyType::SmtpServerOptions, QByteArray("not an arg map")));
        const ServerProperty reencoded =
            dao->findServerPropertyByServerPropertyType(ServerPropertyType::SmtpServerOptions);
        // The stored text does not parse as options, so reading it yields default options, and
        // writing those out again gives the bytes expected here. The original text does not come
        // back.
        QCOMPARE(reencoded.data().toHex(), SmtpServerOptions().toByteArray().toHex());
        QCOMPARE(reencoded.toString(), ServerProperty::fromSmtpServerOptions(SmtpServerOptions()).toString());
    }

    void localDataItems()
    {
        // On an empty table the first id is 1, and asking for it does not create an item, as the
        // next check shows.
        QCOMPARE(items()->nextLocalDataItemId(), qint64(1));
        QVERIFY(items()->findLocalDataItemByLocalDataItemId(1).isNull());
        // The ids go in out of order on purpose. With a limit of 1 the select below must return
        // item 3, the lowest id, where insertion order would give 5.
        for (const qint64 id : {5, 3, 4})
            items()->insertLocalDataItem(item(id, LocalDataItemDataType::TextMessagesReadTimestamps));
        QCOMPARE(items()->findLocalDataItemByLocalDataItemId(3).toString(),
                 item(3, LocalDataItemDataType::TextMessagesReadTimestamps).toString());
        QCOMPARE(items()->findLocalDataItemByLocalDataItemId(3).data(),
                 item(3, LocalDataItemDataType::TextMessagesReadTimestamps).data());
        QCOMPARE(items()->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1).size(),
                 3);
        const LocalDataItemList lowest =
            items()->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, 1);
        QCOMPARE(lowest.size(), 1);
        QCOMPARE(lowest.first().localDataItemId(), qint64(3));
        // A limit of 0 means no items, in contrast to -1, which returned all three.
        QVERIFY(
            items()->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, 0).isEmpty());
        QVERIFY(items()->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1).isEmpty());
        // A type-1 item installs nothing.
        QCOMPARE(triggers(), QStringList());

        items()->updateLocalDataItem(LocalDataItem(4, LocalDataItemDataType::TextMessagesReadTimestamps, "x"));
        QCOMPARE(items()->findLocalDataItemByLocalDataItemId(4).data(), QByteArray("x"));
        items()->deleteLocalDataItemByLocalDataItemId(4);
        // Item 44 was never stored; deleting it must pass without an exception.
        items()->deleteLocalDataItemByLocalDataItemId(44);
        QVERIFY(items()->findLocalDataItemByLocalDataItemId(4).isNull());
        // The new item has another type than the stored item 3 and is refused all the same: ids
        // are unique across types.
        QVERIFY_EXCEPTION_THROWN(items()->insertLocalDataItem(item(3, LocalDataItemDataType::StorageCache)),
                                 StorageException);

        // The raw statement stores a type number that the enumeration lacks. Such an item is still
        // found by id but reads as Undefined, with the number in the log, while an unknown task
        // state falls back to Active.
        QVERIFY(m_file.rawSql(QStringLiteral("UPDATE LOCAL_DATA_ITEM SET DATA_TYPE = 7 WHERE LOCAL_DATA_ITEM_ID = 5")));
        test_support::LogCapture log;
        QVERIFY(items()->findLocalDataItemByLocalDataItemId(5).dataType() == LocalDataItemDataType::Undefined);
        QVERIFY(log.anyContains(QStringLiteral("7")));
    }

    void snapshotTriggersInstallAndDrop()
    {
        storeSnapshot();
        QCOMPARE(triggers(), triggerNames(SchemaTables));
        // A second snapshot item changes nothing.
        items()->insertLocalDataItem(item(3, LocalDataItemDataType::StorageCache));
        QCOMPARE(triggers().size(), 30);
        // Writing LOCAL_DATA_ITEM itself fires nothing.
        items()->insertLocalDataItem(item(4, LocalDataItemDataType::TextMessagesReadTimestamps));
        // Insert, update and delete are each tried once, one for every operation a trigger could
        // react to. Afterwards both snapshot items are still there.
        items()->updateLocalDataItem(item(4, LocalDataItemDataType::TextMessagesReadTimestamps));
        items()->deleteLocalDataItemByLocalDataItemId(4);
        QCOMPARE(storedItemIds(), (QVector<qint64> {1, 2, 3}));

        // By type 1 the triggers stay; by type 2 they go, also without rows.
        items()->deleteLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps);
        QCOMPARE(triggers().size(), 30);
        items()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        QCOMPARE(triggers(), QStringList());
        QVERIFY(storedItemIds().isEmpty());
        storeSnapshot();
        // Raw SQL removes item 2 and leaves the triggers in place. The call that follows finds no
        // row to delete and must drop the triggers regardless.
        QVERIFY(m_file.rawSql(QStringLiteral("DELETE FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2")));
        items()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        QCOMPARE(triggers(), QStringList());
        // The triggers are part of the file.
        items()->insertLocalDataItem(item(2, LocalDataItemDataType::StorageCache));
        QVERIFY(m_file.reopen());
        QCOMPARE(triggers().size(), 30);
    }

    void anyOtherWriteDropsTheSnapshot_data()
    {
        // The number picks the case in the switch of the test. A row added here without a case
        // there writes nothing, and the test fails because the snapshot is still stored.
        QTest::addColumn<int>("write");
        QTest::newRow("drawing a user id") << 0;
        QTest::newRow("insert a room") << 1;
        QTest::newRow("update a user") << 2;
        QTest::newRow("delete an attachment") << 3;
        QTest::newRow("insert a server property") << 4;
        QTest::newRow("update a task that is missing") << 5;
    }
    void anyOtherWriteDropsTheSnapshot()
    {
        QFETCH(int, write);
        storeSnapshot();
        StorageImpl *storage = m_file.storage();
        switch (write) {
        case 0:
            // No user is inserted, yet drawing the id changes a covered table and is enough to
            // drop the snapshot.
            storage->userDao()->nextUserId();
            break;
        case 1:
            storage->roomDao()->insertRoom(storage_test::makeRoom(9, QStringLiteral("nine")));
            break;
        case 2:
            storage->userDao()->updateUser(storage_test::makeUser(1, QStringLiteral("renamed")));
            break;
        case 3:
            // Attachment 5 comes from init(). The id must exist, because a delete that matches no
            // row would fire no trigger.
            storage->attachmentDao()->deleteAttachmentByAttachmentId(5);
            break;
        case 4:
            storage->serverPropertyDao()->insertServerProperty(ServerProperty::fromTolvarServerId("x"));
            break;
        case 5:
            // Matches no row, so no row trigger fires: the snapshot stays.
            storage->attachmentUploadTaskDao()->updateAttachmentUploadTask(
                AttachmentUploadTask(4, QString(), AttachmentUploadTaskState::Active));
            // This case expects the opposite of the others, so it checks its own result and
            // returns before the common checks.
            QCOMPARE(storedItemIds(), (QVector<qint64> {1, 2}));
            return;
        }
        // Item 2, the snapshot, is gone, and item 1 of the other type is untouched.
        QCOMPARE(storedItemIds(), QVector<qint64> {1});
        // The triggers stay until the snapshot items are deleted by type.
        QCOMPARE(triggers().size(), 30);
    }

    // Every list read of these DAOs, cut short while stepping, throws at its
    // own function instead of returning the rows read so far.
    void listReadsFailWhileStepping_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("function");
        // The position in this list is the operation number in the switch below, so both must be
        // kept in the same order. Names repeat where one function is read in two ways or is
        // reached through another.
        const QStringList functions {
            "TextMessageDaoImpl::issueChart",
            "TextMessageDaoImpl::issueChart",
            "TextMessageDaoImpl::discussionChartByRoomId",
            "AttachmentDaoImpl::selectAttachmentsByTextMessageId",
            "AttachmentDaoImpl::selectAttachmentsByAttachmentIds",
            "AttachmentDaoImpl::attachmentIdToLastModifiedMap",
            "AttachmentDaoImpl::attachmentIdToLastModifiedMap",
            "AttachmentDaoImpl::attachmentIdsByUserId",
            // The checksum reads the map through the interface.
            "AttachmentDaoImpl::attachmentIdToLastModifiedMap",
            "AttachmentUploadTaskDaoImpl::selectAllAttachmentUploadTasks",
            "AttachmentDownloadTaskDaoImpl::selectAllAttachmentDownloadTasks",
            "LocalDataItemDaoImpl::loadAvailableTableNames",
            "LocalDataItemDaoImpl::selectLocalDataItemsByDataType",
        };
        // The number in front keeps row names distinct even for repeated functions, as in "0
        // TextMessageDaoImpl::issueChart" and "1 TextMessageDaoImpl::issueChart".
        for (int operation = 0; operation < functions.size(); ++operation)
            QTest::newRow(qPrintable(QString::number(operation) + QLatin1Char(' ') + functions.at(operation)))
                << operation << QStringLiteral("storage_impl::") + functions.at(operation);
    }
    void listReadsFailWhileStepping()
    {
        QFETCH(int, operation);
        QFETCH(QString, function);
        StorageImpl *storage = m_file.storage();
        QVector<qint64> attachmentIds;
        // Sixty rows per table give each read something to step through before it is cut short.
        // Message ids start at 2 because init() has used 1, and attachments get 102 to 161, clear
        // of its 4 and 5.
        for (qint64 id = 2; id <= 61; ++id) {
            TextMessageProperties properties;
            properties.setIssueAssignees({1});
            storage->textMessageDao()->insertTextMessage(TextMessage(id, 1, 1, id % 3 == 0 ? 2 : 0,
                                                                     TextMessageType::Issue, TextMarkupType::TextPlain,
                                                                     QStringLiteral("issue"), properties, id, id));
            // The attachment must come before its two tasks, which cannot be inserted without it.
            storage->attachmentDao()->insertAttachment(Attachment(100 + id, 1, 1, AttachmentState::Initial,
                                                                  QStringLiteral("f"), 1, QByteArray(),
                                                                  AttachmentProperties(), 1, id));
            attachmentIds << 100 + id;
            storage->attachmentUploadTaskDao()->insertAttachmentUploadTask(
                AttachmentUploadTask(100 + id, QStringLiteral("/u"), AttachmentUploadTaskState::Active));
            storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
                AttachmentDownloadTask(100 + id, QStringLiteral("/d"), AttachmentDownloadTaskState::Active));
            items()->insertLocalDataItem(item(id, LocalDataItemDataType::TextMessagesReadTimestamps));
        }
        // The read of the table names is called on the implementing class, so the DAO pointer is
        // cast to it.
        auto *localItems = static_cast<storage_impl::LocalDataItemDaoImpl *>(items());
        // The results are dropped, since what counts is the exception. The lambda holds references
        // to locals and is run before they go out of scope.
        const std::function<void()> read = [&]() {
            switch (operation) {
            case 0:
                storage->textMessageDao()->issueChart(IssueFilter());
                break;
            case 1:
                storage->textMessageDao()->issueChart(IssueFilter({}, {1, 2}, {}, {}, {}, {}, false));
                break;
            case 2:
                storage->textMessageDao()->discussionChartByRoomId(1);
                break;
            case 3:
                storage->attachmentDao()->selectAttachmentsByTextMessageId(1);
                break;
            case 4:
                storage->attachmentDao()->selectAttachmentsByAttachmentIds(attachmentIds);
                break;
            case 5:
                // The range 0 to 1000 takes in all attachment ids used here. The next case calls
                // the overload without a range, so both ways of reading the map are covered.
                storage->attachmentDao()->attachmentIdToLastModifiedMap(1, EntityIdRange(0, 1000));
                break;
            case 6:
                storage->attachmentDao()->attachmentIdToLastModifiedMap(1);
                break;
            case 7:
                storage->attachmentDao()->attachmentIdsByUserId(1);
                break;
            case 8:
                storage->attachmentDao()->attachmentSummaryChecksumByRoomId(1, 10);
                break;
            case 9:
                storage->attachmentUploadTaskDao()->selectAllAttachmentUploadTasks();
                break;
            case 10:
                storage->attachmentDownloadTaskDao()->selectAllAttachmentDownloadTasks();
                break;
            case 11:
                localItems->loadAvailableTableNames();
                break;
            case 12:
                items()->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1);
                break;
            }
        };
        test_support::LogCapture log;
        const QString text = storage_test::failureWhileStepping(m_file.connection(), read);
        // The colon after the name makes the match exact: a longer function name that merely
        // begins the same way would not pass.
        QVERIFY2(text.startsWith(QStringLiteral("StorageException at ") + function + QLatin1Char(':')),
                 qPrintable(text));
        // SQLite reports a statement stopped midway as "interrupted". This tells the intended
        // failure from another one in the same function, such as a statement that does not
        // prepare.
        QVERIFY2(text.contains(QStringLiteral("interrupted")), qPrintable(text));
    }

    // A find that returned its row leaves no read lock behind.
    void findReleasesTheFile()
    {
        items()->insertLocalDataItem(item(1, LocalDataItemDataType::TextMessagesReadTimestamps));
        // The insert leaves a transaction open until the event loop has run. It has to end first,
        // or its own lock would keep the other connection from writing and hide what the find
        // does.
        QTRY_VERIFY(!m_file.storage()->daoImplNeeds()->transactionAutomator()->isTransactionOpen());
        QVERIFY(!items()->findLocalDataItemByLocalDataItemId(1).isNull());
        // The event loop does not run between the find and this write, so the find itself must
        // have let go of the file when it returned.
        QVERIFY(storage_test::writeFromAnotherConnection(m_file.path()));
    }

    void tablesOfAnyNameAreCovered()
    {
        // A name that needs quoting, and SQLite's own statistics table.
        const QString odd = QStringLiteral("odd \"na me\"");
        // Inside a quoted SQL name a double quote is written twice, so this creates the table
        // whose name is held in the variable above. Trigger creation has to quote it the same way.
        QVERIFY(m_file.rawSql(QStringLiteral("CREATE TABLE \"odd \"\"na me\"\"\" (X INTEGER)")));
        QVERIFY(m_file.rawSql(QStringLiteral("ANALYZE")));
        // Makes sure that ANALYZE really created its table; otherwise leaving it out below would
        // prove nothing. SQLite accepts no triggers on its own tables, so the DAO has to pass over
        // this one.
        QVERIFY(schemaNames(QStringLiteral("table")).contains(QStringLiteral("sqlite_stat1")));
        storeSnapshot();
        // Eleven tables give 33 names, with none for sqlite_stat1.
        QCOMPARE(triggers(), triggerNames(SchemaTables + QStringList {odd}));
        // A trigger that exists by name could still have a broken body, so a row is written to see
        // it fire and delete item 2.
        QVERIFY(m_file.rawSql(QStringLiteral("INSERT INTO \"odd \"\"na me\"\"\" VALUES (1)")));
        QCOMPARE(storedItemIds(), QVector<qint64> {1});
        items()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        QCOMPARE(triggers(), QStringList());

        // Without the odd table: the same 30 as on a fresh file.
        QVERIFY(m_file.rawSql(QStringLiteral("DROP TABLE \"odd \"\"na me\"\"\"")));
        items()->insertLocalDataItem(item(3, LocalDataItemDataType::StorageCache));
        QCOMPARE(triggers(), triggerNames(SchemaTables));
        auto *impl = static_cast<storage_impl::LocalDataItemDaoImpl *>(items());
        // sqlite_stat1 is still in the file at this point, and so is LOCAL_DATA_ITEM, yet neither
        // may appear in the list. Both sides are sorted because the order of the names does not
        // matter here.
        QStringList covered = impl->loadAvailableTableNames();
        covered.sort();
        QStringList expected = SchemaTables;
        expected.sort();
        QCOMPARE(covered, expected);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code is included below,
// where the full class definition is visible to it.
TOLVAR_TEST_CLASS(TaskPropertyLocalDaoTest)
#include "tst_task_property_local_dao.moc"
