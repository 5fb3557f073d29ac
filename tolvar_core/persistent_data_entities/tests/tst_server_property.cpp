/*
 * Checks the typed property that stores one server setting as a type number plus bytes, and the
 * access token collection that is one of its contents. Typed values go in through the from
 * functions and come out through the to functions, which look at the type first and give a null,
 * empty or default value when it does not match. Raw bytes enter through fromTypeAndData, which
 * reads most types into their record and writes them out again, so the stored data can differ from
 * what was passed. Helpers build token digests and hand-made lists, and log captures count the
 * messages of failed reads.
 */
#include "persistent_data_entities/server_property.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// Tokens are held and looked up by a digest, so the tests hash a readable word and pass the result
// wherever a token hash is expected.
QByteArray digest(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha1);
}

// This is the stored form of a token collection: a list with one byte array per token. An empty
// item becomes an empty element, which the tests use as an entry that cannot be read.
QByteArray listOfByteArrays(const QList<QByteArray> &items)
{
    ArgList args;
    for (const QByteArray &item : items)
        args.appendByteArray(item);
    return args.toByteArray();
}

} // namespace

class ServerPropertyTest : public QObject {
    Q_OBJECT

private slots:
    void tokenRoundTrip()
    {
        const WebApiAccessToken token(7, WebApiAccessToken::NeverExpires, digest("secret-7"));
        ArgList args;
        // The stored order is user id, expiry, hash. The second value also pins NeverExpires to
        // -1, which must not change while stored tokens use it.
        args.appendInt64(7);
        args.appendInt64(-1);
        args.appendByteArray(digest("secret-7"));
        QCOMPARE(token.toByteArray(), args.toByteArray());
        const WebApiAccessToken back = WebApiAccessToken::fromByteArray(token.toByteArray());
        QVERIFY(!back.isNull());
        QCOMPARE(back.userId(), qint64(7));
        QCOMPARE(back.expireUtcInMillis(), qint64(-1));
        QCOMPARE(back.tokenHash(), digest("secret-7"));

        QCOMPARE(WebApiAccessToken().toByteArray(), QByteArray());
        test_support::LogCapture capture;
        // A null token writes zero bytes, yet reading zero bytes is reported as a failure. The
        // result is null either way, but the message appears.
        QVERIFY(WebApiAccessToken::fromByteArray(QByteArray()).isNull());
        QCOMPARE(capture.messages(), QStringList {"Wrong args"});
    }

    void tokensByUserAndDigest()
    {
        WebApiAccessTokens tokens;
        // An unknown digest gives -1 and not 0, in an empty collection as well as in a filled one.
        QCOMPARE(tokens.userIdByToken(digest("x")), qint64(-1));
        tokens.insert(WebApiAccessToken(7, -1, digest("seven")));
        tokens.insert(WebApiAccessToken(3, -1, digest("three")));
        QCOMPARE(tokens.userIdByToken(digest("seven")), qint64(7));
        QCOMPARE(tokens.userIdByToken(digest("three")), qint64(3));
        QCOMPARE(tokens.userIdByToken(digest("nobody")), qint64(-1));
        // User 7 was inserted before user 3, but 3 is written first: the stored form is ordered by
        // user id, so equal content gives equal bytes whatever the order of insertion.
        QCOMPARE(tokens.toByteArray(), listOfByteArrays({WebApiAccessToken(3, -1, digest("three")).toByteArray(),
                                                         WebApiAccessToken(7, -1, digest("seven")).toByteArray()}));

        const WebApiAccessTokens back = WebApiAccessTokens::fromByteArray(tokens.toByteArray());
        QCOMPARE(back.userIdByToken(digest("seven")), qint64(7));
        QCOMPARE(back.userIdByToken(digest("three")), qint64(3));
        QCOMPARE(back.toString(), QStringLiteral("WebApiAccessTokens[m_userIdToTokenMap.size()=2]"));
        // An empty collection writes no bytes, and reading no bytes gives an empty collection
        // again.
        QCOMPARE(WebApiAccessTokens().toByteArray(), QByteArray());
    }

    // A renewed token revokes the old one, in the live collection and after a
    // round trip through the stored form.
    void renewedTokenRevokesTheOld()
    {
        WebApiAccessTokens tokens;
        tokens.insert(WebApiAccessToken(7, -1, digest("old")));
        tokens.insert(WebApiAccessToken(7, -1, digest("new")));
        // A user has one token at a time, so insert must also remove the old digest from the
        // lookup. Replacing just the entry under the user id would leave "old" valid.
        QCOMPARE(tokens.userIdByToken(digest("old")), qint64(-1));
        QCOMPARE(tokens.userIdByToken(digest("new")), qint64(7));
        QCOMPARE(tokens.userIdToTokenMap().size(), 1);
        QCOMPARE(tokens.toByteArray(), listOfByteArrays({WebApiAccessToken(7, -1, digest("new")).toByteArray()}));

        // Renewing with the same digest keeps it valid.
        tokens.insert(WebApiAccessToken(7, -1, digest("new")));
        // Old and new digest are the same here. An insert that stored the new digest and then
        // removed the old one would delete what it had just stored.
        QCOMPARE(tokens.userIdByToken(digest("new")), qint64(7));

        // A stored form with two entries for one user: the later one wins.
        const QByteArray stored = listOfByteArrays(
            {WebApiAccessToken(5, -1, digest("a")).toByteArray(), WebApiAccessToken(5, -1, digest("b")).toByteArray()});
        const WebApiAccessTokens read = WebApiAccessTokens::fromByteArray(stored);
        // Reading has to follow the same rule as insert: user 5 first gets "a", then "b", and "a"
        // must no longer be found.
        QCOMPARE(read.userIdByToken(digest("a")), qint64(-1));
        QCOMPARE(read.userIdByToken(digest("b")), qint64(5));
    }

    void insertRefusesNull()
    {
        WebApiAccessTokens tokens;
        test_support::LogCapture capture;
        tokens.insert(WebApiAccessToken());
        QCOMPARE(capture.messages(), QStringList {"token.isNull()"});
        QVERIFY(tokens.userIdToTokenMap().isEmpty());
        // Had the null token been taken in, a lookup with an empty digest could have found it.
        QCOMPARE(tokens.userIdByToken(QByteArray()), qint64(-1));
    }

    void tokensFromBytes()
    {
        // The target starts with a token so that the checks can tell a target left alone from one
        // that was emptied or replaced.
        WebApiAccessTokens target;
        target.insert(WebApiAccessToken(1, -1, digest("one")));

        ArgList withInt32;
        withInt32.appendInt32(1);
        test_support::LogCapture capture;
        // An element that is not a byte array fails the whole read, and the target keeps its old
        // content. A caller can therefore go on using the target after a false result.
        QVERIFY(!WebApiAccessTokens::fromByteArray(withInt32.toByteArray(), &target));
        QCOMPARE(target.userIdByToken(digest("one")), qint64(1));
        QVERIFY(!WebApiAccessTokens::fromByteArray(QByteArray::fromHex("ff"), &target));
        QCOMPARE(target.userIdByToken(digest("one")), qint64(1));
        QCOMPARE(capture.messages(), (QStringList {"Wrong args", "Wrong args"}));

        capture.clear();
        // An entry that is a byte array but not a readable token is skipped with one message, and
        // the read still succeeds with the rest.
        const QByteArray oneGood =
            listOfByteArrays({QByteArray(), WebApiAccessToken(2, -1, digest("two")).toByteArray()});
        QVERIFY(WebApiAccessTokens::fromByteArray(oneGood, &target));
        // A successful read replaces the content and does not merge: user 1 is gone and user 2 is
        // the sole entry.
        QCOMPARE(target.userIdByToken(digest("one")), qint64(-1));
        QCOMPARE(target.userIdByToken(digest("two")), qint64(2));
        QCOMPARE(target.userIdToTokenMap().size(), 1);
        QCOMPARE(capture.messages(), QStringList {"Wrong args"});

        // Zero bytes are a valid empty list, so this counts as success and clears the target,
        // unlike the failed reads above.
        QVERIFY(WebApiAccessTokens::fromByteArray(QByteArray(), &target));
        QVERIFY(target.userIdToTokenMap().isEmpty());
    }

    void propertyTypeFromInt_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("logs");
        // A number without a matching type becomes Undefined and is reported with its value. The
        // plain text cells fit the QString column because QTest converts a char pointer to a
        // QString.
        QTest::newRow("5 is no value") << 5 << "Undefined" << true;
        QTest::newRow("13") << 13 << "Undefined" << true;
        QTest::newRow("-1") << -1 << "Undefined" << true;
    }
    void propertyTypeFromInt()
    {
        QFETCH(int, input);
        QFETCH(QString, name);
        QFETCH(bool, logs);
        test_support::LogCapture capture;
        QCOMPARE(ServerPropertyType::fromInt(input).name(), name);
        QCOMPARE(capture.messages(),
                 logs ? QStringList {QStringLiteral("Unexpected value: %1").arg(input)} : QStringList());
    }

    void equality()
    {
        const QByteArray bytes = QByteArray::fromHex("0101");
        // Equality goes by type and bytes, so a property put together by hand equals one made from
        // the typed record.
        QCOMPARE(ServerProperty(ServerPropertyType::PushNotificationOptions, bytes),
                 ServerProperty::fromPushNotificationOptions(PushNotificationOptions(true)));
        QVERIFY(ServerProperty(ServerPropertyType::ServerSslOptions, bytes)
                != ServerProperty(ServerPropertyType::PushNotificationOptions, bytes));
        // Being null is a state of its own: a property built with type Undefined and no data is
        // not null and therefore differs from the default-constructed one.
        QVERIFY(ServerProperty() != ServerProperty(ServerPropertyType::Undefined, QByteArray()));
        QCOMPARE(ServerProperty(), ServerProperty());
    }

    void fromTypeAndData_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QByteArray>("expectedData");
        QTest::addColumn<int>("logLines");
        const QByteArray garbage = QByteArray::fromHex("00ff");
        // Type 0 gives the null property whatever the data is, and the data is not even read, so
        // nothing is logged.
        QTest::newRow("undefined ignores data") << 0 << garbage << true << QByteArray() << 0;
        // The unreadable options become a null record, which writes zero bytes. The property
        // itself is not null and keeps its type 8.
        QTest::newRow("directory unreadable") << 8 << garbage << false << QByteArray() << 1;
        // A null push record writes its false flag, so the garbage turns into 01 00 and not into
        // empty data as for the directory type.
        QTest::newRow("push unreadable") << 7 << garbage << false << QByteArray::fromHex("0100") << 1;
        QTest::newRow("self-registration unreadable")
            << 10 << garbage << false << UserSelfRegistrationOptions().toByteArray() << 1;
        QTest::newRow("self-signed unreadable") << 12 << garbage << false << QByteArray() << 1;
        // The server id has no inner structure to read, so its bytes pass through unchanged and
        // even this data gives no message.
        QTest::newRow("server id kept") << 11 << garbage << false << garbage << 0;
        // The input is two bools, true and false. The reader takes the first and the record writes
        // just that one back, so 01 01 00 turns into 01 01 with the rest cut off.
        QTest::newRow("push extra element dropped")
            << 7 << QByteArray::fromHex("01010100") << false << QByteArray::fromHex("0101") << 0;
        const QByteArray tokens = listOfByteArrays({QByteArray(), WebApiAccessToken(2, -1, digest("t")).toByteArray()});
        QTest::newRow("tokens drop unreadable entries")
            << 2 << tokens << false << listOfByteArrays({WebApiAccessToken(2, -1, digest("t")).toByteArray()}) << 1;
        // Empty permission bytes are read without a message as the default permissions and written
        // out in full, so the data grows from nothing to the complete form.
        QTest::newRow("global permissions rewritten")
            << 1 << QByteArray() << false << GlobalPermissions().toByteArray() << 0;
        QTest::newRow("room permissions rewritten")
            << 3 << QByteArray() << false << RoomPermissions().toByteArray() << 0;
    }
    void fromTypeAndData()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(bool, isNull);
        QFETCH(QByteArray, expectedData);
        QFETCH(int, logLines);
        test_support::LogCapture capture;
        // The number is cast to the enum and does not go through fromInt, so the counted messages
        // come from reading the data alone.
        const ServerProperty property =
            ServerProperty::fromTypeAndData(ServerPropertyType(ServerPropertyType::Value(type)), data);
        QCOMPARE(property.isNull(), isNull);
        // A null property reports type 0, whatever type was asked for.
        QCOMPARE(int(property.type().value()), isNull ? 0 : type);
        QCOMPARE(property.data(), expectedData);
        QCOMPARE(capture.records().size(), logLines);
    }

    void unknownTypeIsUnhandled()
    {
        test_support::LogCapture capture;
        const ServerProperty property =
            ServerProperty::fromTypeAndData(ServerPropertyType(ServerPropertyType::Value(5)), QByteArray("x"));
        QVERIFY(property.isNull());
        // Just the last message is compared, so other lines may come before it. The number is
        // quoted inside the text.
        QCOMPARE(capture.messages().last(), QStringLiteral("Unhandled: \"5\""));
    }

    void toOperationsLookAtTheType()
    {
        const ServerProperty ssl =
            ServerProperty::fromServerSslOptions(ServerSslOptions(true, QStringLiteral("c"), QString(), QString()));
        QVERIFY(ssl.toServerSslOptions().isUseCaCertificateForSsl());
        // Each wrong reader must give its null or empty value and not try the bytes: an SSL record
        // starts with a bool, as a push record does, and could otherwise be read as one.
        QVERIFY(ssl.toPushNotificationOptions().isNull());
        QVERIFY(ssl.toDirectoryServerOptions().isNull());
        QVERIFY(ssl.toSmtpServerOptions().isNull());
        QVERIFY(ssl.toUserSelfRegistrationOptions().isNull());
        QVERIFY(ssl.toSelfSignedSslCertificateOptions().isNull());
        QVERIFY(ssl.toWebApiAccessTokens().userIdToTokenMap().isEmpty());
        QCOMPARE(ssl.toTolvarServerId(), QByteArray());

        const ServerProperty id = ServerProperty::fromTolvarServerId(QByteArray::fromHex("01ab"));
        QCOMPARE(id.toTolvarServerId(), QByteArray::fromHex("01ab"));
        QCOMPARE(id.toString(),
                 QStringLiteral("ServerProperty[m_type=TolvarServerId, QString(toTolvarServerId().toHex())=01ab]"));

        WebApiAccessTokens tokens;
        tokens.insert(WebApiAccessToken(4, -1, digest("four")));
        QCOMPARE(ServerProperty::fromWebApiAccessTokens(tokens).toWebApiAccessTokens().userIdByToken(digest("four")),
                 qint64(4));
        QCOMPARE(ServerProperty::fromDirectoryServerOptions(DirectoryServerOptions::defaultOptions())
                     .toDirectoryServerOptions()
                     .userSyncIntervalInMillis(),
                 qint64(3600000));
    }

    void basicPermissions()
    {
        // Without stored permissions of the right type the basic permissions are all granted. This
        // holds for a null property and for one of another type.
        QCOMPARE(ServerProperty().toBasicGlobalPermissions().toString(), GlobalPermissions::allGranted().toString());
        const ServerProperty ssl = ServerProperty::fromServerSslOptions(ServerSslOptions());
        QCOMPARE(ssl.toBasicGlobalPermissions().toString(), GlobalPermissions::allGranted().toString());
        QCOMPARE(ssl.toBasicPublicRoomPermissions().toString(), RoomPermissions::allGranted().toString());

        const GlobalPermissions oneDenied(
            PermissionState::Denied, PermissionState::Inherited, PermissionState::Inherited, PermissionState::Inherited,
            PermissionState::Inherited, PermissionState::Inherited, PermissionState::Inherited);
        const GlobalPermissions merged =
            ServerProperty::fromBasicGlobalPermissions(oneDenied).toBasicGlobalPermissions();
        // A basic permission has nothing further to inherit from, so Inherited is turned into
        // Granted on reading, while the Denied in first place stays.
        QCOMPARE(merged.canCreatePrivateRoom(), PermissionState(PermissionState::Denied));
        QCOMPARE(merged.canCreatePublicRoom(), PermissionState(PermissionState::Granted));
        QCOMPARE(merged.canRenewWebApiAccessToken(), PermissionState(PermissionState::Granted));

        // Each room reader reads only its own type.
        const ServerProperty publicRooms = ServerProperty::fromBasicPublicRoomPermissions(RoomPermissions::allDenied());
        QCOMPARE(publicRooms.toBasicPublicRoomPermissions().toString(), RoomPermissions::allDenied().toString());
        // The property denies everything, but for public rooms. The private reader ignores it and
        // falls back to all granted.
        QCOMPARE(publicRooms.toBasicPrivateRoomPermissions().toString(), RoomPermissions::allGranted().toString());
        const ServerProperty privateRooms =
            ServerProperty::fromBasicPrivateRoomPermissions(RoomPermissions::allDenied());
        QCOMPARE(privateRooms.toBasicPrivateRoomPermissions().toString(), RoomPermissions::allDenied().toString());
    }

    void texts()
    {
        QCOMPARE(ServerProperty().toString(), QStringLiteral("ServerProperty[Null]"));
        // A property of type Undefined that holds data is not null. Having no typed reader for it,
        // the text gives the size of the data, 3, and not its bytes.
        QCOMPARE(ServerProperty(ServerPropertyType::Undefined, QByteArray("abc")).toString(),
                 QStringLiteral("ServerProperty[m_type=Undefined, m_type.name()=Undefined, m_data.size()=3]"));
        QCOMPARE(ServerProperty::fromPushNotificationOptions(PushNotificationOptions(true)).toString(),
                 QStringLiteral("ServerProperty[m_type=PushNotificationOptions, toPushNotificationOptions()="
                                "PushNotificationOptions[m_isPushNotificationsEnabled=true]]"));
        WebApiAccessTokens tokens;
        tokens.insert(WebApiAccessToken(4, -1, digest("four")));
        // The nested text gives the number of tokens and leaves out user ids and digests.
        QCOMPARE(ServerProperty::fromWebApiAccessTokens(tokens).toString(),
                 QStringLiteral("ServerProperty[m_type=WebApiAccessTokens, toWebApiAccessTokens()="
                                "WebApiAccessTokens[m_userIdToTokenMap.size()=1]]"));
    }
};

TOLVAR_TEST_CLASS(ServerPropertyTest)
#include "tst_server_property.moc"
