/*
 * Checks the attachment, transfer task and local data records: how numbers become enumeration
 * values, the exact bytes written, the texts, and the log lines for bad input. A slot ending in
 * _data fills a table, and Qt Test runs the slot of the same name once for each row. Log checks
 * create a LogCapture before the call under test and compare what it collected.
 */
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "persistent_data_entities/local_data_item.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"

#include <QTest>

namespace {

using IdMap = QMap<qint64, qint64>;

// The room id is the one value a caller can vary, so two samples can differ in that key alone.
Attachment sampleAttachment(qint64 roomId = 3)
{
    AttachmentProperties properties;
    properties.setHasThumbnail(true);
    return Attachment(1, 2, roomId, AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("a.txt"), 10,
                      QByteArray::fromHex("00ff"), properties, 100, 200);
}

// Encodes ids first and times second, the layout that LocalDataItem reads. The lengths are not
// compared, so a test can build a mismatched pair.
QByteArray twoVectors(const QVector<qint64> &ids, const QVector<qint64> &times)
{
    ArgList args;
    args.appendInt64Vector(ids);
    args.appendInt64Vector(times);
    return args.toByteArray();
}

} // namespace

class AttachmentRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void attachmentStateFromInt_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("logs");
        // 2 lies between valid numbers but is not one itself, so a plain range check would let it
        // through.
        QTest::newRow("gap 2") << 2 << 1 << "Initial" << true;
        QTest::newRow("0") << 0 << 1 << "Initial" << true;
        QTest::newRow("16") << 16 << 1 << "Initial" << true;
        // 257 is 0x101, and cutting it to its low byte would give 1, which is Initial as well. The
        // result would look the same; the expected log line is what shows that the whole number
        // was checked.
        QTest::newRow("low byte of 257") << 257 << 1 << "Initial" << true;
    }
    void attachmentStateFromInt()
    {
        QFETCH(int, input);
        QFETCH(int, expected);
        QFETCH(QString, name);
        QFETCH(bool, logs);
        test_support::LogCapture capture;
        const AttachmentState state = AttachmentState::fromInt(input);
        QCOMPARE(int(state.value()), expected);
        QCOMPARE(state.name(), name);
        QCOMPARE(capture.records().size(), logs ? 1 : 0);
        // A failed QCOMPARE leaves the slot, so first() is not reached on an empty list.
        if (logs) {
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
            // The message must carry the number as passed in, so 257 and not 1.
            QCOMPARE(capture.records().first().message, QStringLiteral("Unexpected intValue: %1").arg(input));
        }
    }

    void outsideNamesLogAndPrintTheNumber()
    {
        // The values are cast straight into the enumerations, which goes around fromInt and its
        // fallback. name() then has to cope with a number that has no name.
        test_support::LogCapture capture;
        QCOMPARE(AttachmentState(AttachmentState::Value(3)).name(), QStringLiteral("3"));
        QCOMPARE(AttachmentUploadTaskState(AttachmentUploadTaskState::Value(9)).name(), QStringLiteral("9"));
        QCOMPARE(LocalDataItemDataType(LocalDataItemDataType::Value(7)).name(), QStringLiteral("7"));
        // AttachmentState logs the bare number while the other two put it in quotes. The extra
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(capture.messages(),
                 (QStringList {"Unexpected m_value: 3", "Unexpected m_value: \"9\"", "Unexpected m_value: \"7\""}));
    }

    void attachmentProperties_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasThumbnail");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("true form") << QByteArray::fromHex("04010018020000000101") << true;
        QTest::newRow("false form") << QByteArray::fromHex("04010018020000000100") << false;
        // The right key with the value 1 but stored as Int8: it must not be taken for true.
        ArgMap int8Map;
        int8Map.setInt8(1, 1);
        QTest::newRow("key 1 holds Int8") << int8Map.toByteArray() << false;
        QTest::newRow("not a map") << QByteArray::fromHex("ff") << false;
    }
    void attachmentProperties()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hasThumbnail);
        test_support::LogCapture capture;
        QCOMPARE(AttachmentProperties::fromByteArray(bytes).hasThumbnail(), hasThumbnail);
        // Holds for every row, so even bytes that are not a map fall back to false without a log
        // line.
        QVERIFY(capture.records().isEmpty());
    }

    // Fixes the written bytes. A false flag is written out too, so a default record does not
    // encode to zero bytes, although zero bytes read as false.
    void attachmentPropertiesForm()
    {
        AttachmentProperties properties;
        QCOMPARE(properties.toByteArray(), QByteArray::fromHex("04010018020000000100"));
        properties.setHasThumbnail(true);
        QCOMPARE(properties.toByteArray(), QByteArray::fromHex("04010018020000000101"));
        QCOMPARE(properties.toString(), QStringLiteral("AttachmentProperties[m_hasThumbnail=true]"));
    }

    void attachment()
    {
        const Attachment null;
        QVERIFY(null.isNull());
        // The state of a null attachment is the upload in progress, not the Initial that fromInt
        // falls back to.
        QCOMPARE(null.attachmentState(), AttachmentState(AttachmentState::UploadFromClientToServerInProgress));
        QCOMPARE(null.toString(), QStringLiteral("Attachment[Null]"));

        Attachment a = sampleAttachment();
        QCOMPARE(a.toString(),
                 QStringLiteral("Attachment[m_attachmentId=1, m_textMessageId=2, m_roomId=3, "
                                "m_attachmentState.name()=ReadyForDownloadFromServerToClient, m_fileName=a.txt, "
                                "m_fileSize=10, QString(m_fileChecksum.toHex())=00ff, "
                                "m_properties=AttachmentProperties[m_hasThumbnail=true], m_createdUtcMillis=100, "
                                "m_lastModifiedUtcMillis=200]"));
        // The setter takes a negative time unchanged.
        a.setLastModifiedUtcMillis(-5);
        QCOMPARE(a.lastModifiedUtcMillis(), qint64(-5));

        // Shares the ids 1, 2 and 3 with the sample but differs in state, name, size, checksum,
        // properties and times, so hasSameKeys must ignore those.
        const Attachment renamed(1, 2, 3, AttachmentState::Initial, QStringLiteral("b"), 0, QByteArray(),
                                 AttachmentProperties(), 0, 0);
        QVERIFY(a.hasSameKeys(renamed));
        // Attachment and message id still match here; the room id 4 alone makes the keys differ.
        QVERIFY(!a.hasSameKeys(sampleAttachment(4)));

        QCOMPARE(AttachmentList().attachmentIds(), QVector<qint64>());
        // Three entries with the same attachment id give three ids: duplicates are kept.
        QCOMPARE(AttachmentList({a, renamed, sampleAttachment(9)}).attachmentIds(), (QVector<qint64> {1, 1, 1}));
    }

    void taskStates()
    {
        test_support::LogCapture capture;
        // 3 is Completed for a download but no value for an upload, so the same number logs and
        // falls back to Active here.
        QCOMPARE(AttachmentUploadTaskState::fromInt(3), AttachmentUploadTaskState(AttachmentUploadTaskState::Active));
        QCOMPARE(capture.messages(), QStringList {"Unexpected value: 3"});
        // Drops the upload message, so the isEmpty check below covers just the two valid
        // conversions.
        capture.clear();
        QCOMPARE(AttachmentDownloadTaskState::fromInt(3).name(), QStringLiteral("Completed"));
        QCOMPARE(AttachmentUploadTaskState::fromInt(2).name(), QStringLiteral("Paused"));
        QVERIFY(capture.records().isEmpty());
        QCOMPARE(AttachmentUploadTaskState::fromInt(0).name(), QStringLiteral("Active"));
        QCOMPARE(AttachmentDownloadTaskState::fromInt(0).name(), QStringLiteral("Active"));
        QCOMPARE(capture.messages(), (QStringList {"Unexpected value: 0", "Unexpected value: 0"}));
    }

    void tasks()
    {
        QCOMPARE(AttachmentUploadTask().toString(), QStringLiteral("AttachmentUploadTask[Null]"));
        // A null task still has a usable state, Active.
        QCOMPARE(AttachmentDownloadTask().state().name(), QStringLiteral("Active"));
        const AttachmentUploadTask upload(5, QStringLiteral("/srv/a/5"), AttachmentUploadTaskState::Paused);
        QCOMPARE(
            upload.toString(),
            QStringLiteral("AttachmentUploadTask[m_attachmentId=5, m_filePathName=/srv/a/5, m_state.name()=Paused]"));
        const AttachmentDownloadTask download(6, QStringLiteral("/srv/a/6"), AttachmentDownloadTaskState::Completed);
        QCOMPARE(download.toString(), QStringLiteral("AttachmentDownloadTask[m_attachmentId=6, "
                                                     "m_filePathName=/srv/a/6, m_state.name()=Completed]"));
    }

    void localDataItemDataType()
    {
        test_support::LogCapture capture;
        QCOMPARE(LocalDataItemDataType::fromInt(2).name(), QStringLiteral("StorageCache"));
        QVERIFY(capture.records().isEmpty());
        // 3 is the first number after StorageCache and falls back to Undefined with one log line.
        QCOMPARE(LocalDataItemDataType::fromInt(3).name(), QStringLiteral("Undefined"));
        QCOMPARE(capture.messages(), QStringList {"Unexpected value: 3"});
    }

    void readTimestampsForm()
    {
        // Starts with another type and unrelated data, so the checks below show that the setter
        // replaces both.
        LocalDataItem item(4, LocalDataItemDataType::Undefined, QByteArray("x"));
        item.setDataAsTextMessagesReadTimestamps(IdMap());
        // An empty map is written as two empty vectors, not as zero bytes, which the reader would
        // log as wrong arguments.
        QCOMPARE(item.data(), QByteArray::fromHex("12000000001200000000"));
        QCOMPARE(item.localDataItemId(), qint64(4));
        QVERIFY(!item.isNull());

        test_support::LogCapture capture;
        QCOMPARE(item.dataAsTextMessagesReadTimestamps(), IdMap());
        QVERIFY(capture.records().isEmpty());

        item.setDataAsTextMessagesReadTimestamps(IdMap {{5, 1000}, {3, 2000}});
        // QMap iterates in key order, so the ids come out as 3, 5 and the times follow them as
        // 2000, 1000, whatever the order of insertion.
        QCOMPARE(item.data(), twoVectors({3, 5}, {2000, 1000}));
        QCOMPARE(item.dataAsTextMessagesReadTimestamps(), (IdMap {{5, 1000}, {3, 2000}}));
        QCOMPARE(item.toString(), QStringLiteral("LocalDataItem[m_dataType.name()=TextMessagesReadTimestamps, "
                                                 "textMessageIds={3, 5}, readTimestamps={2000, 1000}]"));

        // Setting data does not turn a null item into a non-null one.
        LocalDataItem nullItem;
        nullItem.setDataAsTextMessagesReadTimestamps(IdMap {{1, 1}});
        QVERIFY(nullItem.isNull());
    }

    void readTimestampsData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<IdMap>("expected");
        QTest::addColumn<bool>("logs");
        // Id 7 comes with the times 1 and 2 and must keep 1; plainly inserting each pair in turn
        // would end with 2.
        QTest::newRow("repeated id keeps the first") << twoVectors({7, 7}, {1, 2}) << IdMap {{7, 1}} << false;
        // The two pairs that would match are not kept: a length mismatch gives an empty map.
        QTest::newRow("lengths differ") << twoVectors({1, 2, 3}, {1, 2}) << IdMap() << true;
        ArgList int64Second;
        int64Second.appendInt64Vector({1});
        // A single Int64 stands where the vector of times belongs.
        int64Second.appendInt64(1);
        QTest::newRow("Int64 for the times") << int64Second.toByteArray() << IdMap() << true;
        QTest::newRow("not a list") << QByteArray::fromHex("00") << IdMap() << true;
        QTest::newRow("no bytes") << QByteArray() << IdMap() << true;
        ArgList extra;
        extra.appendInt64Vector({1});
        extra.appendInt64Vector({9});
        extra.appendBool(true);
        QTest::newRow("extra element ignored") << extra.toByteArray() << IdMap {{1, 9}} << false;
    }
    void readTimestampsData()
    {
        QFETCH(QByteArray, data);
        // The alias is needed in this macro, since the comma in QMap<qint64, qint64> would split
        // its arguments.
        QFETCH(IdMap, expected);
        QFETCH(bool, logs);
        const LocalDataItem item(1, LocalDataItemDataType::TextMessagesReadTimestamps, data);
        test_support::LogCapture capture;
        QCOMPARE(item.dataAsTextMessagesReadTimestamps(), expected);
        QCOMPARE(capture.records().size(), logs ? 1 : 0);
        // Compares just the start of the message, because the rest depends on the row's arguments.
        if (logs)
            QVERIFY(capture.records().first().message.startsWith(QStringLiteral("Wrong args: \"ArgList[")));
    }

    void otherDataTypes()
    {
        // The data would decode well as timestamps, so the empty result comes from the type alone.
        const LocalDataItem cache(1, LocalDataItemDataType::StorageCache, twoVectors({1}, {2}));
        test_support::LogCapture capture;
        QCOMPARE(cache.dataAsTextMessagesReadTimestamps(), IdMap());
        QCOMPARE(capture.messages(), QStringList {"Wrong data type: \"StorageCache\""});
        // For this type the text leaves out the id and time lists that a timestamps item prints.
        QCOMPARE(cache.toString(), QStringLiteral("LocalDataItem[m_dataType.name()=StorageCache]"));
        QCOMPARE(LocalDataItem().toString(), QStringLiteral("LocalDataItem[m_dataType.name()=Undefined]"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
TOLVAR_TEST_CLASS(AttachmentRecordsTest)
#include "tst_attachment_records.moc"
