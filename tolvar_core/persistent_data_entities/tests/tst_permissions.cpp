/*
 * Checks the global and the room permission sets: their blob form, the reading of old and damaged
 * blobs, the merging of layers and the text output. A set is reduced to a list of state numbers by
 * numbersOf, so whole sets can be compared with short literals, while blobOf goes the other way
 * and builds a blob from such a list. PermissionStateChain is tested alone for the rule by which a
 * restrict-only layer limits the one above it, and roomMerge checks the same rule through
 * RoomPermissions::merge. Tests that read blobs hold a LogCapture from before the first read, so
 * that they can count the messages.
 */
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/permission_state_chain.h"
#include "persistent_data_entities/room_permissions.h"
#include "persistent_data_entities/room_permissions_layers.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"

#include <QTest>

// Needed at global scope, outside the unnamed namespace, for the state to be used as a column type
// in roomMerge_data and fetched again in roomMerge.
Q_DECLARE_METATYPE(PermissionState)

namespace {

// The three states have the numbers 0, 1 and 2 in this order. The number lists in the tests depend
// on it.
const PermissionState D = PermissionState::Denied;
const PermissionState G = PermissionState::Granted;
const PermissionState I = PermissionState::Inherited;

// A blob whose keys hold the given state numbers (key 1 first).
QByteArray blobOf(const QVector<int> &numbers)
{
    ArgMap map;
    // Blob keys start at 1 and vector indexes at 0, so {1, 0} gives key 1 the state 1 and key 2
    // the state 0.
    for (int i = 0; i < numbers.size(); ++i)
        map.setInt8(qint16(i + 1), qint8(numbers.at(i)));
    return map.toByteArray();
}

// A set in which every field differs from its neighbours.
QVector<int> pattern(int fieldCount, int seed)
{
    // As 7 leaves 1 when divided by 3, each step moves on by one state: seed 1 gives 1, 2, 0, 1
    // and so on. Over the seeds 0, 1 and 2 each field takes each state once, so swapped neighbours
    // or a field stuck at one state would show up.
    QVector<int> numbers;
    for (int i = 0; i < fieldCount; ++i)
        numbers << (i * 7 + seed) % 3;
    return numbers;
}

// Builds a room set with one field singled out. The key counts from 1 as in the blob and must lie
// between 1 and FieldCount, since key - 1 is used as an index without a check.
RoomPermissions roomWith(int key, PermissionState state, PermissionState others = PermissionState::Inherited)
{
    QVector<int> numbers(RoomPermissions::FieldCount, others.value());
    numbers[key - 1] = state.value();
    return RoomPermissions::fromByteArray(blobOf(numbers));
}

QVector<int> numbersOf(const RoomPermissions &set)
{
    QVector<int> numbers;
    ArgMap map;
    // The room set is read through its blob and not through its getters. A key missing from the
    // blob gives -1, which is no state number and so fails the comparison with an expected list.
    ArgMap::fromByteArray(set.toByteArray(), &map);
    for (int key = 1; key <= RoomPermissions::FieldCount; ++key)
        numbers << map.getInt8(qint16(key), -1);
    return numbers;
}

QVector<int> numbersOf(const GlobalPermissions &set)
{
    // The getters are listed in the order of the constructor arguments and of the blob keys.
    // Comparing this list with one given to blobOf therefore also checks that each getter returns
    // the field of its own key.
    return {set.canCreatePrivateRoom().value(),
            set.canCreatePublicRoom().value(),
            set.canSeeOtherUsersPropertiesPersonalDetails().value(),
            set.canChangePassword().value(),
            set.uiCanSeeTaskBoard().value(),
            set.uiCanSeeMeetingBoard().value(),
            set.canRenewWebApiAccessToken().value()};
}

} // namespace

class PermissionsTest : public QObject {
    Q_OBJECT

private slots:
    void globalBlobForm()
    {
        // Keys 1..7 in order, each an Int8 in a one-element list.
        QByteArray expected;
        // The cast to char appends the key as one raw byte. With one byte before it and eight
        // after it, a key takes 10 bytes, so 7 keys make 70 bytes and 24 keys make 240.
        for (int key = 1; key <= 7; ++key)
            expected += QByteArray::fromHex("04") + char(key) + QByteArray::fromHex("0018020000000201");
        QCOMPARE(GlobalPermissions::allGranted().toByteArray().toHex(), expected.toHex());
        QCOMPARE(GlobalPermissions().toByteArray().size(), 7 * 10);
        QCOMPARE(RoomPermissions().toByteArray().size(), 24 * 10);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 0; seed < 3; ++seed)
            QTest::addRow("pattern %d", seed) << seed;
    }
    void roundTrip()
    {
        QFETCH(int, seed);
        test_support::LogCapture capture;

        const QVector<int> room = pattern(RoomPermissions::FieldCount, seed);
        const RoomPermissions roomSet = RoomPermissions::fromByteArray(blobOf(room));
        QCOMPARE(numbersOf(roomSet), room);
        // The target starts as all Denied, which no pattern is, so a read that reports success but
        // writes nothing would fail the comparison.
        RoomPermissions roomBack = RoomPermissions::allDenied();
        QVERIFY(RoomPermissions::fromByteArray(roomSet.toByteArray(), &roomBack));
        QCOMPARE(numbersOf(roomBack), room);

        const QVector<int> global = pattern(GlobalPermissions::FieldCount, seed);
        const GlobalPermissions globalSet = GlobalPermissions::fromByteArray(blobOf(global));
        QCOMPARE(numbersOf(globalSet), global);
        GlobalPermissions globalBack = GlobalPermissions::allDenied();
        QVERIFY(GlobalPermissions::fromByteArray(globalSet.toByteArray(), &globalBack));
        QCOMPARE(globalBack, globalSet);

        // Reading well-formed blobs must log nothing.
        QCOMPARE(capture.records().size(), 0);
    }

    void constructorsTakeFieldOrder()
    {
        const GlobalPermissions global(G, D, I, G, D, I, G);
        // The parentheses keep the commas of the braced list from being taken as separators
        // between macro arguments.
        QCOMPARE(numbersOf(global), (QVector<int> {1, 0, 2, 1, 0, 2, 1}));
        const RoomPermissions room(D, G, I, D, G, I, D, G, I, D, G, I, D, G, I, D, G, I, D, G, I, D, G, I);
        // The arguments repeat D, G, I, which are 0, 1, 2, so the field at index i holds i % 3.
        for (int i = 0; i < 24; ++i)
            QCOMPARE(numbersOf(room).at(i), i % 3);
        QCOMPARE(numbersOf(GlobalPermissions()), QVector<int>(7, 2));
        QCOMPARE(numbersOf(RoomPermissions::allGranted()), QVector<int>(24, 1));
        QCOMPARE(numbersOf(RoomPermissions::allDenied()), QVector<int>(24, 0));
        // Comparing addresses shows that both calls return a reference to one shared object.
        QCOMPARE(&GlobalPermissions::allGranted(), &GlobalPermissions::allGranted());
    }

    void zeroBytesAreAllInherited()
    {
        // Starting from all Granted shows that an empty blob is a successful read which resets
        // each field to Inherited, not one that leaves the target as it was.
        RoomPermissions room = RoomPermissions::allGranted();
        QVERIFY(RoomPermissions::fromByteArray(QByteArray(), &room));
        QCOMPARE(numbersOf(room), QVector<int>(24, 2));
        GlobalPermissions global = GlobalPermissions::allGranted();
        QVERIFY(GlobalPermissions::fromByteArray(QByteArray(), &global));
        QCOMPARE(global, GlobalPermissions());
    }

    void unreadableBlob_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not an ArgList") << QByteArray::fromHex("ff");
        // A map is stored as alternating keys and values, so a lone key without a value cannot be
        // read.
        ArgList odd;
        odd.appendInt16(1);
        QTest::newRow("odd element count") << odd.toByteArray();
        // The old global form begins with two Bools. This row and the next come close to it and
        // must still be refused.
        ArgList boolAndInt8;
        boolAndInt8.appendBool(true);
        boolAndInt8.appendInt8(1);
        QTest::newRow("Bool then Int8 is not the old form") << boolAndInt8.toByteArray();
        ArgList oneBool;
        oneBool.appendBool(true);
        QTest::newRow("a single Bool") << oneBool.toByteArray();
    }
    void unreadableBlob()
    {
        QFETCH(QByteArray, bytes);
        test_support::LogCapture capture;
        // The two targets start in different states, neither of them the default, so the checks
        // can tell an untouched target from one that was reset. The overload with a target returns
        // false and leaves it alone; the overload that returns a set falls back to all Inherited.
        GlobalPermissions global = GlobalPermissions::allGranted();
        QVERIFY(!GlobalPermissions::fromByteArray(bytes, &global));
        QCOMPARE(global, GlobalPermissions::allGranted());
        RoomPermissions room = RoomPermissions::allDenied();
        QVERIFY(!RoomPermissions::fromByteArray(bytes, &room));
        QCOMPARE(numbersOf(room), QVector<int>(24, 0));
        QCOMPARE(GlobalPermissions::fromByteArray(bytes), GlobalPermissions());
        QCOMPARE(numbersOf(RoomPermissions::fromByteArray(bytes)), QVector<int>(24, 2));
        // Four reads were made above, two for each kind of set, and each logs one critical
        // message.
        QCOMPARE(capture.records().size(), 4);
        QCOMPARE(capture.matching(QStringLiteral("ArgMap::fromByteArray failed")).size(), 4);
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void oldTwoBoolGlobalForm_data()
    {
        QTest::addColumn<bool>("canCreatePrivate");
        QTest::addColumn<bool>("canCreatePublic");
        QTest::addColumn<bool>("extraElement");
        QTest::newRow("true, false") << true << false << false;
        QTest::newRow("false, true, extra element ignored") << false << true << true;
    }
    void oldTwoBoolGlobalForm()
    {
        QFETCH(bool, canCreatePrivate);
        QFETCH(bool, canCreatePublic);
        QFETCH(bool, extraElement);
        ArgList old;
        old.appendBool(canCreatePrivate);
        old.appendBool(canCreatePublic);
        if (extraElement)
            old.appendString(QStringLiteral("x"));
        GlobalPermissions read;
        QVERIFY(GlobalPermissions::fromByteArray(old.toByteArray(), &read));
        QCOMPARE(read.canCreatePrivateRoom(), canCreatePrivate ? G : D);
        QCOMPARE(read.canCreatePublicRoom(), canCreatePublic ? G : D);
        // The old form says nothing about the other five fields, and they come out Granted, not
        // Inherited. The row "true, false" thus reads as 1, 0, 1, 1, 1, 1, 1.
        QCOMPARE(numbersOf(read).mid(2), QVector<int>(5, 1));
        // Written back in the current form.
        QCOMPARE(GlobalPermissions::fromByteArray(read.toByteArray()), read);
    }

    void oddKeyValues()
    {
        ArgMap map;
        // Key 1 holds a number that is no state, key 2 a value of the wrong type, key 3 a proper
        // Denied, and key 99 belongs to no field.
        map.setInt8(1, 3);
        map.setBool(2, true);
        map.setInt8(3, 0);
        map.setInt8(99, 1);
        test_support::LogCapture capture;
        const GlobalPermissions read = GlobalPermissions::fromByteArray(map.toByteArray());
        // The bad number, the wrong type and the absent keys 4 to 7 all become Inherited, and one
        // bad key does not spoil the rest of the set. Of these, just the bad number is logged.
        QCOMPARE(numbersOf(read), (QVector<int> {2, 2, 0, 2, 2, 2, 2}));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected intValue: 3")});
        // Cleared so that the count below covers the room read alone.
        capture.clear();
        QCOMPARE(numbersOf(RoomPermissions::fromByteArray(map.toByteArray())).mid(0, 4), (QVector<int> {2, 2, 0, 2}));
        QCOMPARE(capture.records().size(), 1);
    }

    void globalMerge()
    {
        // Layers go from the lowest to the highest. An Inherited field leaves the decision to the
        // layers below, so this set changes the second field and nothing else.
        const GlobalPermissions publicDenied(I, D, I, I, I, I, I);
        const GlobalPermissions merged = GlobalPermissions::merge({GlobalPermissions::allGranted(), publicDenied});
        QCOMPARE(numbersOf(merged), (QVector<int> {1, 0, 1, 1, 1, 1, 1}));
        QCOMPARE(GlobalPermissions::merge({}), GlobalPermissions());
        QCOMPARE(GlobalPermissions::merge({publicDenied}), publicDenied);
        // The last decided layer wins, a Granted above a Denied included.
        const GlobalPermissions grantedAgain(I, G, D, I, I, I, I);
        // The second field goes through Granted, Denied and Granted and ends as 1. The third is
        // Granted until the top layer denies it and ends as 0.
        QCOMPARE(numbersOf(GlobalPermissions::merge({GlobalPermissions::allGranted(), publicDenied, grantedAgain})),
                 (QVector<int> {1, 1, 0, 1, 1, 1, 1}));
    }

    void roomMerge_data()
    {
        QTest::addColumn<PermissionState>("basic");
        QTest::addColumn<PermissionState>("specific");
        QTest::addColumn<PermissionState>("personal");
        QTest::addColumn<PermissionState>("expected");
        // The specific layer is restrict-only, so its Granted has no effect. A personal Granted
        // can undo a specific Denied, but not a basic one: G, D, G gives G, while D, I, G gives D.
        // An undecided basic layer does not block the personal grant.
        QTest::newRow("restrict-only Granted counts as Inherited") << G << G << I << G;
        QTest::newRow("restrict-only Granted cannot grant") << D << G << I << D;
        QTest::newRow("restrict-only Denied denies") << G << D << I << D;
        QTest::newRow("personal grants back what specific took") << G << D << G << G;
        QTest::newRow("personal cannot grant what basic denies") << D << I << G << D;
        QTest::newRow("personal cannot grant over basic and specific denial") << D << D << G << D;
        QTest::newRow("personal denies") << G << I << D << D;
        QTest::newRow("all Inherited") << I << I << I << I;
        QTest::newRow("personal grants over undecided basic") << I << I << G << G;
        QTest::newRow("personal grants over an undecided basic and a specific denial") << I << D << G << G;
    }
    void roomMerge()
    {
        QFETCH(PermissionState, basic);
        QFETCH(PermissionState, specific);
        QFETCH(PermissionState, personal);
        QFETCH(PermissionState, expected);
        // The flag under test is key 13; the others keep what the basic layer says.
        const int key = 13;
        // Layers are appended from the bottom up, and the flag marks the restrict-only one. Order
        // matters, because that flag also limits what the layer directly above may grant.
        RoomPermissionsLayers layers;
        layers.append(roomWith(key, basic, G), false);
        layers.append(roomWith(key, specific), true);
        layers.append(roomWith(key, personal), false);
        const QVector<int> merged = numbersOf(RoomPermissions::merge(layers));
        QCOMPARE(merged.at(key - 1), int(expected.value()));
        // The other 23 fields are Granted in the basic layer and Inherited above it, so they must
        // stay at 1. The tested field adds one more when Granted is expected, and a merge that
        // leaked into other fields would change the count.
        QCOMPARE(merged.count(1), 23 + (expected == G ? 1 : 0));
    }

    void roomMergeStackSizes()
    {
        // No layers leave all fields undecided, and a single layer comes through unchanged.
        QCOMPARE(numbersOf(RoomPermissions::merge(RoomPermissionsLayers())), QVector<int>(24, 2));
        RoomPermissionsLayers basicOnly;
        basicOnly.append(roomWith(1, D), false);
        QCOMPARE(numbersOf(RoomPermissions::merge(basicOnly)), numbersOf(roomWith(1, D)));
    }

    void chain()
    {
        PermissionStateChain chain;
        QCOMPARE(chain.result(), I);
        chain.append(D, false);
        // allowedStates tells what the next layer may hold. Above an ordinary layer that is any
        // state, even over a Denied.
        QCOMPARE(chain.allowedStates(), (QVector<PermissionState> {D, G, I}));
        chain.append(I, true);
        // The chain is Denied below the restrict-only layer, so the layer right above it may not
        // grant.
        QCOMPARE(chain.allowedStates(), (QVector<PermissionState> {D, I}));
        chain.append(G, false); // above restrict-only, over a denial below it
        // A state that is not allowed is stored as Inherited and not refused. The chain still
        // grows by one, and the Denied at the bottom stays in force.
        QCOMPARE(chain.states(), (QVector<PermissionState> {D, I, I}));
        QCOMPARE(chain.result(), D);
        chain.append(G, false); // two layers up the restriction no longer holds
        QCOMPARE(chain.result(), G);
        QCOMPARE(chain.restrictOnlyFlags(), (QVector<bool> {false, true, false, false}));

        PermissionStateChain first;
        first.append(G, true); // the first value is never replaced
        QCOMPARE(first.result(), G);
    }

    void perKindAccessors()
    {
        // Main-thread variants Denied, discussion variants Granted.
        const RoomPermissions set(D, G, D, G, D, G, D, G, I, I, I, I, I, I, I, I, I, I, I, I, I, I, I, I);
        QCOMPARE(set.canSendTextMessages(false), D);
        QCOMPARE(set.canSendTextMessages(true), G);
        QCOMPARE(set.canEditOrDeleteOwnTextMessages(false), D);
        QCOMPARE(set.canEditOrDeleteOwnTextMessages(true), G);
        QCOMPARE(set.canAttachOrDeleteFilesInOwnTextMessages(false), D);
        QCOMPARE(set.canAttachOrDeleteFilesInOwnTextMessages(true), G);
        // Equal addresses prove that both accessors return the same field, which equal states
        // would not.
        QCOMPARE(&set.canSendFilesIntoRoom(false), &set.canSendFilesIntoRoomInMainThread());
        QCOMPARE(&set.canSendFilesIntoRoom(true), &set.canSendFilesIntoRoomInDiscussion());
    }

    void texts()
    {
        // The global text gives state names and carries ".name()" in its labels, while the room
        // text below gives state numbers. Both are compared literally, so renaming a label breaks
        // this test.
        QCOMPARE(GlobalPermissions(G, D, I, G, G, G, G).toString(),
                 QStringLiteral("GlobalPermissions[m_canCreatePrivateRoom.name()=Granted, "
                                "m_canCreatePublicRoom.name()=Denied, "
                                "m_canSeeOtherUsersPropertiesPersonalDetails.name()=Inherited, "
                                "m_canChangePassword.name()=Granted, m_uiCanSeeTaskBoard.name()=Granted, "
                                "m_uiCanSeeMeetingBoard.name()=Granted, m_canRenewWebApiAccessToken.name()=Granted]"));
        // Key 24 is the last field, so its 0 must stand at the very end, after 23 ones.
        const QString room = roomWith(24, D, G).toString();
        QVERIFY2(room.startsWith(QStringLiteral("RoomPermissions[m_canSendTextMessagesInMainThread=1, "
                                                "m_canSendTextMessagesInDiscussion=1, ")),
                 qPrintable(room));
        QVERIFY2(room.endsWith(QStringLiteral(", m_canCreateIssues=1, m_canCreateMeetings=0]")), qPrintable(room));
        // One equals sign per field shows that the middle of the list, which is not compared, has
        // the full number of entries.
        QCOMPARE(room.count(QStringLiteral("=")), 24);
    }
};

TOLVAR_TEST_CLASS(PermissionsTest)
#include "tst_permissions.moc"
