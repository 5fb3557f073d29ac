/*
 * Checks the link between a user and a room, and the list and map that hold such links. A relation
 * is identified by its pair of user and room id and carries properties with four flags and a set
 * of permissions. The list keeps the order and duplicates, while the map holds one relation per
 * pair, sorted by user and then by room, with a later one replacing an earlier one. The tests
 * mostly build a list with relation() and compare the map or the id sets made from it with plain
 * id pairs.
 */
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"

#include <QTest>

using IdVector = QVector<qint64>;
using Pairs = QList<QPair<qint64, qint64>>;

namespace {

// Only the moderator flag can be chosen, which is enough to tell two relations of the same pair
// apart.
UserToRoomRelation relation(qint64 userId, qint64 roomId, bool moderator = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(moderator);
    return UserToRoomRelation(userId, roomId, properties);
}

// Reduces relations to their ids in the given order. Properties are left out, so
// laterRelationWins() has to look at those separately.
Pairs pairsOf(const UserToRoomRelationList &relations)
{
    Pairs result;
    for (const UserToRoomRelation &r : relations)
        result.append({r.userId(), r.roomId()});
    return result;
}

} // namespace

class UserToRoomRelationsTest : public QObject {
    Q_OBJECT

private slots:
    void propertiesRoundTrip()
    {
        // The capture covers the whole slot, so none of the reads below may log, including the one
        // of the malformed blob at the end.
        test_support::LogCapture capture;
        const UserToRoomRelationProperties defaults;
        // Written defaults and an empty blob must lead to the same result.
        for (const QByteArray &bytes : {defaults.toByteArray(), QByteArray()}) {
            const UserToRoomRelationProperties read = UserToRoomRelationProperties::fromByteArray(bytes);
            QCOMPARE(read, defaults);
            QCOMPARE(read.personalRoomPermissions(), RoomPermissions());
        }
        ArgList list;
        QVERIFY(ArgList::fromByteArray(defaults.toByteArray(), &list));
        // Five keys with a value each, four flags and the permissions, are written even when they
        // hold defaults.
        QCOMPARE(list.count(), 2 * 5);

        // Each flag travels under its own key.
        for (int key = 1; key <= 4; ++key) {
            UserToRoomRelationProperties p;
            // Exactly one flag is set in each round, so two flags with swapped keys would be
            // noticed.
            p.setIsModerator(key == 1);
            p.setIsArchived(key == 2);
            p.setIsPinned(key == 3);
            p.setIsNotificationsMuted(key == 4);
            ArgMap map;
            QVERIFY(ArgMap::fromByteArray(p.toByteArray(), &map));
            // The fallback is the opposite of the expected value: for key 2 in round 2 it is false
            // where true is expected, for the other keys it is true where false is expected. A
            // missing or mistyped key therefore fails the test.
            for (int other = 1; other <= 4; ++other)
                QCOMPARE(map.getBool(other, other != key), other == key);
            const UserToRoomRelationProperties read = UserToRoomRelationProperties::fromByteArray(p.toByteArray());
            QCOMPARE(read.isModerator(), p.isModerator());
            QCOMPARE(read.isArchived(), p.isArchived());
            QCOMPARE(read.isPinned(), p.isPinned());
            QCOMPARE(read.isNotificationsMuted(), p.isNotificationsMuted());
        }
        UserToRoomRelationProperties denied;
        denied.setPersonalRoomPermissions(RoomPermissions::allDenied());
        QCOMPARE(UserToRoomRelationProperties::fromByteArray(denied.toByteArray()).personalRoomPermissions(),
                 RoomPermissions::allDenied());

        // A list with one element has no pair of key and value, so reading gives the defaults,
        // although the element itself is true.
        ArgList notAMap;
        notAMap.appendBool(true);
        QVERIFY(!UserToRoomRelationProperties::fromByteArray(notAMap.toByteArray()).isModerator());
        QVERIFY(capture.records().isEmpty());
    }

    void mapOrderAndReplacement_data()
    {
        QTest::addColumn<Pairs>("inserted");
        QTest::addColumn<Pairs>("expected");
        // User 1 comes before user 2 although room 1 is the smallest room, so the user id is
        // compared first and the room id only within a user.
        QTest::newRow("key order") << Pairs {{2, 1}, {1, 5}, {1, 3}} << Pairs {{1, 3}, {1, 5}, {2, 1}};
        QTest::newRow("duplicate pair") << Pairs {{4, 9}, {4, 9}} << Pairs {{4, 9}};
        // The ids are compared as signed numbers: user -1 comes first, and for user 0 room -2
        // comes before room 0.
        QTest::newRow("negative ids first") << Pairs {{0, 0}, {-1, 7}, {0, -2}} << Pairs {{-1, 7}, {0, -2}, {0, 0}};
        QTest::newRow("empty") << Pairs {} << Pairs {};
    }
    void mapOrderAndReplacement()
    {
        // The alias Pairs is needed here because the preprocessor would split the macro arguments
        // at the comma inside QPair<qint64, qint64>.
        QFETCH(Pairs, inserted);
        QFETCH(Pairs, expected);
        UserToRoomRelationList list;
        for (const auto &pair : inserted)
            list.append(relation(pair.first, pair.second));
        // Building the map from a list and inserting the relations one at a time have to give the
        // same result.
        QCOMPARE(pairsOf(UserToRoomRelationMap(list).values()), expected);
        UserToRoomRelationMap oneByOne;
        for (const UserToRoomRelation &r : list)
            oneByOne.insert(r);
        QCOMPARE(pairsOf(oneByOne.values()), expected);
    }

    void laterRelationWins()
    {
        // Both relations have the pair (4, 9), and only the flag shows which of them was kept.
        const UserToRoomRelationList list {relation(4, 9, false), relation(4, 9, true)};
        UserToRoomRelationMap map(list);
        QCOMPARE(map.values().size(), 1);
        QVERIFY(map.value(4, 9).properties().isModerator());
        // Inserting a list into a filled map follows the same rule. The new relation replaces the
        // old one as a whole, so the flag goes back to false and is not merged.
        map.insert(UserToRoomRelationList {relation(4, 9, false)});
        QVERIFY(!map.value(4, 9).properties().isModerator());
    }

    void lookups()
    {
        UserToRoomRelationMap map(UserToRoomRelationList {relation(1, 2), relation(3, 4)});
        QVERIFY(map.contains(1, 2));
        // The order of the two ids matters: user 1 in room 2 does not imply user 2 in room 1.
        QVERIFY(!map.contains(2, 1));
        // A missing pair gives a null relation, so callers can tell it from a found one with
        // isNull().
        QVERIFY(map.value(2, 1).isNull());
        QVERIFY(!map.value(3, 4).isNull());
        QCOMPARE(map.value(3, 4).userId(), 3);
        QCOMPARE(map.value(3, 4).roomId(), 4);
        // Looking up (0, 0) in an empty map has to give null as well, although zero ids are
        // possible keys.
        QVERIFY(UserToRoomRelationMap().value(0, 0).isNull());
        QVERIFY(UserToRoomRelation().isNull());
    }

    void userIdsByRoomId()
    {
        // User 7 is given before user 3 for room 1 and still comes out after it, as the user ids
        // of a room are in ascending order. User 3 appears under both rooms.
        const UserToRoomRelationMap map(UserToRoomRelationList {relation(7, 1), relation(3, 1), relation(3, 2)});
        const QMap<qint64, IdVector> expected {{1, IdVector {3, 7}}, {2, IdVector {3}}};
        QCOMPARE(map.userIdsByRoomId(), expected);
        QVERIFY(UserToRoomRelationMap().userIdsByRoomId().isEmpty());
    }

    void idSets()
    {
        QVERIFY(UserToRoomRelationList().roomIds().isEmpty());
        // The relation (8, 5) occurs twice, but each id is listed once and in ascending order:
        // rooms 5, 2, 5 become 2, 5 and users 8, 1, 8 become 1, 8.
        const UserToRoomRelationList list {relation(8, 5), relation(1, 2), relation(8, 5)};
        QCOMPARE(list.roomIds().vector(), (IdVector {2, 5}));
        QCOMPARE(list.userIds().vector(), (IdVector {1, 8}));
    }

    void text()
    {
        const UserToRoomRelationProperties defaults;
        QCOMPARE(defaults.toString(),
                 QStringLiteral("UserToRoomRelationProperties[m_isModerator=false, m_isArchived=false, "
                                "m_isPinned=false, m_isNotificationsMuted=false, m_personalRoomPermissions=")
                     + RoomPermissions().toString() + QLatin1Char(']'));
        QCOMPARE(UserToRoomRelationList {relation(4, 9)}.toString(),
                 QStringLiteral("UserToRoomRelationList[4:9:") + defaults.toString() + QLatin1Char(']'));
        // The placeholder %1 occurs twice and one arg() call fills both. The extra parentheses
        // protect the comma between the two relations, which braces do not hide from the macro.
        QCOMPARE((UserToRoomRelationList {relation(1, 2), relation(3, 4)}.toString()),
                 QStringLiteral("UserToRoomRelationList[1:2:%1, 3:4:%1]").arg(defaults.toString()));
        QCOMPARE(UserToRoomRelationList().toString(), QStringLiteral("UserToRoomRelationList[]"));
    }
};

TOLVAR_TEST_CLASS(UserToRoomRelationsTest)
#include "tst_user_to_room_relations.moc"
