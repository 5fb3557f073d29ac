/*
 * Runs the message and attachment data access objects against a real database file and checks what
 * they read back, which SQL they send and how they fail. The helpers at the top build messages
 * with predictable values and flatten charts and attachment lists into short strings, so an
 * expected result can be written as one literal. Qt Test calls init() and cleanup() around each
 * test function and each data row, so the storage is reopened every time and ids can start from 1
 * again. Within a test the steps build on each other: later expectations depend on the rows that
 * earlier inserts, updates and deletes left behind.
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
#include "storage/server_property_dao.h"
#include "storage/text_message_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCryptographicHash>
#include <QTest>

#include <algorithm>

namespace {

// Takes the room before the user, while the TextMessage constructor takes the user first, so the
// two are swapped in the call below. The parent id is 0, and the two times depend on the id: issue
// 3 gets 1003 and 2003.
TextMessage makeIssue(qint64 id, qint64 roomId, qint64 userId, IssueStatus status, const QVector<qint64> &assignees,
                      TextMessageType type = TextMessageType::Issue)
{
    TextMessageProperties properties;
    properties.setIssueStatus(status);
    properties.setIssueAssignees(assignees);
    return TextMessage(id, userId, roomId, 0, type, TextMarkupType::TextPlain, QStringLiteral("issue"), properties,
                       1000 + id, 2000 + id);
}

// Written by user 1. Both times are 100 * id, so message 4 has 400 for each and an expected chart
// entry such as {4, 400} holds whichever of the two the chart reports.
TextMessage makeReply(qint64 id, qint64 roomId, qint64 parentId)
{
    return TextMessage(id, 1, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("m"), TextMessageProperties(), 100 * id, 100 * id);
}

// Keeps the order of its input and gives an empty string for an empty vector, so order mistakes in
// a result stay visible to the caller.
QString joined(const QVector<qint64> &values)
{
    QStringList texts;
    for (const qint64 value : values)
        texts << QString::number(value);
    return texts.join(QLatin1Char(','));
}

// "3:1,3 5:2|rooms 1,2|authors 1|assignees 2": statuses ascending.
QString chartText(const IssueChart &chart)
{
    // The statuses are sorted here so that the text does not depend on the key order of the
    // container. The ids under a status are left as the chart holds them, which makes their
    // ascending order part of what is tested.
    QList<IssueStatus> statuses = chart.textMessageIdsByIssueStatus().keys();
    std::sort(statuses.begin(), statuses.end(), [](IssueStatus a, IssueStatus b) { return a.value() < b.value(); });
    QStringList byStatus;
    for (const IssueStatus status : statuses)
        byStatus << QString::number(status.value()) + QLatin1Char(':')
                        + joined(chart.textMessageIdsByIssueStatus().value(status));
    return byStatus.join(QLatin1Char(' ')) + QStringLiteral("|rooms ") + joined(chart.roomIds())
           + QStringLiteral("|authors ") + joined(chart.authorUserIds()) + QStringLiteral("|assignees ")
           + joined(chart.issueAssigneesUserIds());
}

IssueFilter filterOf(const QVector<qint64> &authors, const QVector<qint64> &rooms, const QVector<qint64> &assignees,
                     const QVector<IssueStatus> &statuses, bool withoutAssignees)
{
    // The two bare braces are criteria that no row here sets; they stay empty.
    return IssueFilter(authors, rooms, assignees, {}, statuses, {}, withoutAssignees);
}

// Sorts the ids because the callers check which attachments came back, not in what order.
// Duplicates are kept, so an attachment returned twice would show up as "4,4".
QString attachmentIds(const AttachmentList &attachments)
{
    QVector<qint64> ids;
    for (const Attachment &attachment : attachments)
        ids << attachment.attachmentId();
    std::sort(ids.begin(), ids.end());
    return joined(ids);
}

} // namespace

// QTest::addColumn and QFETCH carry the filter through the meta type system, which needs this
// declaration. It has to stand at global scope, outside the unnamed namespace, and before its
// first use in the class.
Q_DECLARE_METATYPE(IssueFilter)

class ChartAttachmentDaoTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;

    // Asks the storage on each call instead of keeping the pointer, because m_file is closed and
    // opened again between tests.
    TextMessageDao *messages() { return m_file.storage()->textMessageDao(); }
    AttachmentDao *attachments() { return m_file.storage()->attachmentDao(); }

    // Issues 1, 2, 3, 6, 7 (assignees {2}, none, {3, 2}, {3}, none; statuses
    // InProgress, Done, InProgress, Done, InProgress), a regular message 4
    // and a meeting 5 in rooms 1 to 4, by users 1 and 2.
    void addIssues()
    {
        messages()->insertTextMessage(makeIssue(1, 1, 1, IssueStatus::InProgress, {2}));
        messages()->insertTextMessage(makeIssue(2, 2, 2, IssueStatus::Done, {}));
        messages()->insertTextMessage(makeIssue(3, 3, 1, IssueStatus::InProgress, {3, 2}));
        // Messages 4 and 5 carry the same status and assignee as issue 1, in the same room and by
        // the same user. Nothing but their type can keep them out of a chart.
        messages()->insertTextMessage(makeIssue(4, 1, 1, IssueStatus::InProgress, {2}, TextMessageType::Regular));
        messages()->insertTextMessage(makeIssue(5, 1, 1, IssueStatus::InProgress, {2}, TextMessageType::Meeting));
        messages()->insertTextMessage(makeIssue(6, 4, 2, IssueStatus::Done, {3}));
        messages()->insertTextMessage(makeIssue(7, 3, 2, IssueStatus::InProgress, {}));
    }

private slots:
    void init()
    {
        // Rooms and users are added before any test inserts messages or attachments that refer to
        // them. The tests use rooms 1 to 4; room 99 stands for one that does not exist.
        QVERIFY(m_file.open());
        storage_test::addUsersAndRooms(m_file.storage(), 4);
    }
    void cleanup() { m_file.close(); }

    void discussionChart()
    {
        // Covers the parent cases in room 1: 0 and -1 both make a message a root, 2 and 4 answer
        // message 1, and 6 answers message 99, which is not stored. Message 5 lies in room 2 and
        // must not appear.
        for (const auto &message : {makeReply(1, 1, 0), makeReply(2, 1, 1), makeReply(3, 1, 0), makeReply(4, 1, 1),
                                    makeReply(5, 2, 0), makeReply(6, 1, 99), makeReply(7, 1, -1)})
            messages()->insertTextMessage(message);
        const DiscussionChart chart = messages()->discussionChartByRoomId(1);
        const DiscussionChart expected(1, FlatSet<qint64> {1, 3, 7},
                                       {{1, FlatSet<qint64> {2, 4}}, {99, FlatSet<qint64> {6}}},
                                       {{1, 100}, {2, 200}, {3, 300}, {4, 400}, {6, 600}, {7, 700}});
        // Comparing the serialized bytes covers the whole chart at once, and hex keeps a failure
        // readable. Note that 99 is a key for its reply 6 although it has no time of its own.
        QCOMPARE(chart.toByteArray().toHex(), expected.toByteArray().toHex());
        // A root without replies is listed among the roots but gets no entry in the reply map.
        QVERIFY(!chart.discussionTextMessageIds().contains(3));

        // A room without messages still gives a chart that is not null and carries the room id.
        const DiscussionChart empty = messages()->discussionChartByRoomId(3);
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.toByteArray().toHex(), DiscussionChart(3, {}, {}, {}).toByteArray().toHex());
    }

    void issueChart_data()
    {
        QTest::addColumn<IssueFilter>("filter");
        QTest::addColumn<QString>("chart");
        // Issues 1, 3 and 7 are InProgress, printed as 3, and issues 2 and 6 are Done, printed as
        // 5.
        QTest::newRow("everything") << filterOf({}, {}, {}, {}, false)
                                    << "3:1,3,7 5:2,6|rooms 1,2,3,4|authors 1,2|assignees 2,3";
        QTest::newRow("flag alone: unassigned only")
            << filterOf({}, {}, {}, {}, true) << "3:7 5:2|rooms 2,3|authors 2|assignees ";
        // The flag widens the assignee list instead of narrowing it: 1 and 3 match through user 2,
        // while 2 and 7 match by having no assignee.
        QTest::newRow("flag with {2}: assigned to 2 or unassigned")
            << filterOf({}, {}, {2}, {}, true) << "3:1,3,7 5:2|rooms 1,2,3|authors 1,2|assignees 2,3";
        // The assignees in the chart are those of the matching issues, not those of the filter:
        // issue 3 is assigned to {3, 2}, so user 3 appears too.
        QTest::newRow("{2} alone: assigned to 2")
            << filterOf({}, {}, {2}, {}, false) << "3:1,3|rooms 1,3|authors 1|assignees 2,3";
        QTest::newRow("rooms 4, 3") << filterOf({}, {4, 3}, {}, {}, false)
                                    << "3:3,7 5:6|rooms 3,4|authors 1,2|assignees 2,3";
        QTest::newRow("author 2, done") << filterOf({2}, {}, {}, {IssueStatus::Done}, false)
                                        << "5:2,6|rooms 2,4|authors 2|assignees 3";
        // Different criteria must all hold. Room 2 does contain issue 2, but that one has no
        // assignee, and room 99 contains nothing, so the chart is empty.
        QTest::newRow("room without issues") << filterOf({}, {2, 99}, {3}, {}, false) << "|rooms |authors |assignees ";
    }
    void issueChart()
    {
        QFETCH(IssueFilter, filter);
        QFETCH(QString, chart);
        addIssues();
        // Attached after addIssues() so that the inserts are not counted, and detached before the
        // count is checked.
        storage_test::StatementTrace trace(m_file.connection());
        QCOMPARE(chartText(messages()->issueChart(filter)), chart);
        trace.detach(m_file.connection());
        QCOMPARE(trace.statements().size(), 1);
        if (!filter.roomIds().isEmpty()) {
            // FlatSet sorts the ids, so the filter {4, 3} must reach the SQL as "ROOM_ID IN
            // (3,4)". The match includes the two spaces before ORDER BY, so a change in the
            // statement's spacing fails here.
            const QString sorted = joined(FlatSet<qint64>(filter.roomIds()).vector());
            QVERIFY2(trace.statements().first().contains(QStringLiteral("ROOM_ID IN (") + sorted
                                                         + QStringLiteral(")  ORDER BY")),
                     qPrintable(trace.statements().first()));
            // One room per statement: the same chart, ids still ascending.
            storage_test::SqlLengthLimit limit(m_file.connection(), 170);
            storage_test::StatementTrace chunks(m_file.connection());
            QCOMPARE(chartText(messages()->issueChart(filter)), chart);
            chunks.detach(m_file.connection());
            // With the short length limit, both rows that name two rooms take two statements
            // instead of one.
            QCOMPARE(chunks.statements().size(), filter.roomIds().size());
        }
    }

    void attachmentOperations()
    {
        messages()->insertTextMessage(makeReply(1, 1, 0));
        messages()->insertTextMessage(makeReply(2, 1, 0));
        TextMessage byOther = makeReply(3, 1, 0);
        // Message 3 is in room 1 but belongs to user 2, which the lookups and deletion by user
        // further down rely on.
        byOther = TextMessage(3, 2, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("x"),
                              TextMessageProperties(), 1, 1);
        messages()->insertTextMessage(byOther);
        messages()->insertTextMessage(makeReply(4, 2, 0));

        QCOMPARE(attachments()->attachmentCount(), qint64(0));
        QCOMPARE(attachments()->nextAttachmentId(), qint64(1));
        const Attachment first = storage_test::makeAttachment(4, 1, 1);
        attachments()->insertAttachment(first);
        const Attachment stored = attachments()->findAttachmentByAttachmentId(4);
        QCOMPARE(stored.toString(), first.toString());
        // Checksum and properties are compared on their own, so the check does not depend on what
        // toString() prints.
        QCOMPARE(stored.fileChecksum().toHex(), first.fileChecksum().toHex());
        QCOMPARE(stored.properties().toByteArray(), first.properties().toByteArray());
        QVERIFY(attachments()->findAttachmentByAttachmentId(5).isNull());

        attachments()->insertAttachment(storage_test::makeAttachment(5, 1, 1));
        attachments()->insertAttachment(storage_test::makeAttachment(6, 2, 1));
        attachments()->insertAttachment(storage_test::makeAttachment(7, 3, 1));
        attachments()->insertAttachment(storage_test::makeAttachment(8, 4, 2));
        QCOMPARE(attachments()->attachmentCount(), qint64(5));
        // Unknown ids are skipped, repeated ids give one attachment, and an empty list gives an
        // empty result.
        QCOMPARE(attachmentIds(attachments()->selectAttachmentsByAttachmentIds({4, 99})), QStringLiteral("4"));
        QCOMPARE(attachmentIds(attachments()->selectAttachmentsByAttachmentIds({8, 4, 4})), QStringLiteral("4,8"));
        QVERIFY(attachments()->selectAttachmentsByAttachmentIds({}).isEmpty());
        QCOMPARE(attachmentIds(attachments()->selectAttachmentsByTextMessageId(1)), QStringLiteral("4,5"));
        // The map covers one room, so attachment 8 in room 2 is missing. The helper's default time
        // is 20 + id, which gives 24 for attachment 4. The range in the next check includes both
        // of its ends.
        QCOMPARE(attachments()->attachmentIdToLastModifiedMap(1).toString(),
                 QStringLiteral("EntityIdToLastModifiedMap[4:24, 5:25, 6:26, 7:27]"));
        QCOMPARE(attachments()->attachmentIdToLastModifiedMap(1, EntityIdRange(5, 6)).toString(),
                 QStringLiteral("EntityIdToLastModifiedMap[5:25, 6:26]"));

        // Every column but the id is overwritten.
        const Attachment changed(4, 2, 1, AttachmentState::Initial, QString(), 0, QByteArray(), AttachmentProperties(),
                                 1, 2);
        // This also moves attachment 4 from message 1 to message 2, so the deletion by message 1
        // below removes just attachment 5.
        attachments()->updateAttachment(changed);
        QCOMPARE(attachments()->findAttachmentByAttachmentId(4).toString(), changed.toString());
        // Updating an id that is not stored neither throws nor inserts a row.
        attachments()->updateAttachment(storage_test::makeAttachment(99, 1, 1));
        QCOMPARE(attachments()->attachmentCount(), qint64(5));

        // Through the messages' authors: user 2 wrote message 3 only.
        QCOMPARE(attachments()->attachmentIdsByUserId(2), QVector<qint64> {7});
        attachments()->deleteAttachmentsByUserId(2);
        QCOMPARE(attachmentIds(attachments()->selectAttachmentsByAttachmentIds({4, 5, 6, 7, 8})),
                 QStringLiteral("4,5,6,8"));
        attachments()->deleteAttachmentsByTextMessageId(1);
        QCOMPARE(attachmentIds(attachments()->selectAttachmentsByAttachmentIds({4, 5, 6, 7, 8})),
                 QStringLiteral("4,6,8"));
        // Room 2 holds attachment 8, and 4 is then removed by id, which leaves 6.
        attachments()->deleteAttachmentsByRoomId(2);
        attachments()->deleteAttachmentByAttachmentId(4);
        QCOMPARE(attachmentIds(attachments()->selectAttachmentsByAttachmentIds({4, 5, 6, 7, 8})), QStringLiteral("6"));

        // Id 6 is still taken, so the insert fails; the next one fails because message 99 does not
        // exist.
        QVERIFY_EXCEPTION_THROWN(attachments()->insertAttachment(storage_test::makeAttachment(6, 1, 1)),
                                 StorageException);
        QVERIFY_EXCEPTION_THROWN(attachments()->insertAttachment(storage_test::makeAttachment(9, 99, 1)),
                                 StorageException);
    }

    void attachmentForeignKeysAndStates()
    {
        messages()->insertTextMessage(makeReply(1, 1, 0));
        attachments()->insertAttachment(storage_test::makeAttachment(4, 1, 1));
        // Builds a chain of references: the upload task points to attachment 4, which points to
        // message 1. Neither parent can be deleted while its child exists, because the deletes do
        // not cascade.
        m_file.storage()->attachmentUploadTaskDao()->insertAttachmentUploadTask(
            AttachmentUploadTask(4, QStringLiteral("/tmp/a"), AttachmentUploadTaskState::Active));
        // True only if the write throws a StorageException that names the given function and
        // reports the foreign key. The colon makes the whole function name match, not just a
        // prefix of a longer one.
        const auto refusedOnForeignKey = [](const std::function<void()> &write, const QString &function) {
            try {
                write();
            } catch (const StorageException &exception) {
                return exception.where().startsWith(function + QLatin1Char(':'))
                       && exception.message().contains(QStringLiteral("FOREIGN KEY constraint failed"));
            }
            return false;
        };
        QVERIFY(
            refusedOnForeignKey([&]() { messages()->deleteTextMessageByTextMessageId(1); },
                                QStringLiteral("storage_impl::TextMessageDaoImpl::deleteTextMessageByTextMessageId")));
        QVERIFY(refusedOnForeignKey([&]() { attachments()->deleteAttachmentByAttachmentId(4); },
                                    QStringLiteral("storage_impl::AttachmentDaoImpl::deleteAttachmentByAttachmentId")));

        // Raw SQL puts in a state that the reader does not recognise. It must fall back to Initial
        // and log one line containing the value, which is why the capture starts just before the
        // read.
        QVERIFY(m_file.rawSql(QStringLiteral("UPDATE ATTACHMENT SET ATTACHMENT_STATE = 2")));
        test_support::LogCapture log;
        QVERIFY(attachments()->findAttachmentByAttachmentId(4).attachmentState() == AttachmentState::Initial);
        QCOMPARE(log.matching(QStringLiteral("2")).size(), 1);
    }

    void attachmentChecksum()
    {
        const QByteArray empty = QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1);
        // A room without attachments gives the SHA-1 of empty input, not an empty array.
        QCOMPARE(attachments()->attachmentSummaryChecksumByRoomId(1, 10).toHex(), empty.toHex());
        messages()->insertTextMessage(makeReply(1, 1, 0));
        // Inserted out of order, so the agreement with the map's checksum below does not rest on
        // ids arriving in ascending order.
        for (const qint64 id : {3, 1, 2})
            attachments()->insertAttachment(storage_test::makeAttachment(id, 1, 1));
        const QByteArray one = attachments()->attachmentSummaryChecksumByRoomId(1, 1);
        // The second argument is the page size, and 0 counts as 1.
        QCOMPARE(attachments()->attachmentSummaryChecksumByRoomId(1, 0).toHex(), one.toHex());
        QCOMPARE(one.toHex(), attachments()->attachmentIdToLastModifiedMap(1).toEntityPages(1).checksum().toHex());
        // The paging is part of the checksum: three attachments make three pages of one, but two
        // pages at size 2.
        QVERIFY(attachments()->attachmentSummaryChecksumByRoomId(1, 2) != one);
        // Changes the time of attachment 2 from 22 to 777; that alone must change the checksum.
        attachments()->updateAttachment(storage_test::makeAttachment(2, 1, 1, 777));
        QVERIFY(attachments()->attachmentSummaryChecksumByRoomId(1, 1) != one);
    }
};

// The .moc file is included below because a class with Q_OBJECT that is defined in a source file
// needs its generated code in the same translation unit.
TOLVAR_TEST_CLASS(ChartAttachmentDaoTest)
#include "tst_chart_attachment_dao.moc"
