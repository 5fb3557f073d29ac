/*
 * Checks how maps from entity ids to modification times are cut into pages and hashed, how a chart
 * of users, rooms and relations is hashed, and how an issue filter matches, compares and hashes.
 * Expected checksums are mostly SHA-1 over bytes written out by hand, with 64-bit numbers in
 * little-endian order, so a changed layout fails even when the code stays consistent with itself.
 * The slots share no state; mapOf, issue and assigneeFilter build their inputs.
 */
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/users_to_rooms_chart.h"
#include "test_support/test_registry.h"

#include <QCryptographicHash>
#include <QTest>

#include <limits>

// Both types serve as test data columns in matches_data and are fetched in matches, which requires
// them to be known to QMetaType. The macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(IssueFilter)
Q_DECLARE_METATYPE(TextMessageProperties)

namespace {

using Ids = QVector<qint64>;

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Inserts one by one in the given order. Inserting an id again replaces its time, which
// oneChangeChangesOnePage relies on.
EntityIdToLastModifiedMap mapOf(const QList<QPair<qint64, qint64>> &entries)
{
    EntityIdToLastModifiedMap map;
    for (const auto &entry : entries)
        map.insert(entry.first, entry.second);
    return map;
}

TextMessageProperties issue(const Ids &assignees, IssueType type = IssueType::Task,
                            IssueStatus status = IssueStatus::ToDo,
                            TextMessagePriority priority = TextMessagePriority::Normal)
{
    TextMessageProperties properties;
    properties.setIssueAssignees(assignees);
    properties.setIssueType(type);
    properties.setIssueStatus(status);
    properties.setPriority(priority);
    return properties;
}

// Leaves the five other lists empty, which means no restriction, so only the assignee rule decides
// the outcome.
IssueFilter assigneeFilter(const Ids &assignees, bool includeWithout)
{
    return IssueFilter({}, {}, assignees, {}, {}, {}, includeWithout);
}

} // namespace

class SyncRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void pageChecksum()
    {
        const EntityPageList pages = mapOf({{1, 2}}).toEntityPages(100);
        QCOMPARE(pages.size(), 1);
        // A page hashes 16 bytes for each entry, first the id and then the time: 1 and 2 here, low
        // byte first.
        QCOMPARE(pages.first().checksum(), sha1(QByteArray::fromHex("01000000000000000200000000000000")));
        // The list hashes the raw checksums of its pages, not their hex text. With a single page
        // that is a hash of one 20-byte hash.
        QCOMPARE(pages.checksum(), sha1(pages.first().checksum()));
        // This is the SHA-1 of no input at all, so an empty list still has a well-defined
        // checksum.
        QCOMPARE(EntityPageList().checksum(), QByteArray::fromHex("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
        // An empty map gives no pages, rather than one page without entries, which would have no
        // first or last id.
        QVERIFY(EntityIdToLastModifiedMap().toEntityPages(10).isEmpty());

        // Negative numbers are written in two's complement, little-endian.
        QCOMPARE(mapOf({{-1, -2}}).toEntityPages(1).first().checksum(),
                 sha1(QByteArray::fromHex("fffffffffffffffffeffffffffffffff")));
    }

    void pageSizes_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("bounds");
        // Pages are filled by number of entries, not by id range, and the last one takes the
        // remainder: five entries at two a page give 2 + 2 + 1.
        QTest::newRow("2") << 2 << "1-2 3-4 5-5";
        QTest::newRow("5") << 5 << "1-5";
        QTest::newRow("large") << 1000 << "1-5";
        // Guards the arithmetic on the page size: adding even 1 to this value would overflow an
        // int.
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << "1-5";
        QTest::newRow("1") << 1 << "1-1 2-2 3-3 4-4 5-5";
        // Sizes below 1 count as 1, so cutting always moves forward by at least one entry and
        // comes to an end.
        QTest::newRow("0 is 1") << 0 << "1-1 2-2 3-3 4-4 5-5";
        QTest::newRow("negative is 1") << -7 << "1-1 2-2 3-3 4-4 5-5";
    }
    void pageSizes()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, bounds);
        const EntityIdToLastModifiedMap map = mapOf({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}});
        QStringList got;
        for (const EntityPage &page : map.toEntityPages(pageSize))
            got << QStringLiteral("%1-%2").arg(page.firstEntityId()).arg(page.lastEntityId());
        QCOMPARE(got.join(' '), bounds);
        // Equal bounds say nothing about the times, so the checksums are compared as well.
        if (pageSize < 1)
            QCOMPARE(map.toEntityPages(pageSize).checksum(), map.toEntityPages(1).checksum());
    }

    void oneChangeChangesOnePage()
    {
        EntityIdToLastModifiedMap map = mapOf({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}});
        const EntityPageList before = map.toEntityPages(2);
        // Replaces the time of an existing id, so the page bounds stay 1-2, 3-4 and 5-5 and only
        // the page at index 1 gets another checksum. A new id could shift entries into other pages
        // and change those too.
        map.insert(3, 31);
        const EntityPageList after = map.toEntityPages(2);
        QCOMPARE(after.at(0).checksum(), before.at(0).checksum());
        QVERIFY(after.at(1).checksum() != before.at(1).checksum());
        QCOMPARE(after.at(2).checksum(), before.at(2).checksum());
        // A difference in one page must reach the checksum of the whole list, so that comparing
        // the two list checksums is enough to notice it.
        QVERIFY(after.checksum() != before.checksum());
    }

    void texts()
    {
        const EntityIdToLastModifiedMap map = mapOf({{1, 2}, {3, -4}});
        QCOMPARE(map.toString(), QStringLiteral("EntityIdToLastModifiedMap[1:2, 3:-4]"));
        const QByteArray page = sha1(QByteArray::fromHex("01000000000000000200000000000000"));
        // A page prints as first id, last id and checksum in hex. The hash is computed here from
        // the same 16 bytes as in pageChecksum.
        QCOMPARE(mapOf({{1, 2}}).toEntityPages(1).toString(),
                 QStringLiteral("EntityPageList[{1-1:") + QString::fromLatin1(page.toHex()) + "}]");
        QCOMPARE(EntityPageList().toString(), QStringLiteral("EntityPageList[]"));
        QCOMPARE(map.entityIds().vector(), (Ids {1, 3}));
    }

    void subMap_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<Ids>("expected");
        // Both ends of the range are included: 10 and 20 are stored ids and both are kept.
        QTest::newRow("10-20") << qint64(10) << qint64(20) << Ids {10, 15, 20};
        QTest::newRow("between") << qint64(11) << qint64(14) << Ids {};
        // A first id above the last gives an empty map; the bounds are not swapped.
        QTest::newRow("reversed") << qint64(20) << qint64(10) << Ids {};
        QTest::newRow("all") << qint64(-100) << qint64(100) << Ids {5, 10, 15, 20, 25};
        QTest::newRow("one") << qint64(25) << qint64(25) << Ids {25};
    }
    void subMap()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(Ids, expected);
        const EntityIdToLastModifiedMap map = mapOf({{5, 1}, {10, 2}, {15, 3}, {20, 4}, {25, 5}});
        const EntityIdToLastModifiedMap sub = map.subMap(EntityIdRange(first, last));
        QCOMPARE(sub.keys().toVector(), expected);
        // The sub-map has to carry the times along with the ids.
        for (const qint64 id : expected)
            QCOMPARE(sub.value(id), map.value(id));
    }

    void usersToRoomsChart()
    {
        const UsersToRoomsChart null;
        // The hashed bytes start with a null flag, 01 here, followed by the target user id, which
        // is 0 in a null chart.
        QCOMPARE(null.checksum(), sha1(QByteArray::fromHex("010000000000000000")));
        QCOMPARE(null.toString(), QStringLiteral("UsersToRoomsChart[Null]"));

        UserToRoomRelationProperties moderator;
        moderator.setIsModerator(true);
        UserToRoomRelationMap relations;
        // User 9 goes in before user 2 on purpose: the checksum below expects key order, so it
        // must not depend on the order of insertion.
        relations.insert(UserToRoomRelation(9, 4, moderator));
        relations.insert(UserToRoomRelation(2, 4, UserToRoomRelationProperties()));
        const UsersToRoomsChart chart(2, {{2, 100}, {9, 200}}, {{4, 300}}, relations);
        QCOMPARE(chart.toString(), QStringLiteral("UsersToRoomsChart[m_targetUserId=2, "
                                                  "m_userIdToLastModifiedPairs.size()=2, "
                                                  "m_roomIdToLastModifiedPairs.size()=1, "
                                                  "m_userToRoomRelations.size()=2]"));

        // The flag 00 for a chart that is not null, target user 2, then the pairs 2 to 100 (64), 9
        // to 200 (c8) and room 4 to 300, which is 0x012c and so written 2c 01. Users come before
        // rooms, and no counts stand between the sections.
        QByteArray expected = QByteArray::fromHex("00"
                                                  "0200000000000000"
                                                  "0200000000000000"
                                                  "6400000000000000"
                                                  "0900000000000000"
                                                  "c800000000000000"
                                                  "0400000000000000"
                                                  "2c01000000000000");
        // Relations in key order (user 2 before user 9), each with its blob.
        expected += QByteArray::fromHex("0200000000000000"
                                        "0400000000000000");
        expected += UserToRoomRelationProperties().toByteArray();
        expected += QByteArray::fromHex("0900000000000000"
                                        "0400000000000000");
        expected += moderator.toByteArray();
        QCOMPARE(chart.checksum(), sha1(expected));

        // One time goes from 200 to 201, and that alone has to change the checksum.
        const UsersToRoomsChart changed(2, {{2, 100}, {9, 201}}, {{4, 300}}, relations);
        QVERIFY(changed.checksum() != chart.checksum());
        // Target user 0 and empty lists still differ from null, because the leading flag is 00
        // instead of 01.
        QVERIFY(UsersToRoomsChart(0, {}, {}, {}).checksum() != null.checksum());
    }

    // Lists combine by two rules: within one list a single hit is enough, while the different
    // criteria must all hold. An empty list places no restriction, except that empty assignees
    // with the flag set accept only issues without an assignee.
    void matches_data()
    {
        QTest::addColumn<IssueFilter>("filter");
        QTest::addColumn<qint64>("author");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<TextMessageProperties>("properties");
        QTest::addColumn<bool>("expected");

        const IssueFilter open;
        QTest::newRow("no restriction") << open << qint64(1) << qint64(2) << issue({}) << true;
        const IssueFilter onlyWithout = assigneeFilter({}, true);
        QTest::newRow("only-without: none") << onlyWithout << qint64(1) << qint64(2) << issue({}) << true;
        QTest::newRow("only-without: one") << onlyWithout << qint64(1) << qint64(2) << issue({7}) << false;
        // With the flag clear, an issue needs at least one listed assignee: {3, 7} passes through
        // 7, while an unassigned issue fails.
        const IssueFilter seven = assigneeFilter({7}, false);
        QTest::newRow("assignee 7: none") << seven << qint64(1) << qint64(2) << issue({}) << false;
        QTest::newRow("assignee 7: 3 and 7") << seven << qint64(1) << qint64(2) << issue({3, 7}) << true;
        QTest::newRow("assignee 7: 3") << seven << qint64(1) << qint64(2) << issue({3}) << false;
        // The flag widens a list that is not empty: unassigned issues pass in addition to those of
        // 7, but an issue of 3 still fails.
        const IssueFilter sevenOrNone = assigneeFilter({7}, true);
        QTest::newRow("7 or none: none") << sevenOrNone << qint64(1) << qint64(2) << issue({}) << true;
        QTest::newRow("7 or none: 3") << sevenOrNone << qint64(1) << qint64(2) << issue({3}) << false;
        // The matching row uses author 4, the second in the list, and an issue assigned to 9,
        // which shows that empty assignees with a clear flag accept assigned issues too.
        const IssueFilter byAuthorAndRoom({1, 4}, {2}, {}, {}, {}, {}, false);
        QTest::newRow("author and room") << byAuthorAndRoom << qint64(4) << qint64(2) << issue({9}) << true;
        QTest::newRow("other author") << byAuthorAndRoom << qint64(5) << qint64(2) << issue({}) << false;
        QTest::newRow("other room") << byAuthorAndRoom << qint64(1) << qint64(3) << issue({}) << false;
        // Each row after the matching one breaks exactly one of type, status and priority, so a
        // criterion that is skipped makes its own row fail.
        const IssueFilter byKind({}, {}, {}, {IssueType::Bug}, {IssueStatus::Done, IssueStatus::Declined},
                                 {TextMessagePriority::High}, false);
        QTest::newRow("kind matches") << byKind << qint64(1) << qint64(1)
                                      << issue({}, IssueType::Bug, IssueStatus::Declined, TextMessagePriority::High)
                                      << true;
        QTest::newRow("other type") << byKind << qint64(1) << qint64(1)
                                    << issue({}, IssueType::Task, IssueStatus::Done, TextMessagePriority::High)
                                    << false;
        QTest::newRow("other status") << byKind << qint64(1) << qint64(1)
                                      << issue({}, IssueType::Bug, IssueStatus::ToDo, TextMessagePriority::High)
                                      << false;
        QTest::newRow("other priority") << byKind << qint64(1) << qint64(1)
                                        << issue({}, IssueType::Bug, IssueStatus::Done, TextMessagePriority::Normal)
                                        << false;
    }
    void matches()
    {
        QFETCH(IssueFilter, filter);
        QFETCH(qint64, author);
        QFETCH(qint64, room);
        QFETCH(TextMessageProperties, properties);
        QFETCH(bool, expected);
        QCOMPARE(filter.matches(author, room, properties), expected);
    }

    void equalityAndHash()
    {
        const IssueFilter a({1, 2}, {3}, {}, {IssueType::Bug}, {}, {}, false);
        const IssueFilter sameA({1, 2}, {3}, {}, {IssueType::Bug}, {}, {}, false);
        // Lists are compared element by element, so {2, 1} is not {1, 2} even though both filters
        // match the same issues. The hash depends on the order too.
        const IssueFilter reordered({2, 1}, {3}, {}, {IssueType::Bug}, {}, {}, false);
        const IssueFilter flagged({1, 2}, {3}, {}, {IssueType::Bug}, {}, {}, true);
        QVERIFY(a == sameA);
        // Equal filters must hash alike under the same seed, or a QSet could store both.
        QCOMPARE(qHash(a, 17), qHash(sameA, 17));
        QVERIFY(a != reordered);
        QVERIFY(qHash(a) != qHash(reordered));
        QVERIFY(a != flagged);
        QVERIFY(qHash(a) != qHash(flagged));
        QVERIFY(qHash(a, 1) != qHash(a, 2));

        // The empty filter: six empty ranges give the seed each, the clear flag seed ^ 0x55555555.
        QCOMPARE(qHash(IssueFilter(), 0), uint(0x55555555));
        // Six times seed 1 plus 0x55555554 gives 0x5555555A. The parts are added up, not chained.
        QCOMPARE(qHash(IssueFilter(), 1), uint(6 + (1 ^ 0x55555555)));
        // One author 5: h = 0 ^ (5 + 0x9E3779B9), then five empty ranges and the flag.
        const IssueFilter author5({5}, {}, {}, {}, {}, {}, false);
        // With seed 0 the five empty ranges add nothing, so the result is 0x9E3779BE + 0x55555555
        // = 0xF38CCF13.
        QCOMPARE(qHash(author5, 0), uint(5u + 0x9E3779B9u + 0x55555555u));

        // sameA falls together with a, while reordered counts as a separate entry, which leaves
        // two of the three.
        QSet<IssueFilter> cache {a, sameA, reordered};
        QCOMPARE(cache.size(), 2);
    }
};

// The moc output follows because the class with Q_OBJECT is defined in this .cpp file.
TOLVAR_TEST_CLASS(SyncRecordsTest)
#include "tst_sync_records.moc"
