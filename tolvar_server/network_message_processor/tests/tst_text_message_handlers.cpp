/*
 * Drives the text message request handlers against a real engine: a test opens a ProcessorFixture
 * with two rooms, sends a request from a logged-in loopback client or calls a handler's static
 * handle() directly, then compares the reply and what the engine holds afterwards. Messages are
 * compared by their toString() texts, so a property that the text omits needs a check of its own.
 * Times set by the server are bounded by a clock reading taken before the request and then copied
 * into the expected message. Event tests look at what reached a client since the last take, so the
 * order of exchanges and takes matters there.
 */
#include "client_server_protocol/nudge_event.h"
#include "client_server_protocol/text_message_created_event.h"
#include "client_server_protocol/text_message_deleted_event.h"
#include "client_server_protocol/text_message_updated_event.h"
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "handler_test_util.h"
#include "network_message_processor/impl/text_message_handlers.h"
#include "permission_watchers/permission.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection.h"
#include "vudov_core/time_range.h"

#include <QDateTime>
#include <QTest>

using namespace client_server_protocol;
using namespace network_message_processor_impl;
using namespace processor_test;

namespace {

// Room 10 of users 1 and 3, room 11 of users 1 and 5; user 2 is an
// administrator in no room.
constexpr qint64 RoomId = 10;
// The second room tells "in the wrong room" apart from "does not exist", and shows that clearing
// one room leaves the other alone. User 1 belongs to both rooms, so user 5 shares a room with him
// and is still an outsider in room 10.
constexpr qint64 OtherRoomId = 11;

// Returns false before adding the rooms if the fixture cannot be opened. Callers wrap it in
// QVERIFY, which ends the test there, since what follows needs the engine and both rooms.
bool openWithRooms(ProcessorFixture &fixture)
{
    if (!fixture.open(5))
        return false;
    fixture.sessions().addRoom(RoomId, {1, 3});
    fixture.sessions().addRoom(OtherRoomId, {1, 5});
    return true;
}

// Writes through the engine, past the handlers and their rules, and returns the new id. A parentId
// of 0 gives a top-level message. The text is fixed, so a test that cares about the text has to
// send its own request.
qint64 writeMessage(Engine *engine, qint64 userId, qint64 roomId, qint64 parentId = 0,
                    TextMessageType type = TextMessageType::Regular,
                    const TextMessageProperties &properties = TextMessageProperties())
{
    return engine->textMessageEngine()->createTextMessage(userId, roomId, parentId, type, TextMarkupType::TextPlain,
                                                          QStringLiteral("hello"), properties);
}

// Fetches the message anew on each call, so a copy held by a test goes stale after a request. For
// a deleted message the result answers true to isNull(), which the clearing and deletion tests
// rely on.
TextMessage stored(Engine *engine, qint64 textMessageId)
{
    return engine->textMessageEngine()->findTextMessageByTextMessageId(textMessageId);
}

// What arrived at the client since the last take that is of one of the types.
QStringList arrived(LoopbackProtocolClient *client, const QList<NetworkMessageType> &types)
{
    return textsOfTypes(ProcessorFixture::untilMarker(client), types);
}

// An age of 0 clears what was created before now: waits until the clock
// has moved past the time.
bool clockPassed(qint64 utcMillis)
{
    // The comparison is strict: in the very millisecond of its creation a message is not yet older
    // than now, and an age of 0 would spare it. Gives false if the clock has not moved on within
    // the timeout.
    return LoopbackProtocolClient::waitUntil([utcMillis] { return QDateTime::currentMSecsSinceEpoch() > utcMillis; },
                                             LoopbackProtocolClient::DefaultTimeoutMs);
}

// Both ends are inclusive, because a request can be handled in the same millisecond in which
// "before" was read. Take "before" ahead of the request and call this after the reply; an old
// stamp such as 1700000000000 or a -1 then fails.
bool isNowish(qint64 value, qint64 before)
{
    return value >= before && value <= QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a _data() partner runs once per row, and
// each run opens a fixture of its own, so ids, counts and read marks do not carry over from row to
// row.
class TextMessageHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void create_data()
    {
        // An index instead of an id, because the parent messages exist only once create() has
        // written them into its own fixture. It picks an element of the parents array there.
        QTest::addColumn<int>("parentKind");
        // False means that the request is refused: the reply carries an error and the number of
        // messages stays the same.
        QTest::addColumn<bool>("stored");
        // 0: none; 1: a top-level message of the room; 2: one of another
        // room; 3: a reply; 4: a missing id.
        QTest::newRow("top-level") << 0 << true;
        QTest::newRow("reply to a top-level message") << 1 << true;
        // This parent exists, yet the reply is the same not-found text as for a missing id, so the
        // requester is not told that the message lives in another room.
        QTest::newRow("reply under another room's message") << 2 << false;
        // Threads are one level deep: only a top-level message can be a parent, and a reply counts
        // as not found in that role.
        QTest::newRow("reply under a reply") << 3 << false;
        QTest::newRow("reply under a missing message") << 4 << false;
    }
    void create()
    {
        QFETCH(int, parentKind);
        QFETCH(bool, stored);
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        // The same three messages are written whatever the row, and before the count is taken, so
        // a change in the count can come from the request alone.
        const qint64 topLevel = writeMessage(engine, 3, RoomId);
        const qint64 foreign = writeMessage(engine, 5, OtherRoomId);
        const qint64 reply = writeMessage(engine, 3, RoomId, topLevel);
        // The order must follow the parentKind values. Kind 2, for example, picks the message of
        // room 11, and kind 4 picks 999, which is none of the three ids written above.
        const qint64 parents[] = {0, topLevel, foreign, reply, 999};
        const qint64 parentId = parents[parentKind];
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        TextMessageProperties sent;
        // Priority and assignees are the client's to choose and must be stored as sent. The read
        // mark for user 3 is not: the stored message has to come back without it.
        sent.setPriority(TextMessagePriority::High);
        sent.setIssueAssignees({3});
        sent.setTextMessageReadTimestamps({{3, 5}});
        const qint64 countBefore = engine->textMessageEngine()->textMessageCount();
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QList<Message> replies =
            ProcessorFixture::exchange(client, CreateTextMessageRequest(20, RoomId, parentId, TextMessageType::Regular,
                                                                        TextMarkupType::TextMarkdown,
                                                                        QStringLiteral("  new  "), sent.toByteArray()));
        // Checked before first() is used below, which needs a non-empty list.
        QCOMPARE(replies.size(), 1);
        if (!stored) {
            // The error text names the parent id that was asked for, not the id of a new message.
            QCOMPARE(replies.first()->toString(),
                     CreateTextMessageResponse(20, ResponseError(textMessageNotFoundText(parentId))).toString());
            QCOMPARE(engine->textMessageEngine()->textMessageCount(), countBefore);
            return;
        }
        // The engine assigns the id, so it can only be taken from the reply. Comparing the reply
        // with a success response built from that id then shows that it carries no error.
        const qint64 id = static_cast<const CreateTextMessageResponse &>(*replies.first()).createdTextMessageId();
        QCOMPARE(replies.first()->toString(), CreateTextMessageResponse(20, id).toString());
        // The row's bool named stored hides the helper function of the same name, hence the
        // leading colons.
        const TextMessage created = ::stored(engine, id);
        QVERIFY(isNowish(created.createdUtcMillis(), before));
        // Read by its author alone.
        TextMessageProperties expected = sent;
        // The author's read mark must equal the creation time to the millisecond; a second clock
        // reading in the handler could make this comparison fail.
        expected.setTextMessageReadTimestamps({{1, created.createdUtcMillis()}});
        // The spaces around "new" must survive, as the text is stored untrimmed. Creation and last
        // modification are the same value in a new message.
        QCOMPARE(created.toString(), TextMessage(id, 1, RoomId, parentId, TextMessageType::Regular,
                                                 TextMarkupType::TextMarkdown, QStringLiteral("  new  "), expected,
                                                 created.createdUtcMillis(), created.createdUtcMillis())
                                         .toString());
    }

    // Covers which properties an edit takes from the client and which the server keeps or sets
    // itself, then what a reaction may change on the same message. The second half compares with
    // the state the first half left behind.
    void editAndReact()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        const qint64 id = writeMessage(engine, 1, RoomId);
        // Read by both, reacted to by 3.
        TextMessage message = stored(engine, id);
        // Old marks for two users make both effects of the edit visible: user 1 gets a new time
        // and user 3 loses his mark, since he has not read the new text.
        message.properties().setTextMessageReadTimestamps({{1, 1700000000000}, {3, 1700000000001}});
        message.properties().userReactions().setUserReaction(3, QStringLiteral("👍"), 1700000000002);
        engine->textMessageEngine()->updateTextMessage(message);
        // Read back from the engine, so that the later comparison is between two stored states.
        // The reactions must not be empty here: two empty sets would be equal and would not show
        // that the edit keeps them.
        const TextMessageUserReactions reactions = stored(engine, id).properties().userReactions();
        QVERIFY(!reactions.groups().isEmpty());

        TextMessageProperties sent;
        sent.setIssueType(IssueType::Bug);
        sent.setIssueStatus(IssueStatus(IssueStatus::Backlog));
        sent.setIssueAssignees({3, 5});
        sent.setDateTimeDuration(DateTimeDuration(1700000000000, 60000));
        sent.setPriority(TextMessagePriority::Critical);
        sent.setRepliedToTextMessageId(7);
        // From here on the values are not the client's to set: the edit time 5, the read marks of
        // users 3 and 5 and a reaction in the name of user 5. The fields above must be stored as
        // sent, while these three are replaced in the expected properties.
        sent.setLastEditedUtcMillis(5);
        sent.setTextMessageReadTimestamps({{3, 9}, {5, 9}});
        sent.userReactions().setUserReaction(5, QStringLiteral("🙂"), 9);
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(ProcessorFixture::exchangeTexts(
                     client, UpdateTextMessageRequest(21, id, TextMessageType::Issue, TextMarkupType::TextMarkdown,
                                                      QStringLiteral("edited"), sent.toByteArray())),
                 QStringList {UpdateTextMessageResponse(21, id).toString()});
        const TextMessage edited = stored(engine, id);
        QVERIFY(isNowish(edited.lastModifiedUtcMillis(), before));
        TextMessageProperties expected = sent;
        // The edit time is copied from the stored message and bounded by isNowish() below, because
        // the test does not demand that it equals the modification time. The read mark of the
        // editor, in contrast, must be exactly that time.
        expected.setLastEditedUtcMillis(edited.properties().lastEditedUtcMillis());
        expected.setTextMessageReadTimestamps({{1, edited.lastModifiedUtcMillis()}});
        expected.setUserReactions(reactions);
        QVERIFY(isNowish(edited.properties().lastEditedUtcMillis(), before));
        // Type, markup and text change from the original Regular, plain "hello", while author,
        // room, parent and creation time stay as they were.
        QCOMPARE(edited.toString(), TextMessage(id, 1, RoomId, 0, TextMessageType::Issue, TextMarkupType::TextMarkdown,
                                                QStringLiteral("edited"), expected, message.createdUtcMillis(),
                                                edited.lastModifiedUtcMillis())
                                        .toString());
        // The text form leaves the reactions out.
        QVERIFY(edited.properties().userReactions() == reactions);

        // A reaction changes the reactions and the time, not the read state.
        LoopbackProtocolClient *reactor = fixture.logIn(3);
        QVERIFY(reactor);
        // A new lower bound, taken after the edit, so that the modification time left by the edit
        // does not pass for that of the reaction.
        const qint64 beforeReaction = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(
            ProcessorFixture::exchangeTexts(reactor, SetTextMessageUserReactionRequest(22, id, QStringLiteral("🎉"))),
            QStringList {SetTextMessageUserReactionResponse(22, ResponseError()).toString()});
        const TextMessage reacted = stored(engine, id);
        QVERIFY(isNowish(reacted.lastModifiedUtcMillis(), beforeReaction));
        // User 3 has just reacted but is still not listed as a reader: the marks are those that
        // the edit left, with user 1 alone.
        QCOMPARE(reacted.properties().textMessageReadTimestamps().toString(),
                 edited.properties().textMessageReadTimestamps().toString());
        // User 3 had already reacted before. A single group, with him as its first entry, means
        // that the new reaction took the place of the old one instead of standing beside it.
        QCOMPARE(reacted.properties().userReactions().groups().size(), 1);
        QCOMPARE(reacted.properties().userReactions().groups().first().first().userId(), qint64(3));
        // Shows that the remaining properties, as far as the text form has them, are untouched by
        // a reaction.
        QCOMPARE(reacted.properties().toString(), edited.properties().toString());
    }

    // The not-found text exists in two spellings that differ in the final period, and which one a
    // client gets depends on the request. Updates, assignees and reactions answer with the period;
    // type, priority, issue type, issue status and meeting time answer without it. The comparison
    // is exact, so unifying the texts in the handlers breaks this test.
    void notFoundTexts()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        TolvarServer *server = fixture.server();
        const qint64 missing = 999;
        const QString withPeriod = textMessageNotFoundText(missing);
        const QString withoutPeriod = QStringLiteral("TextMessage not found by textMessageId=999");
        // Ties the literal above to textMessageNotFoundText(): if the wording there changes, this
        // line fails first and points to the cause.
        QCOMPARE(withPeriod, withoutPeriod + QLatin1Char('.'));
        // Called directly, with user 1 as the requester, so that the reply is the handler's own
        // and no permission rule can answer before it.
        QCOMPARE(UpdateTextMessageRequestHandler::handle(UpdateTextMessageRequest(1, missing, TextMessageType::Regular,
                                                                                  TextMarkupType::TextPlain, QString(),
                                                                                  QByteArray()),
                                                         1, server)
                     .toString(),
                 UpdateTextMessageResponse(1, ResponseError(withPeriod)).toString());
        QCOMPARE(
            SetIssueAssigneesRequestHandler::handle(SetIssueAssigneesRequest(2, missing, {1}), 1, server).toString(),
            SetIssueAssigneesResponse(2, ResponseError(withPeriod)).toString());
        QCOMPARE(SetTextMessageUserReactionRequestHandler::handle(
                     SetTextMessageUserReactionRequest(3, missing, QStringLiteral("x")), 1, server)
                     .toString(),
                 SetTextMessageUserReactionResponse(3, ResponseError(withPeriod)).toString());
        QCOMPARE(SetTextMessageTypeRequestHandler::handle(SetTextMessageTypeRequest(4, missing, TextMessageType::Issue),
                                                          1, server)
                     .toString(),
                 SetTextMessageTypeResponse(4, ResponseError(withoutPeriod)).toString());
        QCOMPARE(SetTextMessagePriorityRequestHandler::handle(
                     SetTextMessagePriorityRequest(5, missing, TextMessagePriority::Low), 1, server)
                     .toString(),
                 SetTextMessagePriorityResponse(5, ResponseError(withoutPeriod)).toString());
        QCOMPARE(
            SetIssueTypeRequestHandler::handle(SetIssueTypeRequest(6, missing, IssueType::Bug), 1, server).toString(),
            SetIssueTypeResponse(6, ResponseError(withoutPeriod)).toString());
        QCOMPARE(
            SetIssueStatusRequestHandler::handle(SetIssueStatusRequest(7, missing, IssueStatus::Backlog), 1, server)
                .toString(),
            SetIssueStatusResponse(7, ResponseError(withoutPeriod)).toString());
        QCOMPARE(SetMeetingDateTimeDurationRequestHandler::handle(
                     SetMeetingDateTimeDurationRequest(8, missing, DateTimeDuration(1, 2)), 1, server)
                     .toString(),
                 SetMeetingDateTimeDurationResponse(8, ResponseError(withoutPeriod)).toString());
        // A message the engine refuses to store (its room is gone) is no success.
        QCOMPARE(CreateTextMessageRequestHandler::handle(
                     CreateTextMessageRequest(10, missing, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                              QStringLiteral("x"), QByteArray()),
                     1, server)
                     .toString(),
                 CreateTextMessageResponse(10, ResponseError(QStringLiteral("Cannot create text message in database.")))
                     .toString());
        // Through the processor the reaction rule refuses first, with the text.
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // The client gets the same text as in the direct call above, but wrapped in a denied
        // permission.
        QCOMPARE(
            ProcessorFixture::exchangeTexts(client, SetTextMessageUserReactionRequest(9, missing, QStringLiteral("x"))),
            QStringList {SetTextMessageUserReactionResponse(9, ResponseError(Permission::denied(withPeriod).toString()))
                             .toString()});
    }

    void readTimestamps_data()
    {
        // The values 1 and 2 stand for the two messages that readTimestamps() writes and are
        // turned into real ids there. Stamps pair with them by position. The expected column holds
        // the read mark of user 1 for both messages, also for one that the row does not name.
        QTest::addColumn<QVector<qint64>>("ids");
        QTest::addColumn<QVector<qint64>>("stamps");
        // Per message 1 and 2: -1 unread, 0 now, else the value.
        QTest::addColumn<QVector<qint64>>("expected");
        // The lowest stamp that is stored. Earlier ones are raised to it instead of being refused,
        // so earliest - 1, 1000, 0 and -5 in the rows below become 1658610000000.
        const qint64 earliest = 1658610000000;
        // A day ahead in milliseconds, far enough to be still in the future when the request is
        // handled.
        const qint64 future = QDateTime::currentMSecsSinceEpoch() + 86400000;
        QTest::newRow("in range") << QVector<qint64> {1, 2} << QVector<qint64> {1700000000000, earliest}
                                  << QVector<qint64> {1700000000000, earliest};
        // A future stamp is brought down to the present, hence the 0 for message 1. Message 2 is
        // not named in the request and stays unread.
        QTest::newRow("future") << QVector<qint64> {1} << QVector<qint64> {future} << QVector<qint64> {0, -1};
        QTest::newRow("before the earliest")
            << QVector<qint64> {1, 2} << QVector<qint64> {earliest - 1, 1000} << QVector<qint64> {earliest, earliest};
        // A stamp of 0 does not mean "now" in a request; it is raised like other early values.
        // "Now" is asked for by leaving the stamps out.
        QTest::newRow("zero and negative")
            << QVector<qint64> {1, 2} << QVector<qint64> {0, -5} << QVector<qint64> {earliest, earliest};
        // Nothing is marked at all, not even message 1, which does have a stamp at its position.
        QTest::newRow("lengths differ") << QVector<qint64> {1, 2} << QVector<qint64> {1700000000000}
                                        << QVector<qint64> {-1, -1};
        // An empty stamp list is the one exception to the rule that both lists have the same
        // length.
        QTest::newRow("no stamps: now") << QVector<qint64> {1, 2} << QVector<qint64>() << QVector<qint64> {0, 0};
        // Message 1 is paired with 1700000000000 and later with 1700000000009, and ends up with
        // the latter; message 2 between them keeps its own stamp.
        QTest::newRow("repeated id keeps the last")
            << QVector<qint64> {1, 2, 1} << QVector<qint64> {1700000000000, 1700000000005, 1700000000009}
            << QVector<qint64> {1700000000009, 1700000000005};
        // An empty id list marks nothing; it is not taken to mean the whole room.
        QTest::newRow("no ids") << QVector<qint64>() << QVector<qint64>() << QVector<qint64> {-1, -1};
    }
    void readTimestamps()
    {
        QFETCH(QVector<qint64>, ids);
        QFETCH(QVector<qint64>, stamps);
        QFETCH(QVector<qint64>, expected);
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        // Messages 1 and 2 of user 3, read by their author only.
        const qint64 messageIds[] = {writeMessage(engine, 3, RoomId), writeMessage(engine, 3, RoomId)};
        QVector<qint64> sentIds;
        // Row values count from 1 and the array from 0. Repeated values stay repeated, which the
        // row with the repeated id needs.
        for (qint64 index : ids)
            sentIds << messageIds[index - 1];
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const SetTextMessagesReadTimestampsRequest request(23, sentIds, stamps);
        // The success answer is expected in every row, also where the lists do not match and
        // nothing is marked. Only the stored marks checked below tell the rows apart.
        const QString answer = SetTextMessagesReadTimestampsResponse(23, ResponseError()).toString();
        // Lists that do not pair up do not decode; the handler's own check
        // is shown directly.
        if (!stamps.isEmpty() && stamps.size() != sentIds.size())
            QCOMPARE(SetTextMessagesReadTimestampsRequestHandler::handle(request, 1, fixture.server()).toString(),
                     answer);
        else
            QCOMPARE(ProcessorFixture::exchangeTexts(client, request), QStringList {answer});
        for (int i = 0; i < 2; ++i) {
            // User 1 has not read either message at the start, so the default of -1 means that the
            // request left this one unread. Both messages are looked at in each row to catch a
            // mark on the wrong one.
            const qint64 read = stored(engine, messageIds[i]).properties().textMessageReadTimestamps().value(1, -1);
            if (expected.at(i) == 0)
                QVERIFY2(isNowish(read, before), qPrintable(QString::number(read)));
            else
                QCOMPARE(read, expected.at(i));
        }
    }

    void setters_data()
    {
        // Selects the request in the switch of setters(). The three 276 rows send the same request
        // and carry an extra digit for the new type: 0 for regular, 1 for issue and 2 for meeting.
        QTest::addColumn<int>("type");
        QTest::newRow("264 assignees") << 264;
        QTest::newRow("276 to issue") << 2761;
        QTest::newRow("276 to meeting") << 2762;
        QTest::newRow("276 to regular") << 2760;
        QTest::newRow("278 priority") << 278;
        QTest::newRow("280 issue type") << 280;
        QTest::newRow("282 issue status") << 282;
        QTest::newRow("284 meeting time") << 284;
    }
    // Each changes its field alone and marks the message read by the requester only.
    void setters()
    {
        QFETCH(int, type);
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        TextMessageProperties properties;
        // Assignees, meeting time and issue type start with values of their own, so that a setter
        // which resets a field that is not its own is noticed.
        properties.setIssueAssignees({3, 5});
        properties.setDateTimeDuration(DateTimeDuration(1700000000000, 60000));
        properties.setIssueType(IssueType::Story);
        // For a change of type the message must start as something else: an issue before it
        // becomes regular, a regular message before it becomes an issue or a meeting. The meeting
        // time is also set on a regular message; the other setters start from an issue.
        const TextMessageType initialType = type == 2760                                  ? TextMessageType::Issue
                                            : type == 2761 || type == 2762 || type == 284 ? TextMessageType::Regular
                                                                                          : TextMessageType::Issue;
        const qint64 id = writeMessage(engine, 1, RoomId, 0, initialType, properties);
        {
            TextMessage message = stored(engine, id);
            message.properties().setTextMessageReadTimestamps({{1, 1700000000000}, {3, 1700000000001}});
            engine->textMessageEngine()->updateTextMessage(message);
        }
        // Read back after the read marks are written, so the copy includes what the engine itself
        // changed in that update.
        const TextMessage original = stored(engine, id);
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // Starts as the stored message. The switch changes in it only what the request may change,
        // and the comparison at the end demands that the rest is as before.
        TextMessage expected = original;
        QStringList replies;
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        switch (type) {
        case 264:
            // The new list replaces the old one and is not merged with it: {3, 5} becomes {5}.
            replies = ProcessorFixture::exchangeTexts(client, SetIssueAssigneesRequest(24, id, {5}));
            expected.properties().setIssueAssignees({5});
            QCOMPARE(replies, QStringList {SetIssueAssigneesResponse(24, ResponseError()).toString()});
            break;
        case 2760:
        case 2761:
        case 2762: {
            const TextMessageType newType = type == 2760   ? TextMessageType::Regular
                                            : type == 2761 ? TextMessageType::Issue
                                                           : TextMessageType::Meeting;
            replies = ProcessorFixture::exchangeTexts(client, SetTextMessageTypeRequest(24, id, newType));
            expected.setTextMessageType(newType);
            // Turning a message into an issue assigns it to the requester: {3, 5} becomes {1}.
            // Going to regular or meeting leaves the assignees alone, as does the issue type Story
            // in all three cases.
            if (type == 2761)
                expected.properties().setIssueAssignees({1});
            QCOMPARE(replies, QStringList {SetTextMessageTypeResponse(24, ResponseError()).toString()});
            break;
        }
        case 278:
            replies = ProcessorFixture::exchangeTexts(client,
                                                      SetTextMessagePriorityRequest(24, id, TextMessagePriority::Low));
            expected.properties().setPriority(TextMessagePriority::Low);
            QCOMPARE(replies, QStringList {SetTextMessagePriorityResponse(24, ResponseError()).toString()});
            break;
        case 280:
            replies = ProcessorFixture::exchangeTexts(client, SetIssueTypeRequest(24, id, IssueType::Bug));
            expected.properties().setIssueType(IssueType::Bug);
            QCOMPARE(replies, QStringList {SetIssueTypeResponse(24, ResponseError()).toString()});
            break;
        case 282:
            replies = ProcessorFixture::exchangeTexts(
                client, SetIssueStatusRequest(24, id, IssueStatus(IssueStatus::Value(2))));
            expected.properties().setIssueStatus(IssueStatus(IssueStatus::Value(2)));
            QCOMPARE(replies, QStringList {SetIssueStatusResponse(24, ResponseError()).toString()});
            break;
        case 284:
            // Only the time changes. The message stays regular, so giving it a meeting time does
            // not make it a meeting.
            replies = ProcessorFixture::exchangeTexts(
                client, SetMeetingDateTimeDurationRequest(24, id, DateTimeDuration(1800000000000, 5)));
            expected.properties().setDateTimeDuration(DateTimeDuration(1800000000000, 5));
            QCOMPARE(replies, QStringList {SetMeetingDateTimeDurationResponse(24, ResponseError()).toString()});
            break;
        }
        const TextMessage changed = stored(engine, id);
        QVERIFY(isNowish(changed.lastModifiedUtcMillis(), before));
        // Becoming a meeting overwrites the old slot, one minute from 1700000000000, with one that
        // starts now and lasts 1800000 ms, half an hour. The start depends on the clock, so it is
        // bounded first and then copied.
        if (type == 2762) {
            const DateTimeDuration slot = changed.properties().dateTimeDuration();
            QVERIFY(isNowish(slot.dateTimeUtcMillis(), before));
            QCOMPARE(slot.durationMillis(), qint64(1800000));
            expected.properties().setDateTimeDuration(slot);
        }
        expected.setLastModifiedUtcMillis(changed.lastModifiedUtcMillis());
        // The requester's read mark must be the modification time itself, not merely close to it.
        // User 3's earlier mark is gone.
        expected.properties().setTextMessageReadTimestamps({{1, changed.lastModifiedUtcMillis()}});
        QCOMPARE(changed.toString(), expected.toString());
    }

    void typingBroadcast()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        LoopbackProtocolClient *sender = logInForEvents(fixture, 1);
        // A second connection of the same user, to tell "not sent back to the sending connection"
        // from "not sent to the sender".
        LoopbackProtocolClient *senderElsewhere = logInForEvents(fixture, 1);
        LoopbackProtocolClient *member = logInForEvents(fixture, 3);
        LoopbackProtocolClient *outsider = logInForEvents(fixture, 5);
        QVERIFY(sender && senderElsewhere && member && outsider);
        const QList<NetworkMessageType> typing {NetworkMessageType::TypingStateBroadcast};
        const TypingStateBroadcast broadcast(1, RoomId, true, 42);
        // The sending connection gets no copy of its own broadcast; the other connection of user 1
        // does, as the next check shows.
        QCOMPARE(textsOfTypes(ProcessorFixture::exchange(sender, broadcast), typing), QStringList());
        // Passed on unchanged, down to the last argument.
        QCOMPARE(arrived(senderElsewhere, typing), QStringList {broadcast.toString()});
        QCOMPARE(arrived(member, typing), QStringList {broadcast.toString()});
        // User 5 shares room 11 with the sender but is not in room 10, so the recipients come from
        // the room named in the broadcast.
        QCOMPARE(arrived(outsider, typing), QStringList());
        // Naming another user than the sender: dropped.
        QCOMPARE(textsOfTypes(ProcessorFixture::exchange(sender, TypingStateBroadcast(3, RoomId, true, -1)), typing),
                 QStringList());
        // The takes above removed the first broadcast from these clients, so an empty list here
        // speaks for the second one alone.
        QCOMPARE(arrived(senderElsewhere, typing), QStringList());
        QCOMPARE(arrived(member, typing), QStringList());
    }

    void nudge_data()
    {
        QTest::addColumn<QVector<qint64>>("named");
        QTest::addColumn<bool>("memberNudged");
        QTest::addColumn<bool>("senderNudged");
        // Only those named who are in the room are nudged. Users 5 and 99 are not, and their
        // presence in the list does not keep user 3 from his nudge.
        QTest::newRow("a member and others") << QVector<qint64> {5, 3, 99} << true << false;
        // Naming oneself works, and the nudge comes back to the sending connection, unlike a
        // typing broadcast.
        QTest::newRow("himself") << QVector<qint64> {1} << false << true;
        QTest::newRow("no member") << QVector<qint64> {5, 99} << false << false;
        // An empty list reaches nobody; it does not stand for the whole room.
        QTest::newRow("nobody") << QVector<qint64>() << false << false;
    }
    void nudge()
    {
        QFETCH(QVector<qint64>, named);
        QFETCH(bool, memberNudged);
        QFETCH(bool, senderNudged);
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        LoopbackProtocolClient *sender = logInForEvents(fixture, 1);
        LoopbackProtocolClient *member = logInForEvents(fixture, 3);
        // A nudge goes to both connections of the user, not just to one of them.
        LoopbackProtocolClient *memberElsewhere = logInForEvents(fixture, 3);
        LoopbackProtocolClient *outsider = logInForEvents(fixture, 5);
        QVERIFY(sender && member && memberElsewhere && outsider);
        const QList<NetworkMessageType> nudges {NetworkMessageType::NudgeEvent};
        // The event names the room and the sender. It does not list who else was nudged.
        const QString nudge = NudgeEvent(RoomId, 1).toString();
        QStringList senderGot;
        // The sender's own nudge arrives within the exchange, so it is picked out by its type and
        // whatever else comes back is skipped.
        for (const Message &message : ProcessorFixture::exchange(sender, SendNudgeRequest(25, RoomId, named))) {
            if (message->type() == NetworkMessageType::NudgeEvent)
                senderGot << message->toString();
        }
        QCOMPARE(senderGot, senderNudged ? QStringList {nudge} : QStringList());
        const QStringList memberExpected = memberNudged ? QStringList {nudge} : QStringList();
        QCOMPARE(arrived(member, nudges), memberExpected);
        QCOMPARE(arrived(memberElsewhere, nudges), memberExpected);
        QCOMPARE(arrived(outsider, nudges), QStringList());
    }

    void clearChatHistory_data()
    {
        // An age of -1 means that none was given, while 0 is a real age and covers what was
        // created before the clearing. Exactly one of age and range has to be given for messages
        // to go; an expected log line marks the rows where that is not so.
        QTest::addColumn<qint64>("minAge");
        QTest::addColumn<bool>("withRange");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("range") << qint64(-1) << true << QString();
        QTest::newRow("age") << qint64(0) << false << QString();
        QTest::newRow("neither") << qint64(-1) << false << QStringLiteral("No source of truth");
        QTest::newRow("both") << qint64(0) << true << QStringLiteral("Two different sources of truth");
    }
    // Answered at once; the clearing follows on the main thread.
    void clearChatHistory()
    {
        QFETCH(qint64, minAge);
        QFETCH(bool, withRange);
        QFETCH(QString, logLine);
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        const qint64 topLevel = writeMessage(engine, 1, RoomId);
        writeMessage(engine, 3, RoomId, topLevel);
        const qint64 elsewhere = writeMessage(engine, 1, OtherRoomId);
        const qint64 count = engine->textMessageEngine()->textMessageCount();
        // The message in the other room was written last, so once the clock has passed its
        // creation time, the two in room 10 are old enough as well.
        QVERIFY(clockPassed(stored(engine, elsewhere).createdUtcMillis()));
        // Must exist before the request is handled, so that the lines logged by the delayed
        // clearing are caught.
        test_support::LogCapture log;
        // Built in memory, so that both sources can be set at once.
        const ClearChatHistoryRequest request(
            26, RoomId, minAge, withRange ? TimeRange(0, QDateTime::currentMSecsSinceEpoch() + 1000) : TimeRange());
        // Started ahead of the call, so the measured time includes the handler's whole delay.
        QElapsedTimer timer;
        timer.start();
        // The reply is a success even with no source or with two of them: the sources are judged
        // only when the clearing runs, too late for the client to hear of it.
        QCOMPARE(ClearChatHistoryRequestHandler::handle(request, 2, fixture.server()).toString(),
                 ClearChatHistoryResponse(26, ResponseError()).toString());
        // Nothing may be gone yet, since the handler only schedules the clearing.
        QCOMPARE(engine->textMessageEngine()->textMessageCount(), count);
        // The engine names the room as it starts, whatever the range.
        QVERIFY(LoopbackProtocolClient::waitUntil(
            [&log] { return !log.matching(QStringLiteral("Start clearing chat history in:")).isEmpty(); },
            LoopbackProtocolClient::DefaultTimeoutMs));
        // Coarse timers may fire up to 5 % early.
        QVERIFY(timer.elapsed() >= ClearChatHistoryDelayMs * 9 / 10);
        // The checks follow as soon as the start line is seen, so they rely on the clearing having
        // run to its end before the wait looks at the log again.
        if (logLine.isEmpty()) {
            // The top-level message and its reply both go, which leaves one message out of three,
            // the one in the other room.
            QCOMPARE(engine->textMessageEngine()->textMessageCount(), count - 2);
            QVERIFY(stored(engine, topLevel).isNull());
        } else {
            // With no source or with two, the complaint is logged exactly once and the room keeps
            // its messages.
            QCOMPARE(log.matching(logLine).size(), 1);
            QCOMPARE(engine->textMessageEngine()->textMessageCount(), count);
        }
        QVERIFY(!stored(engine, elsewhere).isNull());
    }

    void clearChatHistoryThroughTheProcessor()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        const qint64 id = writeMessage(engine, 1, RoomId);
        QVERIFY(clockPassed(stored(engine, id).createdUtcMillis()));
        // User 2 is in no room, so this also shows that an administrator may clear a room he does
        // not belong to.
        LoopbackProtocolClient *client = fixture.logIn(2);
        QVERIFY(client);
        QCOMPARE(ProcessorFixture::exchangeTexts(client, ClearChatHistoryRequest(27, RoomId, 0, TimeRange())),
                 QStringList {ClearChatHistoryResponse(27, ResponseError()).toString()});
        // The reply comes before the clearing, so the test has to wait for the message to vanish;
        // an immediate check could still find it.
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return stored(engine, id).isNull(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
    }

    void broadcastDoesNothing()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        writeMessage(engine, 1, RoomId);
        const qint64 count = engine->textMessageEngine()->textMessageCount();
        LoopbackProtocolClient *admin = logInForEvents(fixture, 2);
        LoopbackProtocolClient *member = logInForEvents(fixture, 3);
        QVERIFY(admin && member);
        // Writing the message above may have left events in the record. Emptying it here makes the
        // count below speak for the broadcast request alone.
        fixture.sessions().engineEvents().clear();
        const BroadcastTextMessageRequest request(28, TextMessageBroadcastRecipients(), TextMessageType::Regular,
                                                  TextMarkupType::TextPlain, QStringLiteral("all"), QByteArray());
        // The reply reports success although nothing is stored, no engine event is raised and the
        // member gets no message, as the checks below show.
        QCOMPARE(textsOfTypes(ProcessorFixture::exchange(admin, request),
                              {NetworkMessageType::BroadcastTextMessageResponse}),
                 QStringList {BroadcastTextMessageResponse(28, ResponseError()).toString()});
        QCOMPARE(engine->textMessageEngine()->textMessageCount(), count);
        QCOMPARE(fixture.sessions().engineEvents().count(), 0);
        QCOMPARE(arrived(member, {NetworkMessageType::TextMessageCreatedEvent}), QStringList());
    }

    // Created, updated and deleted messages reach the room's connections.
    void eventsReachTheRoom()
    {
        ProcessorFixture fixture;
        QVERIFY(openWithRooms(fixture));
        Engine *engine = fixture.engine();
        LoopbackProtocolClient *author = logInForEvents(fixture, 1);
        LoopbackProtocolClient *member = logInForEvents(fixture, 3);
        LoopbackProtocolClient *outsider = logInForEvents(fixture, 5);
        QVERIFY(author && member && outsider);
        const QList<NetworkMessageType> events {NetworkMessageType::TextMessageCreatedEvent,
                                                NetworkMessageType::TextMessageUpdatedEvent,
                                                NetworkMessageType::TextMessageDeletedEvent};
        const QList<Message> replies = ProcessorFixture::exchange(
            author, CreateTextMessageRequest(29, RoomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                             QStringLiteral("hi"), QByteArray()));
        // Stays -1 if no create response is among the replies, and the check after the loop then
        // stops the test. The author's connection receives events too, so the response is looked
        // up by its type and not by its position.
        qint64 id = -1;
        for (const Message &reply : replies) {
            if (reply->type() == NetworkMessageType::CreateTextMessageResponse)
                id = static_cast<const CreateTextMessageResponse &>(*reply).createdTextMessageId();
        }
        QVERIFY(id > 0);
        // An event can arrive after the reply to the request that caused it, so it has to be
        // waited for. The lambda only looks at the client's messages and does not take them, so
        // that arrived() can still report them afterwards.
        const auto waitFor = [&](LoopbackProtocolClient *client, NetworkMessageType type) {
            return LoopbackProtocolClient::waitUntil(
                [client, type] {
                    for (const Message &message : client->messages()) {
                        if (message->type() == type)
                            return true;
                    }
                    return false;
                },
                LoopbackProtocolClient::DefaultTimeoutMs);
        };
        QVERIFY(waitFor(member, NetworkMessageType::TextMessageCreatedEvent));
        // Takes the created event away. What the member gets from here on belongs to the update
        // and the deletion.
        QVERIFY(arrived(member, events).first().contains(QStringLiteral("TextMessageCreatedEvent")));
        ProcessorFixture::exchange(author, SetTextMessagePriorityRequest(30, id, TextMessagePriority::High));
        QVERIFY(waitFor(member, NetworkMessageType::TextMessageUpdatedEvent));
        ProcessorFixture::exchange(author, DeleteTextMessageRequest(31, id));
        QVERIFY(waitFor(member, NetworkMessageType::TextMessageDeletedEvent));
        QVERIFY(stored(engine, id).isNull());
        // Both later events are taken together here, and the deletion must come last. Its event
        // carries nothing but the message id.
        QCOMPARE(arrived(member, events).last(), TextMessageDeletedEvent(id).toString());
        // Nothing was taken from this client earlier in the test, so the empty list covers
        // creation, update and deletion at once.
        QCOMPARE(arrived(outsider, events), QStringList());
    }
};

TOLVAR_TEST_CLASS(TextMessageHandlersTest)

#include "tst_text_message_handlers.moc"
