/*
 * Checks how room properties survive their stored form, how a room and a room list print, and how
 * the list filters pick and order rooms. The small builders in the unnamed namespace make the
 * input, and the slots compare the results with values written out by hand. Property bytes are
 * opened through ArgMap and ArgList as well as through RoomProperties, which pins the stored
 * layout apart from the class that writes it. A log capture starts ahead of the property reads,
 * since falling back to a default must stay silent.
 */
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"

#include <QTest>

// QTest keeps column values in a QVariant, so RoomProperties must be a known metatype before
// addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RoomProperties)

namespace {

// The three flags are the opposite of their defaults false, false and true, so a flag lost in
// writing or reading comes back as its default and fails the comparison.
RoomProperties changedProperties()
{
    RoomProperties properties;
    properties.setSpecificRoomPermissions(RoomPermissions::allDenied());
    properties.setAutoAddNewUsersToThisRoom(true);
    properties.setCanUserSelfAddToThisRoom(true);
    properties.setCanUserSelfRemoveFromThisRoom(false);
    return properties;
}

// A failing QCOMPARE returns from this helper alone: the calling slot runs on, although the test
// is already marked as failed.
void compareProperties(const RoomProperties &actual, const RoomProperties &expected)
{
    QCOMPARE(actual.specificRoomPermissions().toByteArray(), expected.specificRoomPermissions().toByteArray());
    QCOMPARE(actual.autoAddNewUsersToThisRoom(), expected.autoAddNewUsersToThisRoom());
    QCOMPARE(actual.canUserSelfAddToThisRoom(), expected.canUserSelfAddToThisRoom());
    QCOMPARE(actual.canUserSelfRemoveFromThisRoom(), expected.canUserSelfRemoveFromThisRoom());
}

// A null name is replaced by one made from the id, while an empty but non-null name is kept. The
// two times follow from the id as well: room 2 gets 200 and 201.
Room room(qint64 id, RoomType type = RoomType::Public, bool autoAdd = false, const QString &name = QString())
{
    RoomProperties properties;
    properties.setAutoAddNewUsersToThisRoom(autoAdd);
    return Room(id, type, name.isNull() ? QStringLiteral("room %1").arg(id) : name, properties, id * 100, id * 100 + 1);
}

QStringList names(const RoomList &rooms)
{
    QStringList result;
    for (const Room &r : rooms)
        result.append(r.roomName());
    return result;
}

} // namespace

class RoomsTest : public QObject {
    Q_OBJECT

private slots:
    void propertiesRoundTrip_data()
    {
        QTest::addColumn<RoomProperties>("properties");
        QTest::newRow("default") << RoomProperties();
        QTest::newRow("every field changed") << changedProperties();
    }
    void propertiesRoundTrip()
    {
        QFETCH(RoomProperties, properties);
        test_support::LogCapture capture;
        const QByteArray bytes = properties.toByteArray();
        ArgMap map;
        QVERIFY(ArgMap::fromByteArray(bytes, &map));
        ArgList list;
        QVERIFY(ArgList::fromByteArray(bytes, &list));
        // Read as a flat list, a map entry takes two elements, its key and its value, so four
        // fields give 8. A new stored field changes this count.
        QCOMPARE(list.count(), 2 * 4);
        // The fallback is the opposite of the expected value, so a missing key 4 fails here
        // instead of passing by chance.
        QCOMPARE(map.getBool(4, !properties.canUserSelfRemoveFromThisRoom()),
                 properties.canUserSelfRemoveFromThisRoom());
        QCOMPARE(map.getByteArray(1, {}), properties.specificRoomPermissions().toByteArray());
        compareProperties(RoomProperties::fromByteArray(bytes), properties);
        QVERIFY(capture.records().isEmpty());
    }

    void propertiesReadWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("selfRemove");
        QTest::newRow("zero bytes") << QByteArray() << true;
        ArgList notAMap;
        notAMap.appendInt64(1);
        QTest::newRow("not an ArgMap") << notAMap.toByteArray() << true;
        ArgMap int8Key4;
        // Converted to a bool this 0 would be false, but the row expects true: a value of the
        // wrong type counts as missing and the default applies.
        int8Key4.setInt8(4, 0);
        QTest::newRow("key 4 holds an Int8") << int8Key4.toByteArray() << true;
        ArgMap falseKey4;
        falseKey4.setBool(4, false);
        // A key the reader does not know must neither disturb the known ones nor be logged.
        falseKey4.setString(99, QStringLiteral("unknown key"));
        QTest::newRow("key 4 false, unknown key") << falseKey4.toByteArray() << false;
    }
    void propertiesReadWithDefaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, selfRemove);
        test_support::LogCapture capture;
        const RoomProperties read = RoomProperties::fromByteArray(bytes);
        QCOMPARE(read.specificRoomPermissions().toByteArray(), RoomPermissions().toByteArray());
        QVERIFY(!read.autoAddNewUsersToThisRoom());
        QVERIFY(!read.canUserSelfAddToThisRoom());
        QCOMPARE(read.canUserSelfRemoveFromThisRoom(), selfRemove);
        QVERIFY(capture.records().isEmpty());
    }

    void text()
    {
        QCOMPARE(Room().toString(), QStringLiteral("Room[Null]"));
        const Room r(7, RoomType::Public, QStringLiteral("General"), RoomProperties(), 100, 200);
        QCOMPARE(r.toString(), QStringLiteral("Room[m_roomId=7, m_roomType.name()=Public, m_roomName=General, "
                                              "m_properties=RoomProperties[m_specificRoomPermissions=")
                                   + RoomPermissions().toString()
                                   + QStringLiteral(", m_autoAddNewUsersToThisRoom=false, "
                                                    "m_canUserSelfAddToThisRoom=false, "
                                                    "m_canUserSelfRemoveFromThisRoom=true], m_createdUtcMillis=100, "
                                                    "m_lastModifiedUtcMillis=200]"));
        const RoomList list {room(1), room(2)};
        QCOMPARE(list.toString(), QStringLiteral("RoomList[") + list.at(0).toString() + QStringLiteral(", ")
                                      + list.at(1).toString() + QLatin1Char(']'));
        QCOMPARE(RoomList().toString(), QStringLiteral("RoomList[]"));
    }

    void nullRoom()
    {
        // A null room still answers its getters, and its properties are the defaults, so
        // self-removal is allowed.
        const Room r;
        QVERIFY(r.isNull());
        QCOMPARE(r.roomId(), 0);
        QCOMPARE(r.roomType(), RoomType(RoomType::Private));
        QVERIFY(r.roomName().isEmpty());
        QVERIFY(r.properties().canUserSelfRemoveFromThisRoom());
        QVERIFY(!room(1).isNull());
    }

    void filters()
    {
        // Id 9 occurs twice, as a and c, and the ids are unsorted, so the checks can tell list
        // order from id order and show which duplicate survives.
        const RoomList rooms {room(9, RoomType::Public, true, QStringLiteral("a")),
                              room(4, RoomType::Private, false, QStringLiteral("b")),
                              room(9, RoomType::Private, true, QStringLiteral("c")),
                              room(6, RoomType::Public, false, QStringLiteral("d"))};
        QCOMPARE(names(rooms.filterByAutoAddNewUsers()), (QStringList {"a", "c"}));
        QCOMPARE(names(rooms.filterByRoomType(RoomType::Private)), (QStringList {"b", "c"}));
        // An empty id vector selects nothing; it does not mean "no filter".
        QCOMPARE(names(rooms.filterByRoomIds({})), QStringList {});
        QCOMPARE(names(rooms.filterByRoomIds({9, 6})), (QStringList {"a", "c", "d"}));
        QCOMPARE(names(rooms.filterByRoomIds({6, 4})), (QStringList {"b", "d"})); // list order, not the vector's
        QCOMPARE(rooms.roomIds(), (QVector<qint64> {9, 4, 9, 6}));
        // The result is ordered by id, 4, 6, 9, and for the doubled id 9 the later room c replaces
        // a.
        QCOMPARE(names(rooms.uniqueByRoomId()), (QStringList {"b", "d", "c"}));
        QCOMPARE(RoomList().uniqueByRoomId().size(), 0);
    }
};

// The moc output included below needs the full class, because a Q_OBJECT class is defined in this
// source file and not in a header.
TOLVAR_TEST_CLASS(RoomsTest)
#include "tst_rooms.moc"
