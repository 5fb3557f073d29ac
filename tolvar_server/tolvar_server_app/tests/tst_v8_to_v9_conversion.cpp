/*
 * Builds schema-8 databases in temporary folders, runs the convertor on the folder and inspects
 * what is left on disk. The source database is filled and closed inside a block before each
 * conversion, then the result is read through the DAOs of a StorageImpl or counted with plain SQL.
 * One test follows every column of a representative data set into schema 9; the others cover
 * folders with nothing to convert, the log, failures, leftovers and a killed process. Throughout,
 * the schema-9 file may exist under its final name only if the conversion was completed.
 */
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/server_property.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_picture.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/local_data_item_dao.h"
#include "storage/room_dao.h"
#include "storage/server_property_dao.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_picture_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"
#include "v8_database_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using v8_fixture::profileField;
using v8_fixture::profileFields;
using v8_fixture::V8Database;

namespace {

// The order in which tables are converted, checked line by line against the log. Rows that others
// refer to come first: rooms and users precede messages. The numbers of copied tables in
// failureLeavesNothing_data are positions in this list, so a change of order changes them too.
const QStringList TableOrder {"ID_COUNTER",
                              "ROOM",
                              "USER",
                              "USER_TO_ROOM_RELATION",
                              "USER_PICTURE",
                              "TEXT_MESSAGE",
                              "ATTACHMENT",
                              "ATTACHMENT_DOWNLOAD_TASK",
                              "ATTACHMENT_UPLOAD_TASK",
                              "LOCAL_DATA_ITEM",
                              "SERVER_PROPERTY"};

// A storage folder in a temporary directory.
class Folder {
public:
    QString path() const { return m_dir.path(); }
    QString v8() const { return m_dir.filePath(QLatin1String(V8ToV9DatabaseConvertor::V8FileName)); }
    QString v9() const { return m_dir.filePath(QLatin1String(V8ToV9DatabaseConvertor::V9FileName)); }
    QString converting() const { return m_dir.filePath(QLatin1String(V8ToV9DatabaseConvertor::ConvertingFileName)); }
    // Every file name with the digest of its content.
    QStringList state() const
    {
        // The listing is sorted by name, so two states can be compared as lists, and a changed,
        // added or removed file makes them differ.
        QStringList entries;
        for (const QFileInfo &info : QDir(path()).entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            entries << info.fileName() + ' '
                           + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        return entries;
    }
    // Neither the schema-9 file nor anything of an attempt.
    bool holdsOnlySchema8() const
    {
        // The whole listing is compared, so a journal left beside the database counts as a
        // leftover too.
        return QDir(path()).entryList(QDir::Files) == QStringList {V8ToV9DatabaseConvertor::V8FileName};
    }

private:
    QTemporaryDir m_dir;
};

int fileMode(const QString &path)
{
    // The keyword struct is needed because a function named stat exists as well.
    struct stat info {};
    // The mask drops the file type bits and keeps the permissions. A missing file gives -1, which
    // equals no real mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

bool convert(const QString &folder)
{
    // A new convertor for each call, so a repeated attempt inherits no state from the object
    // before it.
    V8ToV9DatabaseConvertor convertor;
    return convertor.tryToConvertIfNotExists(folder);
}

QStringList messagesWith(const test_support::LogCapture &log, const QString &text)
{
    QStringList lines;
    for (const test_support::CapturedLog &record : log.matching(text))
        lines << record.message;
    return lines;
}

// Makes message 2 an issue in progress, assigned to user 2 and last edited at 1234. The values
// must agree with the variable issue in convertsEveryColumn. The type comes from key 1 of this
// list, as the other two messages, which have no metadata, become Regular.
QByteArray metadataOfIssue()
{
    ArgList properties;
    properties.appendInt16(1);
    properties.appendByteArray(QByteArray::fromHex("d204000000000000")); // 1234
    ArgList list;
    list.appendInt8(1);
    list.appendInt16(256);
    list.appendInt8(3);
    list.appendInt8(3);
    list.appendInt8(5);
    list.appendInt64(2);
    list.appendInt8(6);
    list.appendByteArray(properties.toByteArray());
    return list.toByteArray();
}

// Made by the older hashing function: the converted hash still verifies against "secret" but is
// expected to ask for an upgrade.
const QString SecretHash = User::passwordHashFromPassword(QStringLiteral("secret"));

// The rows of the data table the conversion must carry over.
void addRepresentativeRows(V8Database *db)
{
    // Each counter holds the next free id, not the last one used: 3 where the rows below end at id
    // 2, 4 where they end at 3.
    for (const auto &counter : {std::pair<int, int> {1, 3}, {2, 3}, {3, 4}, {5, 3}, {6, 4}})
        db->insert("ID_COUNTER", {counter.first, counter.second});
    // The second column is the kind of room, 1 for public and 0 for private. The single time stamp
    // becomes both time stamps of the new row, as it does for users, pictures and attachments.
    db->insert("ROOM", {1, 1, "General", qint64(500)});
    // A room without a name: NULL has to arrive as a null string.
    db->insert("ROOM", {2, 0, QVariant(), qint64(600)});
    // Status 0 becomes Active, and the 3 after it turns into true for the flag that follows the
    // status in User. For bob, 1 becomes Suspended and 2 gives false.
    db->insert("USER", {1, "alice", SecretHash, 0, 3,
                        profileFields({profileField(2, QStringLiteral("Åsa")), profileField(4, "Lind"),
                                       profileField(6, qint64(2451545)),
                                       profileField(11, QStringList {"asa@example.org", "old@example.org"})}),
                        qint64(700)});
    // An empty profile is valid. This hash is no real one, which shows that the text is copied
    // without being interpreted.
    db->insert("USER", {2, "bob", "bob-hash", 1, 2, QByteArray(), qint64(800)});
    db->insert("USER_TO_ROOM_RELATION", {1, 1, 5});
    // 53 is 5 plus 48. Both relations are expected to come out as moderator and pinned, so the
    // extra 48 must leave no trace.
    db->insert("USER_TO_ROOM_RELATION", {2, 1, 53});
    // The length is given because the data contains a zero byte, at which a plain string literal
    // would end: 1 + 3 + 1 + 4 = 9 bytes.
    db->insert("USER_PICTURE", {1, QByteArray("\x89PNG\0data", 9), qint64(900)});
    // The second column is the user, the third the room. Priority 9 is out of range, so the
    // default is kept and one line is logged.
    db->insert("TEXT_MESSAGE", {1, 1, 1, 0, 0, QByteArray("Hello"), 9, QByteArray(), qint64(1000), qint64(1100)});
    // 11 bytes of text, a zero byte and 6 more bytes make 18. The converted text must end at the
    // zero byte. Markup 2 becomes HTML and priority 2 becomes High.
    db->insert("TEXT_MESSAGE", {2, 2, 1, 1, 2, QByteArray("<b>Bold</b>\0hidden", 18), 2, metadataOfIssue(),
                                qint64(1200), qint64(1300)});
    // Text and metadata are NULL here, unlike the empty blob of message 1. Markup 5 has no
    // counterpart and falls back to plain text; priority 3 is Normal.
    db->insert("TEXT_MESSAGE", {3, 1, 2, 0, 5, QVariant(), 3, QVariant(), qint64(1400), qint64(1500)});
    // The blob "meta" isn't carried over: the expected properties are default ones. The 0 or 1
    // before the time stamp says whether there is a thumbnail. State 15 is ready for download to
    // the client, state 8 an upload in progress.
    db->insert("ATTACHMENT", {1, 1, 1, 15, "a.txt", 10, QByteArray("sum1"), QByteArray("meta"), 0, qint64(1600)});
    db->insert("ATTACHMENT", {2, 2, 1, 8, "b.png", 20, QByteArray("sum2"), QVariant(), 1, qint64(1700)});
    db->insert("ATTACHMENT_DOWNLOAD_TASK", {1, "/srv/a.txt", 2});
    db->insert("ATTACHMENT_UPLOAD_TASK", {2, "/srv/b.png", 1});
    db->insert("LOCAL_DATA_ITEM", {1, 1, QByteArray("read")});
    // Items of type 2 are dropped by the conversion, while type 0 just below is kept as Undefined.
    db->insert("LOCAL_DATA_ITEM", {2, 2, QByteArray("snapshot")});
    db->insert("LOCAL_DATA_ITEM", {3, 0, QByteArray("other")});
    db->insert("SERVER_PROPERTY", {1, QByteArray("permissions")});
    db->insert("SERVER_PROPERTY", {11, QByteArray("server-id")});
}

void addTextMessages(V8Database *db, int count)
{
    // The messages refer to this room and this user, so both must exist or the conversion fails.
    db->insert("ROOM", {1, 1, "General", qint64(500)});
    db->insert("USER", {1, "alice", SecretHash, 0, 0, QByteArray(), qint64(700)});
    for (int id = 1; id <= count; ++id)
        db->insert("TEXT_MESSAGE",
                   {id, 1, 1, 0, 1, QByteArray("message ") + QByteArray::number(id), 3, QByteArray(), id, id});
}

// The table name is pasted into the statement, which lets callers append a WHERE clause to it. A
// database that can't be opened or queried gives -1, so a failure isn't mistaken for an empty
// table.
qint64 countRows(const QString &path, const QString &table)
{
    qint64 count = -1;
    {
        // The inner block ends the lifetime of the query and the handle. removeDatabase below must
        // find the connection unused, or Qt warns and its queries stop working.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counter"));
        database.setDatabaseName(path);
        QSqlQuery query(database);
        if (database.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next())
            count = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("counter"));
    return count;
}

} // namespace

class TestV8ToV9Conversion : public QObject {
    Q_OBJECT

private slots:
    void convertsEveryColumn()
    {
        Folder folder;
        {
            V8Database db(folder.v8());
            addRepresentativeRows(&db);
            db.commit();
            // An insert that failed unnoticed would otherwise look like a row lost by the
            // conversion.
            QVERIFY(db.isOk());
        }
        const QStringList v8Before = folder.state();
        test_support::LogCapture log;
        QVERIFY(convert(folder.path()));
        // Password hashes must not reach the log, neither the real one nor bob's.
        QVERIFY(!log.anyContains(SecretHash));
        QVERIFY(!log.anyContains(QStringLiteral("bob-hash")));
        // The exact listing also rules out a remaining working file or journal.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 (QStringList {V8ToV9DatabaseConvertor::V8FileName, V8ToV9DatabaseConvertor::V9FileName}));
        // The schema-8 file sorts first; its digest must be the one from before, so the source was
        // read but not changed.
        QCOMPARE(folder.state().first(), v8Before.first());
        // Only the owner may read or write the new file. This is checked before the storage opens
        // it and could touch it.
        QCOMPARE(fileMode(folder.v9()), 0600);

        StorageImpl storage;
        QVERIFY(storage.init(folder.v9()));

        QCOMPARE(storage.roomDao()->findRoomByRoomId(1).toString(),
                 Room(1, RoomType::Public, "General", RoomProperties(), 500, 500).toString());
        QCOMPARE(storage.roomDao()->findRoomByRoomId(2).toString(),
                 Room(2, RoomType::Private, QString(), RoomProperties(), 600, 600).toString());

        UserProperties alice;
        alice.setFirstName(QStringLiteral("Åsa"));
        alice.setLastName("Lind");
        alice.setDateOfBirth(QDate(2000, 1, 1));
        alice.setEmailAddress("asa@example.org");
        UserProperties bob;
        // A profile without addresses is read as one with a null address, so the expected value
        // sets it explicitly.
        bob.setEmailAddress(QString());
        const User convertedAlice = storage.userDao()->findUserByUserId(1);
        QCOMPARE(convertedAlice.toString(),
                 User(1, "alice", SecretHash, UserStatus::Active, true, alice, 700, 700).toString());
        QCOMPARE(convertedAlice.properties().emailAddresses(), QStringList {"asa@example.org"});
        QCOMPARE(convertedAlice.passwordHash(), SecretHash);
        // The hash was copied as it is: the old password still works, and the need for an upgrade
        // is still recognized.
        QVERIFY(PasswordHash::verify(QStringLiteral("secret"), convertedAlice.passwordHash()));
        QVERIFY(PasswordHash::needsUpgrade(convertedAlice.passwordHash()));
        const User convertedBob = storage.userDao()->findUserByUserId(2);
        QCOMPARE(convertedBob.toString(),
                 User(2, "bob", "bob-hash", UserStatus::Suspended, false, bob, 800, 800).toString());
        QCOMPARE(convertedBob.passwordHash(), QStringLiteral("bob-hash"));

        UserToRoomRelationProperties moderatorPinned;
        moderatorPinned.setIsModerator(true);
        moderatorPinned.setIsPinned(true);
        const UserToRoomRelationList relations = storage.userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(1);
        QCOMPARE(relations.size(), 2);
        QCOMPARE(relations.toString(), UserToRoomRelationList({UserToRoomRelation(1, 1, moderatorPinned),
                                                               UserToRoomRelation(2, 1, moderatorPinned)})
                                           .toString());
        QCOMPARE(relations.at(1).properties().toByteArray(), moderatorPinned.toByteArray());

        const UserPicture picture = storage.userPictureDao()->findUserPictureByUserId(1);
        QCOMPARE(picture.toString(),
                 UserPicture(1, QByteArray("\x89PNG\0data", 9), UserPictureProperties(), 900, 900).toString());
        QCOMPARE(picture.imageData(), QByteArray("\x89PNG\0data", 9));

        // Default properties with no priority set, unlike normalPriority further down, where the
        // stored value 3 sets Normal explicitly.
        TextMessageProperties normal; // priority 9 is out of range
        const TextMessage plain = storage.textMessageDao()->findTextMessageByTextMessageId(1);
        QCOMPARE(plain.toString(), TextMessage(1, 1, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain, "Hello",
                                               normal, 1000, 1100)
                                       .toString());
        TextMessageProperties issue;
        issue.setPriority(TextMessagePriority::High);
        issue.setIssueStatus(IssueStatus::InProgress);
        issue.setIssueAssignees({2});
        issue.setLastEditedUtcMillis(1234);
        const TextMessage cut = storage.textMessageDao()->findTextMessageByTextMessageId(2);
        QCOMPARE(cut.toString(), TextMessage(2, 2, 1, 1, TextMessageType::Issue, TextMarkupType::TextHtml,
                                             "<b>Bold</b>", issue, 1200, 1300)
                                     .toString());
        QCOMPARE(cut.text(), QStringLiteral("<b>Bold</b>"));
        QCOMPARE(cut.properties().toByteArray(), issue.toByteArray());
        TextMessageProperties normalPriority;
        normalPriority.setPriority(TextMessagePriority::Normal);
        const TextMessage latex = storage.textMessageDao()->findTextMessageByTextMessageId(3);
        QCOMPARE(latex.toString(), TextMessage(3, 1, 2, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                               QString(), normalPriority, 1400, 1500)
                                       .toString());
        // Asked in SQL because NULL and an empty text differ there, while a comparison of printed
        // messages may not tell them apart.
        QCOMPARE(countRows(folder.v9(), "TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = 3 AND TEXT_MESSAGE_TEXT IS NULL"),
                 qint64(1));
        QCOMPARE(log.matching(QStringLiteral("Unexpected value:")).size(), 1); // priority 9

        AttachmentProperties withThumbnail;
        withThumbnail.setHasThumbnail(true);
        QCOMPARE(storage.attachmentDao()->findAttachmentByAttachmentId(1).toString(),
                 Attachment(1, 1, 1, AttachmentState::ReadyForDownloadFromServerToClient, "a.txt", 10, "sum1",
                            AttachmentProperties(), 1600, 1600)
                     .toString());
        QCOMPARE(storage.attachmentDao()->findAttachmentByAttachmentId(2).toString(),
                 Attachment(2, 2, 1, AttachmentState::UploadFromClientToServerInProgress, "b.png", 20, "sum2",
                            withThumbnail, 1700, 1700)
                     .toString());
        QCOMPARE(storage.attachmentDao()->findAttachmentByAttachmentId(2).fileChecksum(), QByteArray("sum2"));

        QCOMPARE(storage.attachmentDownloadTaskDao()->findAttachmentDownloadTaskByAttachmentId(1).toString(),
                 AttachmentDownloadTask(1, "/srv/a.txt", AttachmentDownloadTaskState::Paused).toString());
        QCOMPARE(storage.attachmentUploadTaskDao()->findAttachmentUploadTaskByAttachmentId(2).toString(),
                 AttachmentUploadTask(2, "/srv/b.png", AttachmentUploadTaskState::Active).toString());

        QCOMPARE(storage.localDataItemDao()->findLocalDataItemByLocalDataItemId(1).toString(),
                 LocalDataItem(1, LocalDataItemDataType::TextMessagesReadTimestamps, "read").toString());
        // The row of type 2 must be absent, not kept under another type.
        QVERIFY(storage.localDataItemDao()->findLocalDataItemByLocalDataItemId(2).isNull());
        QCOMPARE(storage.localDataItemDao()->findLocalDataItemByLocalDataItemId(3).toString(),
                 LocalDataItem(3, LocalDataItemDataType::Undefined, "other").toString());
        QCOMPARE(storage.localDataItemDao()->findLocalDataItemByLocalDataItemId(3).data(), QByteArray("other"));

        // Copied byte for byte (the DAO reads each type through its own reader).
        QCOMPARE(countRows(folder.v9(), "SERVER_PROPERTY WHERE TYPE = 1 AND DATA = CAST('permissions' AS BLOB)"),
                 qint64(1));
        QCOMPARE(storage.serverPropertyDao()
                     ->findServerPropertyByServerPropertyType(ServerPropertyType::TolvarServerId)
                     .toString(),
                 ServerProperty(ServerPropertyType::TolvarServerId, "server-id").toString());

        // The id counter carries over: new ids follow the converted ones.
        QCOMPARE(storage.userDao()->nextUserId(), qint64(3));
        QCOMPARE(storage.roomDao()->nextRoomId(), qint64(3));
        QCOMPARE(storage.textMessageDao()->nextTextMessageId(), qint64(4));
        QCOMPARE(storage.attachmentDao()->nextAttachmentId(), qint64(3));
        QCOMPARE(storage.localDataItemDao()->nextLocalDataItemId(), qint64(4));
    }

    void nothingToConvert_data()
    {
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<bool>("withV8");
        QTest::addColumn<bool>("withV9");
        QTest::newRow("no storage folder") << false << false << false;
        QTest::newRow("no schema-8 file") << true << false << false;
        // With a schema-9 file present the conversion is done, whether or not the schema-8 file is
        // still there.
        QTest::newRow("only a schema-9 file") << true << false << true;
        QTest::newRow("both files") << true << true << true;
    }
    void nothingToConvert()
    {
        QFETCH(bool, withFolder);
        QFETCH(bool, withV8);
        QFETCH(bool, withV9);
        Folder folder;
        if (withV8) {
            V8Database db(folder.v8());
            addRepresentativeRows(&db);
        }
        if (withV9) {
            // Lives only in this block, so the file is closed before its digest is taken.
            StorageImpl storage;
            QVERIFY(storage.init(folder.v9()));
        }
        const QStringList before = folder.state();
        const QString path = withFolder ? folder.path() : folder.path() + QStringLiteral("/missing");
        test_support::LogCapture log;
        // True means that nothing went wrong, not that something was converted; even a missing
        // folder is no error.
        QVERIFY(convert(path));
        QCOMPARE(log.messages(), QStringList());
        // Equal digests show that an existing schema-9 file is neither replaced nor written to,
        // even with a convertible file beside it.
        QCOMPARE(folder.state(), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("/") + V8ToV9DatabaseConvertor::V9FileName) || withV9);
    }

    void emptyTablesLogEveryStep()
    {
        Folder folder;
        {
            V8Database db(folder.v8());
        }
        test_support::LogCapture log;
        QVERIFY(convert(folder.path()));
        // Expected beginnings of lines, 28 in all: 4 before the tables, 2 for each of the 11
        // tables and 2 after them. An open bracket at the end marks a line that goes on with a
        // duration.
        QStringList expected {"Start converting database from v8 to v9...", "  Creating tables...",
                              "  Done creating tables. (", "  Converting tables..."};
        for (const QString &table : TableOrder) {
            expected << QStringLiteral("    Converting ") + table + QStringLiteral(" table...");
            expected << QStringLiteral("    Done converting ") + table + QStringLiteral(" table. (");
        }
        expected << "  Done converting tables. ("
                 << "Done converting database. (";
        const QStringList actual = log.messages();
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(actual.at(i).startsWith(expected.at(i)), qPrintable(actual.at(i)));
            // Reads as an implication: if the expected text ends in a bracket, the actual line
            // must end in " ms)". The duration itself isn't checked, as it varies.
            QVERIFY2(!expected.at(i).endsWith('(') || actual.at(i).endsWith(QLatin1String(" ms)")),
                     qPrintable(actual.at(i)));
        }
        for (const QString &table : TableOrder)
            QCOMPARE(countRows(folder.v9(), table), qint64(0));
        // As many tables as the list names, so the conversion leaves no helper table in the
        // result.
        QCOMPARE(countRows(folder.v9(), "sqlite_schema WHERE type = 'table'"), qint64(TableOrder.size()));
        // SQLite itself creates the sqlite_autoindex entries for UNIQUE and PRIMARY KEY
        // constraints, so they don't count.
        QCOMPARE(countRows(folder.v9(), "sqlite_schema WHERE type != 'table' AND name NOT LIKE 'sqlite_autoindex_%'"),
                 qint64(0)); // no index, no trigger of its own
    }

    void failureLeavesNothing_data()
    {
        QTest::addColumn<QString>("leftOutTable");
        QTest::addColumn<bool>("withOrphanMessage");
        QTest::addColumn<int>("copiedTables");
        // The copy stops in TEXT_MESSAGE, the sixth table, after five are done.
        QTest::newRow("message of a missing user") << QString() << true << 5;
        // LOCAL_DATA_ITEM is the tenth table, so nine are done before it is missed.
        QTest::newRow("no LOCAL_DATA_ITEM table") << "LOCAL_DATA_ITEM" << false << 9;
    }
    void failureLeavesNothing()
    {
        QFETCH(QString, leftOutTable);
        QFETCH(bool, withOrphanMessage);
        QFETCH(int, copiedTables);
        Folder folder;
        {
            // The first row passes a null name here, which is the name of no table. In the second
            // row the inserts into the missing table have no target, so isOk() isn't asked.
            V8Database db(folder.v8(), QStringList {leftOutTable});
            addRepresentativeRows(&db);
            // No user 99 exists, so this otherwise ordinary message can't be carried over.
            if (withOrphanMessage)
                db.insert("TEXT_MESSAGE", {9, 99, 1, 0, 1, QByteArray("orphan"), 3, QVariant(), 1, 1});
        }
        test_support::LogCapture log;
        QVERIFY(!convert(folder.path()));
        const QList<test_support::CapturedLog> failed = log.matching(QStringLiteral("Database conversion failed:"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().type, QtCriticalMsg);
        // The four leading spaces select the lines of single tables; the summary line for all
        // tables has only two.
        QCOMPARE(messagesWith(log, QStringLiteral("    Done converting ")).size(), copiedTables);
        QVERIFY(!log.anyContains(SecretHash));
        QVERIFY(folder.holdsOnlySchema8());
        // No connection is left behind either: a second attempt fails the same way.
        QVERIFY(!convert(folder.path()));
        QVERIFY(folder.holdsOnlySchema8());
    }

    void leftoverOfInterruptedRunIsReplaced()
    {
        Folder folder;
        {
            V8Database db(folder.v8());
            addRepresentativeRows(&db);
        }
        // The journal matters as much as the database: SQLite would try to roll back a journal
        // that it finds beside a file of the same name, so a stale one must not meet the new
        // working file.
        for (const QString &path : {folder.converting(), folder.converting() + QStringLiteral("-journal")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a database");
        }
        QVERIFY(convert(folder.path()));
        QVERIFY(!QFileInfo::exists(folder.converting()));
        QVERIFY(!QFileInfo::exists(folder.converting() + QStringLiteral("-journal")));
        // All three messages are there, so the conversion started afresh instead of building on
        // the garbage.
        QCOMPARE(countRows(folder.v9(), "TEXT_MESSAGE"), qint64(3));
    }

    void killedMidCopyConvertsAgain()
    {
        // The child is told to stall at half of this, message 1000, so the kill comes in the
        // middle of a table.
        constexpr int Messages = 2000;
        Folder folder;
        {
            V8Database db(folder.v8());
            addTextMessages(&db, Messages);
        }
        QProcess child;
        // The marker is looked for on standard output alone; standard error is kept apart for the
        // failure message.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(CONVERT_CHILD_PATH), {folder.path(), QString::number(Messages / 2)});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // Output is collected because the marker may arrive in pieces. The loop also ends when the
        // child exits or is silent for 60 seconds, and the check after it then fails with the
        // child's error output.
        while (!output.contains("stalled") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        QVERIFY2(output.contains("stalled"), child.readAllStandardError().constData());
        // On Unix this is SIGKILL, so no destructor or cleanup of the child runs, as in a power
        // cut or a crash.
        child.kill();
        QVERIFY(child.waitForFinished());
        // The partial copy is found under the working name only; under the final name the next
        // start would take it for a finished conversion.
        QVERIFY(!QFileInfo::exists(folder.v9()));
        QVERIFY(QFileInfo::exists(folder.converting()));

        QVERIFY(convert(folder.path()));
        // Exactly 2000: rows of the killed run are neither missing nor doubled.
        QCOMPARE(countRows(folder.v9(), "TEXT_MESSAGE"), qint64(Messages));
        QVERIFY(!QFileInfo::exists(folder.converting()));
    }
};

TOLVAR_TEST_CLASS(TestV8ToV9Conversion)
#include "tst_v8_to_v9_conversion.moc"
