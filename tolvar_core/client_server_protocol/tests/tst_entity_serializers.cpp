/*
 * Tests the serializers that turn entities and entity lists into bytes. An entity becomes an
 * ArgList of its fields, a list becomes an ArgList of such byte forms, and null or empty gives no
 * bytes. Writers and readers are each checked against forms from the samples helpers, not just
 * against one another. For the failure rows, readerFor turns a name into a common Reader and
 * withElementReplaced spoils one element of a good form. Other tests cut a message list to a byte
 * limit and search the output for password hashes.
 */
#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/impl/room_serializer.h"
#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/impl/user_picture_serializer.h"
#include "client_server_protocol/impl/user_serializer.h"
#include "entity_samples.h"
#include "persistent_data_entities/password_hash.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <functional>

using namespace client_server_protocol;
using namespace client_server_protocol_impl;
namespace samples = protocol_samples;

namespace {

// One reader under test: reads the bytes into a non-null sample and gives
// whether it succeeded and the text of what it holds afterwards.
struct ReadOutcome {
    bool ok = false;
    QString text;
    // Taken from the untouched sample, so a test can tell whether a failed read changed its
    // output.
    QString startText;
};
using Reader = std::function<ReadOutcome(const QByteArray &)>;

// The sample is captured by value and copied on each call, so a read starts from known content.
// Starting from a null object would hide a reader that clears its output before failing.
template <typename Serializer, typename T>
Reader readerInto(const T &start)
{
    return [start](const QByteArray &bytes) {
        T value = start;
        const bool ok = Serializer::fromByteArray(bytes, &value);
        return ReadOutcome {ok, value.toString(), start.toString()};
    };
}

template <typename T>
QString listText(const QList<T> &list)
{
    QStringList parts;
    for (const T &entity : list)
        parts << entity.toString();
    return parts.join(QLatin1Char('|'));
}

template <typename Serializer, typename List>
Reader listReaderInto(const List &start)
{
    return [start](const QByteArray &bytes) {
        List value = start;
        const bool ok = Serializer::fromByteArray(bytes, &value);
        return ReadOutcome {ok, listText(value), listText(start)};
    };
}

Reader readerFor(const QString &name)
{
    if (name == QLatin1String("TextMessage"))
        return readerInto<TextMessageSerializer>(samples::textMessage(1));
    if (name == QLatin1String("Attachment"))
        return readerInto<AttachmentSerializer>(samples::attachment(1, 1));
    if (name == QLatin1String("User"))
        return readerInto<UserSerializer>(samples::user(QString()));
    if (name == QLatin1String("Room"))
        return readerInto<RoomSerializer>(samples::room(1));
    if (name == QLatin1String("UserPicture"))
        return readerInto<UserPictureSerializer>(samples::userPicture());
    if (name == QLatin1String("TextMessageList"))
        return listReaderInto<TextMessageSerializer>(TextMessageList(samples::textMessage(1)));
    if (name == QLatin1String("AttachmentList"))
        return listReaderInto<AttachmentSerializer>(AttachmentList({samples::attachment(1, 1)}));
    if (name == QLatin1String("UserList"))
        return listReaderInto<UserSerializer>(UserList({samples::user(QString())}));
    // Reached for RoomList and for a name not handled above, so a new serializer needs its own
    // branch, or its rows would run against the room reader.
    return listReaderInto<RoomSerializer>(RoomList({samples::room(1)}));
}

// Maps a row name to the file expected in the log. "TextMessageList" first loses "List", since an
// entity and its list share one source file, then becomes "text_message": an underscore goes
// before each capital except the first.
QString sourceOf(const QString &name)
{
    QString base = name;
    base.remove(QStringLiteral("List"));
    QString file;
    for (const QChar c : base) {
        if (c.isUpper() && !file.isEmpty())
            file += QLatin1Char('_');
        file += c.toLower();
    }
    return QStringLiteral("client_server_protocol/impl/%1_serializer.cpp").arg(file);
}

ArgList argsOf(const QByteArray &bytes)
{
    ArgList args;
    // The bytes come from the tests' own data, so a parse failure means a broken test; qFatal ends
    // the run instead of letting later checks work on an empty list.
    if (!ArgList::fromByteArray(bytes, &args))
        qFatal("not an ArgList");
    return args;
}

// Gives the form with one element swapped for what append adds, which may be of another type. The
// list is rebuilt from left to right; an index outside it leaves the elements unchanged, and an
// append that adds nothing drops the element.
QByteArray withElementReplaced(const QByteArray &form, int index, const std::function<void(ArgList &)> &append)
{
    const ArgList original = argsOf(form);
    ArgList result;
    for (int i = 0; i < original.count(); ++i) {
        if (i == index) {
            append(result);
            continue;
        }
        // Cuts a copy down to element i alone. Later elements go first, then the earlier ones from
        // high to low, so that no removal shifts an index still to be used: with four elements and
        // i = 1, the order is 3, 2, 0.
        ArgList one = original;
        for (int j = original.count() - 1; j > i; --j)
            one.removeAt(j);
        for (int j = i - 1; j >= 0; --j)
            one.removeAt(j);
        // Adds that element with its type intact by joining byte forms and parsing the result.
        // This relies on an ArgList's bytes being its elements one after another, with no count in
        // front.
        result = argsOf(result.toByteArray() + one.toByteArray());
    }
    return result.toByteArray();
}

// A message whose entity form is exactly `size` bytes.
TextMessage textMessageOfSize(qint64 id, int size)
{
    // Measures the form with an empty text, then fills the gap with one-byte letters: a base of
    // 185 and a size of 200 would take 15. The size must not be below the base, as padding cannot
    // make a form smaller.
    const int base = samples::textMessageForm(samples::textMessage(id, QString())).size();
    return samples::textMessage(id, QString(size - base, QLatin1Char('x')));
}

} // namespace

class EntitySerializersTest : public QObject {
    Q_OBJECT

private slots:
    void entityFormsFollowTheTables()
    {
        test_support::LogCapture capture;
        const TextMessage message = samples::textMessage(5);
        const Attachment attachment = samples::attachment(9, 5);
        const Room room = samples::room(3);
        const UserPicture picture = samples::userPicture();
        const User user = samples::user(QString());
        QCOMPARE(TextMessageSerializer::toByteArray(message), samples::textMessageForm(message));
        QCOMPARE(AttachmentSerializer::toByteArray(attachment), samples::attachmentForm(attachment));
        QCOMPARE(RoomSerializer::toByteArray(room), samples::roomForm(room));
        QCOMPARE(UserPictureSerializer::toByteArray(picture), samples::userPictureForm(picture));
        QCOMPARE(UserSerializer::toByteArray(user), samples::userForm(user));

        TextMessage messageBack;
        Attachment attachmentBack;
        Room roomBack;
        UserPicture pictureBack;
        User userBack;
        QVERIFY(TextMessageSerializer::fromByteArray(samples::textMessageForm(message), &messageBack));
        QVERIFY(AttachmentSerializer::fromByteArray(samples::attachmentForm(attachment), &attachmentBack));
        QVERIFY(RoomSerializer::fromByteArray(samples::roomForm(room), &roomBack));
        QVERIFY(UserPictureSerializer::fromByteArray(samples::userPictureForm(picture), &pictureBack));
        QVERIFY(UserSerializer::fromByteArray(samples::userForm(user), &userBack));
        QCOMPARE(messageBack.toString(), message.toString());
        QVERIFY(messageBack == message);
        QCOMPARE(attachmentBack.toString(), attachment.toString());
        QCOMPARE(attachmentBack.properties().hasThumbnail(), true);
        QCOMPARE(roomBack.toString(), room.toString());
        QCOMPARE(pictureBack.toString(), picture.toString());
        QCOMPARE(pictureBack.imageData(), picture.imageData());
        QCOMPARE(userBack.toString(), user.toString());
        QCOMPARE(userBack.properties().toByteArray(), user.properties().toByteArray());
        QCOMPARE(capture.records().size(), 0);
    }

    void nullEntitiesAreEmptyBytes()
    {
        test_support::LogCapture capture;
        QCOMPARE(UserSerializer::toByteArray(User()), QByteArray());
        QCOMPARE(TextMessageSerializer::toByteArray(TextMessage()), QByteArray());
        QCOMPARE(AttachmentSerializer::toByteArray(Attachment()), QByteArray());
        QCOMPARE(RoomSerializer::toByteArray(Room()), QByteArray());
        QCOMPARE(UserPictureSerializer::toByteArray(UserPicture()), QByteArray());
        // Starts from a filled user, to show that empty bytes are read with success and reset the
        // object to null.
        User user = samples::user(QString());
        QVERIFY(UserSerializer::fromByteArray(QByteArray(), &user));
        QVERIFY(user.isNull());
        QCOMPARE(user.toString(), User().toString());
        QCOMPARE(capture.records().size(), 0);
    }

    void roomsRoundTrip()
    {
        const RoomList rooms({samples::room(1), samples::room(2), samples::room(3)});
        const QByteArray bytes = RoomSerializer::toByteArray(rooms);
        const ArgList args = argsOf(bytes);
        QCOMPARE(args.count(), 3);
        for (int i = 0; i < 3; ++i) {
            QByteArray element;
            QVERIFY(args.getByteArray(i, &element));
            QCOMPARE(element, samples::roomForm(rooms.at(i)));
        }
        RoomList back;
        QVERIFY(RoomSerializer::fromByteArray(bytes, &back));
        QCOMPARE(back.toString(), rooms.toString());
        QCOMPARE(RoomSerializer::toByteArray(RoomList()), QByteArray());
        back = rooms;
        QVERIFY(RoomSerializer::fromByteArray(QByteArray(), &back));
        QVERIFY(back.isEmpty());
    }

    void readerFailures_data()
    {
        QTest::addColumn<QString>("serializer");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");

        const QString notAList = QStringLiteral("Cannot create ArgList from QByteArray");
        // The explicit length of 1 is needed: the bare literal would give an empty array, which is
        // valid input and means a null entity or an empty list. One zero byte does not parse as a
        // list, so the readers fail before they look at an element.
        for (const char *name : {"TextMessage", "Attachment", "User", "Room", "UserPicture", "TextMessageList",
                                 "AttachmentList", "UserList", "RoomList"})
            QTest::addRow("%s: not an element list", name)
                << QString::fromLatin1(name) << QByteArray("\x00", 1) << notAList;

        const QByteArray message = samples::textMessageForm(samples::textMessage(2));
        QTest::newRow("TextMessage: Int8 type")
            << "TextMessage" << withElementReplaced(message, 4, [](ArgList &a) { a.appendInt8(0); })
            << "Cannot read qint16 by index 4";
        QByteArray shortMessage = message;
        {
            ArgList args = argsOf(message);
            // Ten elements become nine, with indexes 0 to 8, so the failure shows up when the
            // reader asks for index 9.
            args.removeLast();
            shortMessage = args.toByteArray();
        }
        QTest::newRow("TextMessage: nine elements") << "TextMessage" << shortMessage << "Cannot read qint64 by index 9";
        QTest::newRow("Attachment: String state")
            << "Attachment"
            << withElementReplaced(samples::attachmentForm(samples::attachment(1, 2)), 3,
                                   [](ArgList &a) { a.appendString(QStringLiteral("15")); })
            << "Cannot read qint8 by index 3";
        QTest::newRow("User: Int8 admin flag")
            << "User"
            << withElementReplaced(samples::userForm(samples::user(QString())), 4, [](ArgList &a) { a.appendInt8(1); })
            << "Cannot read bool by index 4";
        QTest::newRow("Room: Int16 type")
            << "Room"
            << withElementReplaced(samples::roomForm(samples::room(4)), 1, [](ArgList &a) { a.appendInt16(1); })
            << "Cannot read qint8 by index 1";
        QTest::newRow("UserPicture: String image")
            << "UserPicture"
            << withElementReplaced(samples::userPictureForm(samples::userPicture()), 1,
                                   [](ArgList &a) { a.appendString(QStringLiteral("png")); })
            << "Cannot read QByteArray by index 1";

        // The first element of each list is good, so the reader gets past it and fails at index 1.
        // Together with the unchanged-output check, this shows that a half-read list is not handed
        // out.
        const QList<QPair<const char *, QByteArray>> lists = {
            {"TextMessageList", message},
            {"AttachmentList", samples::attachmentForm(samples::attachment(1, 2))},
            {"UserList", samples::userForm(samples::user(QString()))},
            {"RoomList", samples::roomForm(samples::room(4))}};
        for (const auto &list : lists) {
            ArgList secondIsInt64;
            secondIsInt64.appendByteArray(list.second);
            secondIsInt64.appendInt64(2);
            QTest::addRow("%s: Int64 second element", list.first)
                << QString::fromLatin1(list.first) << secondIsInt64.toByteArray()
                << "Cannot read QByteArray by index 1";
        }
        // The element reader's own line; the list adds none.
        ArgList badElement;
        badElement.appendByteArray(withElementReplaced(message, 4, [](ArgList &a) { a.appendInt8(0); }));
        QTest::newRow("TextMessageList: bad element")
            << "TextMessageList" << badElement.toByteArray() << "Cannot read qint16 by index 4";
    }
    void readerFailures()
    {
        QFETCH(QString, serializer);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        test_support::LogCapture capture;
        const ReadOutcome outcome = readerFor(serializer)(bytes);
        QVERIFY(!outcome.ok);
        // A failed read leaves the output as it was, for lists as well as for single entities.
        QCOMPARE(outcome.text, outcome.startText);
        QCOMPARE(capture.messages(), QStringList {line});
        const test_support::CapturedLog record = capture.records().first();
        QCOMPARE(record.type, QtCriticalMsg);
        QCOMPARE(record.category, QStringLiteral("default"));
        const QString file = line.contains(QLatin1String("index 4")) && serializer == QLatin1String("TextMessageList")
                                 ? sourceOf(QStringLiteral("TextMessage"))
                                 : sourceOf(serializer);
        QVERIFY2(record.file.endsWith(file), qPrintable(record.file + QLatin1String(" vs ") + file));
        QVERIFY2(record.function.contains(QLatin1String("Serializer::fromByteArray(const QByteArray&, ")),
                 qPrintable(record.function));
        QVERIFY(record.line > 0);
    }

    void unknownEnumerationsFallBack()
    {
        // The element has the right type and only its value is unknown, so reading goes on: the
        // markup falls back to TextPlain, the text survives and one line is logged. A wrong type
        // would have failed the read.
        const QByteArray form = withElementReplaced(samples::textMessageForm(samples::textMessage(2)), 5,
                                                    [](ArgList &a) { a.appendInt8(9); });
        test_support::LogCapture capture;
        TextMessage message;
        QVERIFY(TextMessageSerializer::fromByteArray(form, &message));
        QVERIFY(!message.isNull());
        QCOMPARE(message.textMarkupType(), TextMarkupType(TextMarkupType::TextPlain));
        QCOMPARE(message.text(), QStringLiteral("hello"));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected value: 9")});
    }

    void listElements()
    {
        const TextMessage first = samples::textMessage(1);
        ArgList args;
        args.appendByteArray(samples::textMessageForm(first));
        // An empty element is a null message, not an error or the end of the list, so positions
        // are kept.
        args.appendByteArray(QByteArray());
        TextMessageList list;
        QVERIFY(TextMessageSerializer::fromByteArray(args.toByteArray(), &list));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toString(), first.toString());
        QVERIFY(list.at(1).isNull());
        // Written back, the null message stays an empty element.
        QCOMPARE(TextMessageSerializer::toByteArray(list), args.toByteArray());
    }

    // Every key of a message's properties is written, so no real message is
    // shorter than 185 bytes: 200-byte messages stand in for the round sizes.
    void textMessageListCut_data()
    {
        // An element costs its 200 bytes plus 5 for the list, so one, two and three messages take
        // 205, 410 and 615. The limit is inclusive: 410 keeps two and 409 keeps one, while 200 has
        // room for the message but not for its 5 extra bytes.
        QTest::addColumn<int>("byteLimit");
        QTest::addColumn<int>("kept");
        QTest::newRow("between two and three") << 450 << 2;
        QTest::newRow("exactly two elements") << 410 << 2;
        QTest::newRow("one byte short of two") << 409 << 1;
        QTest::newRow("below the first") << 200 << 0;
        QTest::newRow("all") << 615 << 3;
    }
    void textMessageListCut()
    {
        QFETCH(int, byteLimit);
        QFETCH(int, kept);
        TextMessageList messages;
        for (qint64 id = 1; id <= 3; ++id)
            messages.append(textMessageOfSize(id, 200));
        QCOMPARE(TextMessageSerializer::toByteArray(messages.at(0)).size(), 200);
        int keptCount = -1;
        const QByteArray bytes = TextMessageSerializer::toByteArray(messages, byteLimit, &keptCount);
        QCOMPARE(keptCount, kept);
        // The cut form equals writing just the first kept messages without a limit, so nothing in
        // the bytes tells a reader that the list was cut.
        QCOMPARE(bytes, TextMessageSerializer::toByteArray(TextMessageList(messages.mid(0, kept))));
        QCOMPARE(bytes.size(), 205 * kept);
        QCOMPARE(TextMessageSerializer::toByteArray(messages, byteLimit), bytes);
    }

    // The first message that does not fit ends the list, even before a small one.
    void cutStopsAtTheFirstMessageThatDoesNotFit()
    {
        // As elements they take 205, 405 and 205 bytes. With a limit of 420 the first leaves 215,
        // so the second does not fit although the third would. Stopping there keeps the result an
        // unbroken start of the list, and keptCount alone tells where it ends.
        const TextMessageList messages(
            {textMessageOfSize(1, 200), textMessageOfSize(2, 400), textMessageOfSize(3, 200)});
        int keptCount = -1;
        const QByteArray bytes = TextMessageSerializer::toByteArray(messages, 420, &keptCount);
        QCOMPARE(keptCount, 1);
        QCOMPARE(bytes.size(), 205);
    }

    void passwordHashesNeverLeave()
    {
        const QString normalForm = User::passwordHashFromPassword(QStringLiteral("Sentinel-Password-4711"));
        const QString stored = PasswordHash::make(normalForm, 1000);
        const User user = samples::user(stored);
        QCOMPARE(user.passwordHash(), stored);

        test_support::LogCapture capture;
        const QByteArray entity = UserSerializer::toByteArray(user);
        const QByteArray list = UserSerializer::toByteArray(UserList({user, user}));
        QCOMPARE(entity, samples::userForm(user));
        const ArgList args = argsOf(entity);
        QCOMPARE(args.count(), 8);
        // The hash keeps its place as element 2, holding an empty string, so the elements after it
        // do not move. The starting text makes sure that the read really wrote the empty value.
        QString hashElement = QStringLiteral("unchanged");
        QVERIFY(args.getString(2, &hashElement));
        QCOMPARE(hashElement, QString());
        User back;
        QVERIFY(UserSerializer::fromByteArray(entity, &back));
        QCOMPARE(back.passwordHash(), QString());
        // Puts the text forms into the capture, so that the search below covers them too; without
        // this line, a hash printed by toString would go unnoticed.
        qWarning() << back.toString() << UserList({user}).toString() << args.toString();

        // Beside the full strings, the parts after the second and third '$' are searched for on
        // their own, as one of them could get out without the rest.
        const QStringList secrets = {stored, normalForm, stored.section(QLatin1Char('$'), 2, 2),
                                     stored.section(QLatin1Char('$'), 3, 3)};
        for (const QString &secret : secrets) {
            // Covers the plain text, its hex and base64 spellings, and the bytes a secret gives
            // when it is base64 itself.
            for (const QByteArray &form : {secret.toUtf8(), secret.toUtf8().toHex(), secret.toUtf8().toBase64(),
                                           QByteArray::fromBase64(secret.toLatin1())}) {
                // Short forms could match by chance, and an empty one is contained in any array,
                // so the check would fail without a real find.
                if (form.size() < 8)
                    continue;
                QVERIFY2(!entity.contains(form) && !list.contains(form), form.constData());
                QVERIFY(!capture.anyContains(QString::fromLatin1(form.toHex())));
            }
            QVERIFY(!capture.anyContains(secret));
        }
    }
};

TOLVAR_TEST_CLASS(EntitySerializersTest)
#include "tst_entity_serializers.moc"
