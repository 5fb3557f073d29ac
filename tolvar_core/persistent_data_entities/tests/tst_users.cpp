/*
 * Checks user records, their profile blobs and the queries on user lists. Slots ending in _data
 * fill a table, and Qt Test then runs the slot of the same name once for each row, with QFETCH
 * reading the columns. The helpers in the unnamed namespace build users and profiles with fixed
 * values, so the tests share no changing state and can run in any order. The moc output is
 * included at the very end, since a class with Q_OBJECT that is defined in a .cpp file needs it
 * after its definition.
 */
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"
#include "persistent_data_entities/user_properties.h"
#include "persistent_data_entities/user_property_key.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"

#include <QTest>

#include <functional>

namespace {

using Change = std::function<void(UserProperties &)>;

// Sets all sixteen profile fields to something other than their defaults, so that a field lost in
// a round trip or left out of a comparison shows up.
UserProperties fullProfile()
{
    UserProperties p;
    p.setTitle(QStringLiteral("Dr."));
    p.setFirstName(QStringLiteral("Jane"));
    p.setMiddleName(QStringLiteral("Q."));
    p.setLastName(QStringLiteral("Doe"));
    p.setNickname(QStringLiteral("JD"));
    p.setDateOfBirth(QDate(1985, 4, 12));
    p.setJobTitle(QStringLiteral("Engineer"));
    p.setJobDepartment(QStringLiteral("R&D"));
    // The bytes C3 AD are one non-ASCII letter in UTF-8, which the round trip has to bring back
    // unchanged.
    p.setJobDescription(QString::fromUtf8("Builds th\xC3\xADngs"));
    // Two numbers are needed here: the "phoneNumbers order" row swaps the entries at 0 and 1.
    p.setPhoneNumbers({QStringLiteral("+1 555 0100"), QStringLiteral("+1 555 0101")});
    p.setEmailAddresses({QStringLiteral("jane@example.com"), QStringLiteral("jd@example.org")});
    p.setSocialProfileUrls({QStringLiteral("https://example.com/jane")});
    p.setPostalAddresses({QStringLiteral("1 Main St")});
    // Neighbouring states differ, so two adjacent permissions swapped or shifted by one place
    // would break the comparison.
    p.setPersonalGlobalPermissions(GlobalPermissions(
        PermissionState::Denied, PermissionState::Granted, PermissionState::Inherited, PermissionState::Denied,
        PermissionState::Granted, PermissionState::Inherited, PermissionState::Denied));
    p.setIsUserForcedToChangeItsPassword(true);
    p.setIsUserFromDirectoryServer(true);
    return p;
}

// The hash is derived from the id, so id 7 gets "stored-hash-7". It is never empty, which
// removePasswordHashes() relies on to show that something was removed.
User makeUser(qint64 id, const QString &name, const UserProperties &properties = UserProperties(), bool isAdmin = false)
{
    return User(id, name, QStringLiteral("stored-hash-%1").arg(id), UserStatus::Active, isAdmin, properties, 100, 200);
}

// The search tests use this to give a user a display name that differs from the user name.
User withNickname(qint64 id, const QString &name, const QString &nickname)
{
    UserProperties p;
    p.setNickname(nickname);
    return makeUser(id, name, p);
}

UserProperties withEmail(const QStringList &addresses)
{
    UserProperties p;
    p.setEmailAddresses(addresses);
    return p;
}

// Keeps list order and duplicates, so the expected vectors check the order of a result as well as
// its content.
QVector<qint64> idsOf(const UserList &users)
{
    return users.userIds();
}

// key -> element tag of each pair of a blob, in stored order.
QList<QPair<int, int>> keysAndTags(const QByteArray &blob)
{
    QList<QPair<int, int>> result;
    ArgList list;
    // A blob that can't be read gives an empty list, which then fails the size check in
    // profileBlobKeys().
    if (!ArgList::fromByteArray(blob, &list))
        return result;
    // Elements alternate between key and value. The bound i + 1 leaves out a last key that has no
    // value.
    for (int i = 0; i + 1 < list.count(); i += 2) {
        qint16 key = 0;
        QByteArray value;
        list.getInt16(i, &key);
        list.getByteArray(i + 1, &value);
        // An empty value has no first byte and is reported as -1. The cast to quint8 keeps bytes
        // above 127 positive, so that they can't be mistaken for that -1.
        result.append({key, value.isEmpty() ? -1 : int(quint8(value.at(0)))});
    }
    return result;
}

} // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so both column types
// must be declared, and at global scope, before the test class uses them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(UserList)

class UsersTest : public QObject {
    Q_OBJECT

private slots:
    void passwordHashFromPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hash");
        QTest::newRow("empty") << ""
                               << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("ascii") << "secret"
                               << "e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4";
        // One character that takes two bytes in UTF-8 but one in Latin-1, so a change of the
        // encoding used before hashing shows here.
        QTest::newRow("utf-8") << QString::fromUtf8("\xC3\xA4") << "961fa22f61a56e19f3f5f8867901ac8cf5e6d11f";
    }
    // The expected hashes are written out rather than computed, so a changed algorithm or output
    // format fails even if it is consistent with itself.
    void passwordHashFromPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QCOMPARE(User::passwordHashFromPassword(password), hash);
    }

    // The rows go down the fallback chain: the trimmed nickname, then first and last name joined
    // by a space, then whichever of the two is not blank, and at last the user name.
    void displayName_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nickname trimmed") << "jdoe"
                                          << " JD \t"
                                          << "Jane"
                                          << "Doe"
                                          << "JD";
        QTest::newRow("first and last") << "jdoe"
                                        << ""
                                        << "Jane"
                                        << "Doe"
                                        << "Jane Doe";
        QTest::newRow("first only, blank nickname") << "jdoe"
                                                    << "   "
                                                    << " Jane"
                                                    << ""
                                                    << "Jane";
        QTest::newRow("last only") << "jdoe"
                                   << ""
                                   << ""
                                   << " Doe "
                                   << "Doe";
        // The user name is the last resort and is returned as it stands: " jdoe " keeps both its
        // blanks.
        QTest::newRow("all blank gives untrimmed user name") << " jdoe "
                                                             << " "
                                                             << " "
                                                             << "\n"
                                                             << " jdoe ";
        // The nickname is a lone U+00A0 and counts as blank; the U+2003 before "Jane" is trimmed
        // away.
        QTest::newRow("no-break space is white space")
            << "jdoe" << QString(QChar(0xa0)) << QString(QChar(0x2003)) + "Jane"
            << ""
            << "Jane";
    }
    void displayName()
    {
        QFETCH(QString, userName);
        QFETCH(QString, nickname);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, expected);
        UserProperties p;
        p.setNickname(nickname);
        p.setFirstName(firstName);
        p.setLastName(lastName);
        QCOMPARE(makeUser(1, userName, p).displayName(), expected);
    }

    void profileBlobKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("tag");
        // The expected first byte of each stored value, in key order. Keys start at 1 and the
        // array at 0, so key 10 is looked up at index 9 and must show 27.
        const int tags[] = {26, 26, 26, 26, 26, 6, 26, 26, 26, 27, 27, 27, 27, 24, 1, 1};
        for (int key = 1; key <= 16; ++key)
            QTest::addRow("%s", qPrintable(UserPropertyKey::fromInt(key).name())) << key << tags[key - 1];
    }
    void profileBlobKeys()
    {
        QFETCH(int, key);
        QFETCH(int, tag);
        // An empty and a full profile must give the same keys and tags: unset fields are written
        // too, and the element type does not depend on the value.
        for (const UserProperties &profile : {UserProperties(), fullProfile()}) {
            const QList<QPair<int, int>> pairs = keysAndTags(profile.toByteArray());
            // Must come before the access below: a failed QCOMPARE leaves the slot, so at(key - 1)
            // is never reached with an index past the end.
            QCOMPARE(pairs.size(), 16);
            QCOMPARE(pairs.at(key - 1), qMakePair(key, tag));
        }
    }

    // Writes a profile to its blob and reads it back, once with all fields set and once with none.
    void profileRoundTrip()
    {
        const UserProperties full = fullProfile();
        const UserProperties back = UserProperties::fromByteArray(full.toByteArray());
        QCOMPARE(back, full);
        QCOMPARE(back.personalGlobalPermissions(), full.personalGlobalPermissions());

        const UserProperties defaults;
        QCOMPARE(UserProperties::fromByteArray(defaults.toByteArray()), defaults);
        ArgMap map;
        QVERIFY(ArgMap::fromByteArray(defaults.toByteArray(), &map));
        // A missing date of birth is stored as the number -1. Zero could not mark it, because
        // Julian day 0 is a valid date.
        QCOMPARE(map.getInt32(UserPropertyKey::DateOfBirth, 0), -1);
    }

    void profileReaderDefaults()
    {
        // Created before the first read, so that anything logged while reading the empty and
        // unreadable blobs is caught.
        test_support::LogCapture capture;
        // Zero bytes: a map without keys.
        QCOMPARE(UserProperties::fromByteArray(QByteArray()), UserProperties());
        QCOMPARE(UserProperties::fromByteArray(QByteArray()).personalGlobalPermissions(), GlobalPermissions());
        // Not a map at all: the default profile, silently.
        QCOMPARE(UserProperties::fromByteArray(QByteArray::fromHex("ff00")), UserProperties());
        // Counted here, before the map with the wrong element type is read, so the check covers
        // only the blobs above.
        QCOMPARE(capture.records().size(), 0);

        // One map mixes several cases: a date at the edge, a value of the wrong type, a key that
        // no field uses, and a valid flag. A bad entry must cost only its own field, so the flag
        // is still read.
        ArgMap map;
        map.setInt32(UserPropertyKey::DateOfBirth, 0);
        map.setInt32(UserPropertyKey::Nickname, 5); // wrong element type
        map.setString(40, QStringLiteral("unknown key"));
        map.setBool(UserPropertyKey::IsUserFromDirectoryServer, true);
        const UserProperties read = UserProperties::fromByteArray(map.toByteArray());
        QVERIFY(read.dateOfBirth().isValid());
        // Day 0 has to come back as a real date and not be taken for "not set".
        QCOMPARE(read.dateOfBirth(), QDate::fromJulianDay(0));
        // The number 5 stored under Nickname is dropped and the field keeps its default.
        QCOMPARE(read.nickname(), QString());
        QVERIFY(read.isUserFromDirectoryServer());
        // This key was not put into the map, and an absent flag reads as false.
        QVERIFY(!read.isUserForcedToChangeItsPassword());

        // Replaces the 0 set above; -1 is the stored mark for no date.
        map.setInt32(UserPropertyKey::DateOfBirth, -1);
        QVERIFY(UserProperties::fromByteArray(map.toByteArray()).dateOfBirth().isNull());
        // The price of that mark: the real date with Julian day -1 is written as -1 too, so it is
        // lost and comes back as null.
        UserProperties bornOnDayMinusOne;
        bornOnDayMinusOne.setDateOfBirth(QDate::fromJulianDay(-1));
        QVERIFY(UserProperties::fromByteArray(bornOnDayMinusOne.toByteArray()).dateOfBirth().isNull());

        // Personal permissions in the old two-flag form.
        ArgList old;
        // The two flags have an order: the first becomes canCreatePrivateRoom and the second
        // canChangePassword, with false read as Denied and true as Granted.
        old.appendBool(false);
        old.appendBool(true);
        ArgMap withOldPermissions;
        withOldPermissions.setByteArray(UserPropertyKey::PersonalGlobalPermissions, old.toByteArray());
        const GlobalPermissions permissions =
            UserProperties::fromByteArray(withOldPermissions.toByteArray()).personalGlobalPermissions();
        // QCOMPARE wants both sides to have one type, hence the explicit PermissionState around
        // the enum value.
        QCOMPARE(permissions.canCreatePrivateRoom(), PermissionState(PermissionState::Denied));
        QCOMPARE(permissions.canChangePassword(), PermissionState(PermissionState::Granted));
    }

    // One row for each of the sixteen fields. A new profile field needs a row here and a value in
    // fullProfile(), or a comparison that forgets it goes unnoticed.
    void profileEquality_data()
    {
        QTest::addColumn<Change>("change");
        // The lambda is wrapped in Change because the data row checks the type streamed into it
        // against the type of the column.
        QTest::newRow("title") << Change([](UserProperties &p) { p.setTitle("x"); });
        QTest::newRow("firstName") << Change([](UserProperties &p) { p.setFirstName("x"); });
        QTest::newRow("middleName") << Change([](UserProperties &p) { p.setMiddleName("x"); });
        QTest::newRow("lastName") << Change([](UserProperties &p) { p.setLastName("x"); });
        QTest::newRow("nickname") << Change([](UserProperties &p) { p.setNickname("x"); });
        // One day later than in fullProfile(), the smallest difference a date can have.
        QTest::newRow("dateOfBirth") << Change([](UserProperties &p) { p.setDateOfBirth(QDate(1985, 4, 13)); });
        QTest::newRow("jobTitle") << Change([](UserProperties &p) { p.setJobTitle("x"); });
        QTest::newRow("jobDepartment") << Change([](UserProperties &p) { p.setJobDepartment("x"); });
        QTest::newRow("jobDescription") << Change([](UserProperties &p) { p.setJobDescription("x"); });
        QTest::newRow("phoneNumbers order") << Change([](UserProperties &p) {
            p.setPhoneNumbers({p.phoneNumbers().at(1), p.phoneNumbers().at(0)});
        });
        // Keeps the first address but cuts the list from two entries to one, so comparing
        // emailAddress() alone would miss the difference.
        QTest::newRow("emailAddresses") << Change([](UserProperties &p) { p.setEmailAddress("jane@example.com"); });
        QTest::newRow("socialProfileUrls") << Change([](UserProperties &p) { p.setSocialProfileUrls({}); });
        QTest::newRow("postalAddresses") << Change([](UserProperties &p) { p.setPostalAddresses({"2 Main St"}); });
        QTest::newRow("personalGlobalPermissions")
            << Change([](UserProperties &p) { p.setPersonalGlobalPermissions(GlobalPermissions()); });
        QTest::newRow("isUserForcedToChangeItsPassword")
            << Change([](UserProperties &p) { p.setIsUserForcedToChangeItsPassword(false); });
        QTest::newRow("isUserFromDirectoryServer")
            << Change([](UserProperties &p) { p.setIsUserFromDirectoryServer(false); });
    }
    void profileEquality()
    {
        QFETCH(Change, change);
        UserProperties changed = fullProfile();
        change(changed);
        // Both operators are called directly, since QCOMPARE would exercise only operator==.
        QVERIFY(!(changed == fullProfile()));
        QVERIFY(changed != fullProfile());
        // Also sends the altered profile through its blob, which covers values such as an empty
        // URL list beside otherwise full fields.
        QCOMPARE(UserProperties::fromByteArray(changed.toByteArray()), changed);
    }

    void emailAddress()
    {
        UserProperties p;
        QCOMPARE(p.emailAddress(), QString());
        p.setEmailAddress(QString());
        // Setting a null address leaves a list with one empty entry, not an empty list, although
        // emailAddress() returns an empty string for both.
        QCOMPARE(p.emailAddresses(), QStringList {QString()});
        QCOMPARE(p.emailAddress(), QString());
        p.setEmailAddresses({QStringLiteral("a@x"), QStringLiteral("b@x")});
        QCOMPARE(p.emailAddress(), QStringLiteral("a@x"));
        // The setter replaces the whole list and not just its first entry: {a@x, b@x} becomes
        // {c@x}.
        p.setEmailAddress(QStringLiteral("c@x"));
        QCOMPARE(p.emailAddresses(), QStringList {QStringLiteral("c@x")});
    }

    void texts()
    {
        QCOMPARE(User().toString(), QStringLiteral("User[Null]"));
        QCOMPARE(UserList().toString(), QStringLiteral("UserList[]"));

        const QString defaults = UserProperties().toString();
        QCOMPARE(defaults,
                 QStringLiteral("UserProperties[m_title=, m_firstName=, m_middleName=, m_lastName=, m_nickname=, "
                                "m_dateOfBirth=, m_jobTitle=, m_jobDepartment=, m_jobDescription=, m_phoneNumbers={}, "
                                "m_emailAddresses={}, m_socialProfileUrls={}, m_postalAddresses={}, "
                                "m_personalGlobalPermissions=")
                     + GlobalPermissions().toString()
                     + QStringLiteral(", m_isUserForcedToChangeItsPassword=false, m_isUserFromDirectoryServer=false]"));
        const QString full = fullProfile().toString();
        // The expected date comes from the same QDate call instead of being spelled out, so the
        // test does not fix Qt's text format. The next label is included to show that nothing
        // follows the date.
        QVERIFY2(full.contains(QStringLiteral("m_dateOfBirth=") + QDate(1985, 4, 12).toString(Qt::TextDate)
                               + QStringLiteral(", m_jobTitle=Engineer")),
                 qPrintable(full));
        QVERIFY2(full.contains(QStringLiteral("m_emailAddresses={jane@example.com, jd@example.org}")),
                 qPrintable(full));

        // The hash starts with a marker that occurs nowhere else in the user, so the check below
        // can search the text for it.
        const User user(5, QStringLiteral("jdoe"), QStringLiteral("pbkdf2-sha256$1$c2FsdA==$a2V5"),
                        UserStatus::Suspended, true, UserProperties(), 100, 200);
        const QString text = user.toString();
        QCOMPARE(text, QStringLiteral(
                           "User[m_userId=5, m_userName=jdoe, m_status.name()=Suspended, m_isAdmin=true, m_properties=")
                           + defaults + QStringLiteral(", m_createdUtcMillis=100, m_lastModifiedUtcMillis=200]"));
        // The password hash must stay out of the text form, whatever else is added to it.
        QVERIFY(!text.contains(QStringLiteral("pbkdf2")));

        const UserList list({user, User()});
        QCOMPARE(list.toString(), QStringLiteral("UserList[") + text + QStringLiteral(", User[Null]]"));
    }

    // Hits are ordered by where the text is first found, in the user name or the display name, and
    // hits at the same position come in reverse list order.
    void search_data()
    {
        QTest::addColumn<UserList>("users");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QVector<qint64>>("expected");

        const UserList positions({makeUser(1, "xjohn"), makeUser(2, "john"), makeUser(3, "abjohn")});
        // "john" is found at 1 in xjohn, 0 in john and 2 in abjohn, which gives the order 2, 1, 3.
        QTest::newRow("earlier position first") << positions << "john" << 5 << QVector<qint64> {2, 1, 3};
        // Text that is blank after trimming finds nobody, rather than matching every user.
        QTest::newRow("blank text") << positions << "  \t" << 5 << QVector<qint64> {};
        QTest::newRow("text trimmed, case-insensitive") << positions << " JOHN " << 5 << QVector<qint64> {2, 1, 3};
        // The limit applies to the ordered result: user 2 wins with position 0 although user 1 is
        // found earlier in the list.
        QTest::newRow("maxCount 1 gives the earliest") << positions << "john" << 1 << QVector<qint64> {2};
        QTest::newRow("no hit") << positions << "mary" << 5 << QVector<qint64> {};

        const UserList sameStart({makeUser(1, "anna"), makeUser(2, "annabel"), makeUser(3, "anne")});
        // All three names match at 0, so only the reversed list order decides.
        QTest::newRow("equal positions in reverse list order") << sameStart << "ann" << 5 << QVector<qint64> {3, 2, 1};

        const UserList byDisplayName(
            {withNickname(1, "u1", "Big Johnny"), makeUser(2, "xxxxjohn"), withNickname(3, "johnny", "Zed")});
        // u1 matches in its display name at 4, before xxxxjohn also at 4 (later in list first).
        QTest::newRow("display name position") << byDisplayName << "john" << 5 << QVector<qint64> {3, 2, 1};
        // Both users match at position 0, user 1 in its user name and user 2 in its display name,
        // so the later list entry comes first.
        QTest::newRow("user name before display name")
            << UserList({withNickname(1, "zed", "zed"), withNickname(2, "abc", "zed")}) << "zed" << 5
            << QVector<qint64> {2, 1};

        UserList many;
        for (int i = 1; i <= 8; ++i)
            many.append(makeUser(i, QStringLiteral("user%1").arg(i)));
        // Eight hits tie at position 0. Reversed they run from 8 to 1, and the limit keeps the
        // first five.
        QTest::newRow("limit of 5") << many << "user" << 5 << QVector<qint64> {8, 7, 6, 5, 4};
        QTest::newRow("maxCount 0 gives nothing") << many << "user" << 0 << QVector<qint64> {};
    }
    void search()
    {
        QFETCH(UserList, users);
        QFETCH(QString, text);
        QFETCH(int, maxCount);
        QFETCH(QVector<qint64>, expected);
        QCOMPARE(idsOf(users.search(text, maxCount)), expected);
    }

    void lookups()
    {
        // Users 1 and 4 share a user name, and user 3 has no address at all; the checks below
        // depend on both.
        const UserList users({makeUser(1, "john", withEmail({"  John@Example.COM "})),
                              makeUser(2, "John", withEmail({"other@example.com", "second@example.com"})),
                              makeUser(3, "mary"), makeUser(4, "john", withEmail({"x@example.com"}))});
        // With two users called "john" the first in the list is returned. Case and blanks count in
        // a user name, so "JOHN" and " john" find nobody.
        QCOMPARE(users.findByUserName("john").userId(), qint64(1));
        QCOMPARE(users.findByUserName("John").userId(), qint64(2));
        QVERIFY(users.findByUserName("JOHN").isNull());
        QVERIFY(users.findByUserName(" john").isNull());

        // Unlike user names, addresses are compared without case and surrounding blanks, on the
        // stored side as well as in the argument.
        QCOMPARE(users.findByEmailAddress(" john@example.com").userId(), qint64(1));
        // Only the first address of a user is searched; this one is the second address of user 2.
        QVERIFY(users.findByEmailAddress("second@example.com").isNull());
        // Empty matches the first user whose first address is empty or absent.
        QCOMPARE(users.findByEmailAddress("").userId(), qint64(3));
        // A stored address made of blanks counts as empty once trimmed.
        QCOMPARE(UserList({makeUser(7, "a", withEmail({"  "}))}).findByEmailAddress(QString()).userId(), qint64(7));
        QVERIFY(UserList().findByEmailAddress("a@b").isNull());
    }

    void filters()
    {
        // Id 5 occurs twice, first as the administrator "a" and then as the ordinary user "c".
        const UserList users(
            {makeUser(5, "a", {}, true), makeUser(3, "b"), makeUser(5, "c"), makeUser(9, "d", {}, true)});
        const UserList unique = users.uniqueByUserId();
        // The result is in ascending id order. The extra parentheses keep the preprocessor from
        // splitting the braces at their commas.
        QCOMPARE(idsOf(unique), (QVector<qint64> {3, 5, 9}));
        // Of two users with the same id the later one is kept, here "c" and not "a".
        QCOMPARE(unique.at(1).userName(), QStringLiteral("c"));

        // Each entry is judged by itself, so id 5 turns up in both results, once through "a" and
        // once through "c".
        QCOMPARE(idsOf(users.filterByIsAdmin(true)), (QVector<qint64> {5, 9}));
        QCOMPARE(idsOf(users.filterByIsAdmin(false)), (QVector<qint64> {3, 5}));
        // The order of the requested ids does not matter, and 42, which no user has, is skipped.
        QCOMPARE(idsOf(users.filterByUserIds({9, 3, 42})), (QVector<qint64> {3, 9}));
        QCOMPARE(users.userIds(), (QVector<qint64> {5, 3, 5, 9}));
    }

    void removePasswordHashes()
    {
        const User user = makeUser(1, "a", fullProfile());
        // Without a hash to begin with, the empty hash checked below would prove nothing.
        QVERIFY(!user.passwordHash().isEmpty());
        UserList users({user, User()});
        users.removePasswordHashes();
        QCOMPARE(users.size(), 2);
        // The text form leaves the hash out: all else stays, the hash goes.
        QCOMPARE(users.at(0), user);
        QCOMPARE(users.at(0).passwordHash(), QString());
        QCOMPARE(users.at(0).properties(), fullProfile());
        // A null user in the list is passed over and stays null.
        QVERIFY(users.at(1).isNull());
    }

    void hidePersonalDetails()
    {
        const User visible(1, "me", "h1", UserStatus::Active, false, fullProfile(), 10, 20);
        const User other(2, "jdoe", "h2", UserStatus::Suspended, true, fullProfile(), 30, 40);
        UserList users({visible, other, User()});
        // The argument names the users whose details stay visible, not those to hide: user 1 is
        // kept whole and user 2 is stripped.
        users.hidePersonalDetails({1});

        QCOMPARE(users.at(0), visible);
        QCOMPARE(users.at(0).properties(), fullProfile());
        const User hidden = users.at(1);

        // What is left of a hidden profile: the permissions and the two flags. Names, date, job
        // and contact fields go back to their defaults, except the address.
        UserProperties expected;
        // The address list is expected to hold one empty entry, not to be empty.
        expected.setEmailAddress(QString());
        expected.setPersonalGlobalPermissions(fullProfile().personalGlobalPermissions());
        expected.setIsUserForcedToChangeItsPassword(true);
        expected.setIsUserFromDirectoryServer(true);
        QCOMPARE(hidden, User(2, "jdoe", "h2", UserStatus::Suspended, true, expected, 30, 40));
        // What the text form leaves out.
        QCOMPARE(hidden.passwordHash(), QStringLiteral("h2"));
        QCOMPARE(hidden.properties(), expected);
        // With nickname, first and last name gone, the display name falls back to the user name.
        QCOMPARE(hidden.displayName(), QStringLiteral("jdoe"));
        QVERIFY(users.at(2).isNull());
    }
};

TOLVAR_TEST_CLASS(UsersTest)
#include "tst_users.moc"
