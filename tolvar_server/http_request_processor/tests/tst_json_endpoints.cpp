/*
 * Sends HTTP requests to a server built afresh for each test and checks both the reply and what
 * the engine and the attachment storage hold afterwards. init opens the fixture with tokens and
 * three rooms; a test then talks to it through get, post or send, or through a socket of its own
 * when it has to split, stall or drop the connection. Stored results are read past the HTTP layer
 * by messagesIn, attachmentsIn and storedBytes, so a wrong reply and a wrong store show up
 * separately. Functions ending in _data supply the rows for the function named without that
 * suffix, and each row gets its own fixture.
 */
#include "engine/attachment_engine.h"
#include "engine/engine_events.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "http_request_processor/impl/reply_gate.h"
#include "http_server_core/http_request_context.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage_testing/scripted_transactions.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/attachment_storage.h"
#include "web_api_fixture.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace web_api_test;
using storage_test::ScriptedTransactions;

namespace {

// Raw token bytes. The fixture is given them as they are, while a request carries them in hex
// after "Bearer ", so a test that builds its own header must call toHex.
const QByteArray Token1 = "token of user one";
const QByteArray Token2 = "token of user two";
const QByteArray Token5 = "token of user five";

// Rooms: 10 and 30 public of users 1 and 2, 20 private of users 2 and 4.
constexpr qint64 PublicRoom = 10;
// User 1 is no member here, so requests with Token1 meet a refusal, while Token2 sees the room.
constexpr qint64 PrivateRoom = 20;
constexpr qint64 OtherPublicRoom = 30;
// No test creates this id. Posting to it is expected to give the same refusal as posting to a
// private room of others.
constexpr qint64 MissingRoom = 77;

// QJsonObject keeps its keys sorted, so two objects with equal content give equal text whatever
// order they were built in, and a failed QCOMPARE prints both in full. A value that is no object
// turns into "{}".
QString jsonText(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

// The five endpoints over the real processor, engine and attachment storage,
// through real sockets.
class JsonEndpointsTest : public QObject {
    Q_OBJECT

private:
    // Set by init and released by cleanup around each test row. stalledReaderOfRoomMessages
    // replaces it halfway, so pointers taken from it, such as engine(), must be fetched again
    // after that.
    std::unique_ptr<WebApiFixture> m_fixture;

    Engine *engine() const { return m_fixture->engine(); }
    http_request_processor_impl::ReplyGate *replyGate() const
    {
        // The cast is unchecked: it relies on the fixture's processor being an
        // HttpRequestProcessorImpl, the class that exposes the gate.
        return static_cast<http_request_processor_impl::HttpRequestProcessorImpl *>(m_fixture->httpProcessor())
            ->replyGate();
    }

    // get, post and send pass their answers through here. Tests that read a socket themselves call
    // it explicitly, or leave it out where they expect no answer or a refusal that closes the
    // connection.
    static HttpAnswer checked(const HttpAnswer &answer) { return checkedAnswer(answer); }
    HttpAnswer get(const QByteArray &path, const QByteArray &token)
    {
        return checked(m_fixture->request("GET", path, "Bearer " + token.toHex()));
    }
    HttpAnswer post(const QByteArray &path, const QByteArray &token, const QByteArray &body)
    {
        return checked(m_fixture->request("POST", path, "Bearer " + token.toHex(), body));
    }
    // Takes a complete request, head included, for bodies that post cannot express, such as those
    // of multipartRequest. Without a connection it returns a default answer, because QVERIFY
    // contains a plain return and cannot be used in a function that returns a value.
    HttpAnswer send(const QByteArray &bytes)
    {
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        if (!socket)
            return HttpAnswer();
        socket->write(bytes);
        return checked(readAnswer(socket.get()));
    }

    // Asks the engine and not the GET endpoint, so that tests of uploads do not depend on the
    // listing being right.
    TextMessageList messagesIn(qint64 roomId)
    {
        TextMessageList messages;
        for (const TextMessage &message : engine()->textMessageEngine()->selectTextMessagesByRoomIdsAndTextMessageType(
                 {roomId}, TextMessageType::Regular))
            messages << message;
        return messages;
    }
    // Walks from the room's messages to their attachments. An attachment that belongs to no
    // message is therefore not found here; postMultipartErrors looks for such leftovers by id
    // instead.
    AttachmentList attachmentsIn(qint64 roomId)
    {
        AttachmentList attachments;
        for (const TextMessage &message : messagesIn(roomId))
            attachments << engine()->attachmentEngine()->selectAttachmentsByTextMessageId(message.textMessageId());
        return attachments;
    }
    // A file that cannot be opened and an empty file both give an empty array, so a test needs
    // non-empty content to tell a stored file from an absent one.
    QByteArray storedBytes(qint64 attachmentId)
    {
        QFile file(m_fixture->server()->attachmentStorage()->attachmentFilePathName(attachmentId).filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // messages or attachments of another.
    void init()
    {
        m_fixture = std::make_unique<WebApiFixture>();
        QVERIFY(m_fixture->open(6));
        m_fixture->addToken(1, Token1);
        m_fixture->addToken(2, Token2);
        m_fixture->addToken(5, Token5);
        // Rooms 10 and 30 are added before room 20, so the ascending order that rooms() expects is
        // not simply the order of creation.
        m_fixture->sessions().addRoom(PublicRoom, {1, 2});
        m_fixture->sessions().addRoom(OtherPublicRoom, {1, 2});
        // Created through the engine with an empty name and explicit members 2 and 4. The empty
        // name matters to rooms(), which expects the other member's name in its place.
        engine()->roomEngine()->createRoom(Room(PrivateRoom, RoomType::Private, QString(), RoomProperties(), 100, 200),
                                           {engine_test::member(2, PrivateRoom), engine_test::member(4, PrivateRoom)});
    }
    // Qt Test runs this after a failed test too, so the server of one row is gone before init
    // opens the next.
    void cleanup() { m_fixture.reset(); }

    void serverHealth()
    {
        HttpAnswer answer = get("/api/v1/server-health", Token2);
        QCOMPARE(answer.status, 200);
        const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
        // keys() returns the names sorted, so the expected list has to be alphabetical. Comparing
        // the whole list catches an added key as well as a lost one.
        QCOMPARE(object.keys(), (QStringList {"health", "http_response_status_code", "max_protocol_version",
                                              "min_protocol_version", "server_version"}));
        QVERIFY(object.value("server_version").isString());
        QVERIFY(object.value("min_protocol_version").isDouble());
        // toInt gives 0 for a value that is no number; the check of min_protocol_version above
        // rules that out for one side of the comparison.
        QVERIFY(object.value("max_protocol_version").toInt() >= object.value("min_protocol_version").toInt());
        const QJsonObject health = object.value("health").toObject();
        QCOMPARE(health.keys(), (QStringList {"cpu_usage_by_current_process", "cpu_usage_by_main_thread",
                                              "disk_space_used_by_attachments", "disk_space_used_by_database",
                                              "free_ram", "ram_used_by_current_process", "timestamp", "total_cpu_usage",
                                              "total_disk_space", "total_ram", "uptime"}));
        // Iterating a QJsonObject yields its values. JSON has a single number type, which Qt
        // reports as double, so whole numbers such as byte counts pass too.
        for (const QJsonValue &value : health)
            QVERIFY(value.isDouble());

        // Administrators only, decided before any handler runs.
        answer = get("/api/v1/server-health", Token1);
        // User 1 holds a valid token, so this refusal is about rights and not about credentials.
        // It is expected with code 500, not 403.
        QCOMPARE(answer.body, errorBody(500, "Permission denied: Admin rights required."));
    }

    void rooms()
    {
        // User 5 is in none of the rooms init creates. The reply is compared byte for byte, so the
        // line breaks and the indentation of an empty list count as well.
        QCOMPARE(get("/api/v1/rooms", Token5).body,
                 QByteArray("{\n    \"http_response_status_code\": 200,\n    \"rooms\": [\n    ]\n}\n"));
        const HttpAnswer answer = get("/api/v1/rooms", Token2);
        QCOMPARE(answer.status, 200);
        const QJsonArray rooms = QJsonDocument::fromJson(answer.body).object().value("rooms").toArray();
        QCOMPARE(rooms.size(), 3);
        // The whole object is compared, which also pins that the id is a string and that no
        // further key is present.
        QCOMPARE(jsonText(rooms.at(0)),
                 jsonText(QJsonObject {{"id", "10"}, {"type", "Public"}, {"display_name", "r10"}}));
        QCOMPARE(rooms.at(1).toObject().value("id"), QJsonValue("20"));
        QCOMPARE(rooms.at(1).toObject().value("type"), QJsonValue("Private"));
        // The private room carries the other member's name for this user.
        QCOMPARE(rooms.at(1).toObject().value("display_name"), QJsonValue(QString::fromUtf8("Åsa u4 Lind")));
        QCOMPARE(rooms.at(2).toObject().value("id"), QJsonValue("30"));
    }

    void getTextMessages()
    {
        // A room without messages answers with an empty array, not with an absent key.
        QCOMPARE(get(textMessagesPath(PublicRoom), Token1).body,
                 okBody({{"room_id", "10"}, {"text_messages", QJsonArray()}}));

        TextMessageEngine *messages = engine()->textMessageEngine();
        TextMessageProperties issue;
        // The response is expected to give this list as one string, "[7,12]", not as a JSON array.
        issue.setIssueAssignees({7, 12});
        issue.setLastEditedUtcMillis(1700000000123);
        messages->createTextMessage(TextMessage(101, 1, PublicRoom, 0, TextMessageType::Issue,
                                                TextMarkupType::TextMarkdown, "bug", issue, 1000, 2000));
        TextMessageProperties meeting;
        // The duration is 90 minutes and 30 seconds, 5430000 ms. The expected text "01:30" drops
        // the 30 seconds, just as the start 22:13:20 is shown as 22:13.
        meeting.setDateTimeDuration(DateTimeDuration(1700000000000, (90 * 60 + 30) * 1000));
        messages->createTextMessage(TextMessage(102, 2, PublicRoom, 0, TextMessageType::Meeting,
                                                TextMarkupType::TextPlain, "meet", meeting, 3000, 4000));
        TextMessageProperties longMeeting;
        // Exactly 24 hours, the edge case of the duration text: the expected value ends with the
        // blank after the start time and shows no duration at all.
        longMeeting.setDateTimeDuration(DateTimeDuration(0, 24 * 3600 * 1000));
        messages->createTextMessage(TextMessage(103, 2, PublicRoom, 0, TextMessageType::Meeting,
                                                TextMarkupType::TextPlain, "day", longMeeting, 5000, 6000));
        const HttpAnswer answer = get(textMessagesPath(PublicRoom), Token1);
        QCOMPARE(answer.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(answer.body).object().value("text_messages").toArray();
        // Ascending ids, as the response lists them.
        QCOMPARE(list.size(), 3);
        // Times are milliseconds since 1970 in UTC: 1000 becomes 00:00:01.000, and 1700000000123
        // becomes 2023-11-14 22:13:20.123. Priority, type and status were not set above, so their
        // names are taken from the same properties object and follow its defaults.
        const QJsonObject expectedIssue {
            {"id", "101"},
            {"user_id", "1"},
            {"markup", "TextMarkdown"},
            {"text", "bug"},
            {"priority", issue.priority().name()},
            {"created", "1970-01-01 00:00:01.000"},
            {"last_modified", "1970-01-01 00:00:02.000"},
            {"type", "Issue"},
            {"issue_type", issue.issueType().name()},
            {"issue_status", issue.issueStatus().name()},
            {"issue_assignees", "[7,12]"},
            {"last_edited", "2023-11-14 22:13:20.123"},
        };
        QCOMPARE(jsonText(list.at(0)), jsonText(expectedIssue));
        const QJsonObject meetingObject = list.at(1).toObject();
        QCOMPARE(meetingObject.value("date_time_duration"), QJsonValue("2023-11-14 22:13 01:30"));
        // The meeting was given no time of last edit. The key is still present and shows the start
        // of 1970, the text for 0 ms.
        QCOMPARE(meetingObject.value("last_edited"), QJsonValue("1970-01-01 00:00:00.000"));
        // Keys that belong to issues must stay out of messages of another type.
        QVERIFY(!meetingObject.contains("issue_assignees"));
        QCOMPARE(list.at(2).toObject().value("date_time_duration"), QJsonValue("1970-01-01 00:00 "));

        // The same messages answer the same bytes; a change shows at once.
        QCOMPARE(get(textMessagesPath(PublicRoom), Token1).body, answer.body);
        // Changes message 102 in the engine between two requests. Message 101 must still come out
        // as before, which shows that an edit touches the output of its own message only.
        TextMessage edited = messages->findTextMessageByTextMessageId(102);
        edited.setText("moved");
        messages->updateTextMessage(edited);
        const QJsonArray afterEdit = QJsonDocument::fromJson(get(textMessagesPath(PublicRoom), Token1).body)
                                         .object()
                                         .value("text_messages")
                                         .toArray();
        QCOMPARE(afterEdit.at(1).toObject().value("text"), QJsonValue("moved"));
        QCOMPARE(jsonText(afterEdit.at(0)), jsonText(expectedIssue));
    }

    void getErrors_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        // 9223372036854775808 is 2 to the 63rd, one more than a signed 64-bit id can hold. The
        // path is thus refused with 400 before any room could be looked up.
        QTest::newRow("room id beyond 64 bits")
            << QByteArray("/api/v1/rooms/9223372036854775808/text-messages") << errorBody(400, "Path Parse Error");
        // Reading names the relation that was not found, whereas posting to the same room answers
        // with a bare "Permission denied."; the two texts are pinned separately.
        QTest::newRow("private room of others")
            << textMessagesPath(PrivateRoom)
            << errorBody(500, "Permission denied: UserToRoomRelation not found by userId=1 and roomId=20.");
    }
    void getErrors()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        const HttpAnswer answer = get(path, Token1);
        // Compared as QString so that a mismatch prints readable text; the other tests with data
        // rows do the same.
        QCOMPARE(QString::fromUtf8(answer.body), QString::fromUtf8(body));
    }

    // Every message of the room, beyond the cap of the protocol's pages.
    void manyMessages()
    {
        TextMessageList many;
        for (qint64 id = 1; id <= 10000; ++id)
            many << engine_test::makeTextMessage(id, 1, PublicRoom);
        // Stores the list in one call, which spares 10000 separate createTextMessage calls.
        engine()->textMessageEngine()->insertOrUpdateTextMessages(many);
        HttpAnswer answer = get(textMessagesPath(PublicRoom), Token1);
        QCOMPARE(answer.status, 200);
        const QJsonArray manyListed = QJsonDocument::fromJson(answer.body).object().value("text_messages").toArray();
        QCOMPARE(manyListed.size(), 10000);
        // First and last id together show numeric order. Sorted as text, "10000" would follow
        // "1000" and the list would end with "9999".
        QCOMPARE(manyListed.first().toObject().value("id"), QJsonValue("1"));
        QCOMPARE(manyListed.last().toObject().value("id"), QJsonValue("10000"));

        // A client that leaves meanwhile leaves the server serving.
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
            QVERIFY(socket);
            socket->write(WebApiFixture::requestBytes("GET", textMessagesPath(PublicRoom), "Bearer " + Token1.toHex()));
            // abort discards what is still in the socket's write buffer, so the request has to be
            // handed to the system first or the server might not see it at all.
            QVERIFY(socket->waitForBytesWritten(5000));
            // Waits of 0, 20 and 40 ms let the client leave at different stages of the reply.
            QTest::qWait(i * 20);
            socket->abort();
        }
        // Lets work on the global thread pool end, then runs the event loop for a moment so that
        // queued results are delivered to the closed connections. Only after that does the next
        // request show whether the server still answers.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(get("/api/v1/rooms", Token5).status, 200);
    }

    void postJsonBody_data()
    {
        QTest::addColumn<qint64>("roomId");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("reply");
        // A null string means that no message may be stored; an empty but non-null one means a
        // message with empty text. The row "no content" depends on that difference.
        QTest::addColumn<QString>("stored");
        QTest::newRow("content") << PublicRoom << QByteArray(R"({"content": "Hello"})") << okBody({}) << "Hello";
        QTest::newRow("no content") << PublicRoom << QByteArray(R"({"other": 1})") << okBody({}) << "";
        QTest::newRow("no body") << PublicRoom << QByteArray() << errorBody(400, "Empty request body") << QString();
        // The text ends right after the digit, with no closing brace. The wording after the prefix
        // is that of Qt's JSON parser.
        QTest::newRow("no JSON") << PublicRoom << QByteArray("{\"content\": 1")
                                 << errorBody(400, "JSON Parse Error: invalid termination by number") << QString();
        // This row and the next expect the same reply, so a client cannot tell from it whether the
        // room exists.
        QTest::newRow("private room of others") << PrivateRoom << QByteArray(R"({"content": "Hello"})")
                                                << errorBody(500, "Permission denied.") << QString();
        QTest::newRow("no such room") << MissingRoom << QByteArray(R"({"content": "Hello"})")
                                      << errorBody(500, "Permission denied.") << QString();
    }
    void postJsonBody()
    {
        QFETCH(qint64, roomId);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, reply);
        QFETCH(QString, stored);
        QCOMPARE(QString::fromUtf8(post(textMessagesPath(roomId), Token1, body).body), QString::fromUtf8(reply));
        const TextMessageList messages = messagesIn(roomId);
        // isNull and not isEmpty: with isEmpty the row "no content" would wrongly expect no
        // message.
        QCOMPARE(messages.size(), stored.isNull() ? 0 : 1);
        if (!stored.isNull())
            QCOMPARE(messages.first().text(), stored);
    }

    void postMultipart()
    {
        // One object both builds the parts and checks the result, so the expected files cannot
        // drift from those sent.
        const MixedUpload upload;
        // The unusual case and the charset parameter are deliberate input: the part has to be
        // recognized as JSON all the same.
        const HttpAnswer answer =
            send(multipartRequest(textMessagesPath(PublicRoom), Token1,
                                  upload.parts(R"({"content": "with a file"})", "Application/JSON; charset=utf-8")));
        QCOMPARE(answer.body, okBody({}));
        const TextMessageList messages = messagesIn(PublicRoom);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text(), QStringLiteral("with a file"));
        // The check gets a callback for the bytes, since the path of a stored file comes from this
        // fixture's attachment storage.
        upload.verify(attachmentsIn(PublicRoom), [this](qint64 attachmentId) { return storedBytes(attachmentId); });
    }

    void postMultipartErrors_data()
    {
        QTest::addColumn<qint64>("roomId");
        QTest::addColumn<bool>("jsonFirst");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("messages");
        // Here the JSON part has to come before the first file. share-files differs: its row "JSON
        // part last" is accepted.
        QTest::newRow("file first") << PublicRoom << false << errorBody(400, "Text message part required") << 0;
        QTest::newRow("no such room") << MissingRoom << true << errorBody(500, "Permission denied.") << 0;
        QTest::newRow("private room of others") << PrivateRoom << true << errorBody(500, "Permission denied.") << 0;
    }
    void postMultipartErrors()
    {
        QFETCH(qint64, roomId);
        QFETCH(bool, jsonFirst);
        QFETCH(QByteArray, reply);
        QFETCH(int, messages);
        // The same two parts are sent in either order, so the order is the only thing that
        // jsonFirst changes.
        QList<Part> parts {filePart("a.txt", "aaa")};
        if (jsonFirst)
            parts.prepend(jsonPart(R"({"content": "x"})"));
        else
            parts.append(jsonPart(R"({"content": "x"})"));
        QCOMPARE(QString::fromUtf8(send(multipartRequest(textMessagesPath(roomId), Token1, parts)).body),
                 QString::fromUtf8(reply));
        QCOMPARE(messagesIn(roomId).size(), messages);
        // Asks by id because a file saved without its message would not be reached through
        // attachmentsIn. A refused upload must leave neither behind.
        QCOMPARE(engine()->attachmentEngine()->selectAttachmentsByAttachmentIds({1, 2, 3}).size(), 0);
    }

    void shareFiles_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("jsonLast");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QVector<int>>("messagesPerRoom"); // rooms 10, 20, 30
        // "x" is no number and is skipped without an error, and rid is ignored when roomId is
        // given. User 1 may not post to room 20, so heeding rid=20 would turn the reply into a
        // refusal.
        QTest::newRow("roomId 10, x, 30")
            << QByteArray("roomId=10&roomId=x&roomId=30&rid=20") << false << okBody({}) << QVector<int> {1, 0, 1};
        // Without any roomId, rid names the room.
        QTest::newRow("only rid") << QByteArray("rid=30") << false << okBody({}) << QVector<int> {0, 0, 1};
        QTest::newRow("JSON part last") << QByteArray("roomId=10") << true << okBody({}) << QVector<int> {1, 0, 0};
        // Rooms are served in the order of the query, and the first refusal ends the work. Room 10
        // keeps its message although the reply is an error, and room 30 gets nothing.
        QTest::newRow("second room refused") << QByteArray("roomId=10&roomId=20&roomId=30") << false
                                             << errorBody(500, "Permission denied.") << QVector<int> {1, 0, 0};
        QTest::newRow("second room missing") << QByteArray("roomId=10&roomId=77&roomId=30") << false
                                             << errorBody(500, "Permission denied.") << QVector<int> {1, 0, 0};
        // When the skipped value was the only one, no room is left, and that is an error of its
        // own.
        QTest::newRow("no room") << QByteArray("roomId=x") << false << errorBody(400, "Room ID required")
                                 << QVector<int> {0, 0, 0};
    }
    void shareFiles()
    {
        QFETCH(QByteArray, query);
        QFETCH(bool, jsonLast);
        QFETCH(QByteArray, reply);
        QFETCH(QVector<int>, messagesPerRoom);
        QList<Part> parts {filePart("one.txt", "first file"), filePart("two.txt", "second file")};
        if (jsonLast)
            parts.append(jsonPart(R"({"content": "shared"})"));
        else
            parts.prepend(jsonPart(R"({"content": "shared"})"));
        QCOMPARE(QString::fromUtf8(send(multipartRequest("/api/v1/share-files?" + query, Token1, parts)).body),
                 QString::fromUtf8(reply));
        // Same order as the counts in messagesPerRoom, which are matched to it by index.
        const QVector<qint64> rooms {PublicRoom, PrivateRoom, OtherPublicRoom};
        QSet<qint64> attachmentIds;
        for (int i = 0; i < rooms.size(); ++i) {
            QCOMPARE(messagesIn(rooms.at(i)).size(), messagesPerRoom.at(i));
            const AttachmentList attachments = attachmentsIn(rooms.at(i));
            // Each message carries both files, hence twice the number of messages.
            QCOMPARE(attachments.size(), 2 * messagesPerRoom.at(i));
            for (const Attachment &attachment : attachments) {
                attachmentIds.insert(attachment.attachmentId());
                QCOMPARE(storedBytes(attachment.attachmentId()),
                         attachment.fileName() == "one.txt" ? QByteArray("first file") : QByteArray("second file"));
            }
        }
        // Every room its own copies.
        QCOMPARE(attachmentIds.size(), 2 * (messagesPerRoom.at(0) + messagesPerRoom.at(2)));
    }

    // A reply that tells of a change leaves once the turn's COMMIT returned,
    // and says 503 when the turn was lost, be it while the reply waited or
    // while the request was handled. Reads are not held.
    void changesAnsweredAfterTheCommit_data()
    {
        QTest::addColumn<QString>("request"); // text, share or read
        QTest::addColumn<bool>("isOpen"); // a transaction open when the request comes
        QTest::addColumn<bool>("losesWhileHandled");
        QTest::addColumn<bool>("isHeld");
        // Takes effect only in rows whose reply is held; the others are answered before this step.
        QTest::addColumn<QString>("then"); // commit or lose
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("messagesStored");

        QTest::newRow("a text message waits for the commit") << "text" << true << false << true << "commit" << 200 << 1;
        // The scripted loss undoes nothing in the engine, so the message is still counted as
        // stored. What the row checks is the reply.
        QTest::newRow("a text message of a lost turn") << "text" << true << false << true << "lose" << 503 << 1;
        QTest::newRow("shared files wait for the commit") << "share" << true << false << true << "commit" << 200 << 1;
        QTest::newRow("shared files of a lost turn") << "share" << true << false << true << "lose" << 503 << 1;
        QTest::newRow("nothing open: at once") << "text" << false << false << false << "commit" << 200 << 1;
        // Not held, yet answered with 503: the loss has already happened when the reply is ready,
        // so there is nothing left to wait for.
        QTest::newRow("a turn lost while handled") << "text" << false << true << false << "commit" << 503 << 1;
        QTest::newRow("a read is not held") << "read" << true << false << false << "lose" << 200 << 0;
    }
    void changesAnsweredAfterTheCommit()
    {
        QFETCH(QString, request);
        QFETCH(bool, isOpen);
        QFETCH(bool, losesWhileHandled);
        QFETCH(bool, isHeld);
        QFETCH(QString, then);
        QFETCH(int, status);
        QFETCH(int, messagesStored);

        ScriptedTransactions transactions;
        // Has to come before the request, so that the processor knows of the transaction by the
        // time it has a reply to send.
        m_fixture->httpProcessor()->followTransactions(&transactions);
        if (isOpen)
            transactions.open();
        if (losesWhileHandled) {
            // As the storage reports a turn that SQLite rolled back: at the
            // next write, which then opens the next transaction.
            QObject::connect(engine(), &Engine::engineEvent, &transactions, [&transactions](const EngineEvent &event) {
                // Reacts to the event the engine sends when the message is created, which puts the
                // loss in the middle of handling the request.
                if (event.type().value() == EngineEventType::TextMessagesCreatedEngineEvent) {
                    transactions.lose();
                    // A new transaction is open by the time the reply is ready. The reply must
                    // still tell of the loss and must not wait for this later commit.
                    transactions.open();
                }
            });
        }
        QByteArray bytes;
        if (request == "text")
            bytes = WebApiFixture::requestBytes("POST", textMessagesPath(PublicRoom), "Bearer " + Token1.toHex(),
                                                R"({"content": "stored"})");
        else if (request == "share")
            bytes = multipartRequest("/api/v1/share-files?roomId=10", Token1,
                                     {jsonPart(R"({"content": "stored"})"), filePart("one.txt", "first file")});
        else
            bytes = WebApiFixture::requestBytes("GET", "/api/v1/rooms", "Bearer " + Token1.toHex());
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        QVERIFY(socket);
        socket->write(bytes);
        // Started before the commit or the loss is scripted below, so the warning about a loss
        // falls within it.
        test_support::LogCapture log;
        if (isHeld) {
            // No answer within 300 ms shows that the reply is held. The next check shows that only
            // the reply waits: the message itself is already stored.
            QVERIFY(readAnswer(socket.get(), 300).isNull());
            QTRY_COMPARE(messagesIn(PublicRoom).size(), messagesStored);
            QCOMPARE(replyGate()->heldReplyCount(), 1);
        }
        if (then == "commit" && isHeld)
            transactions.commit();
        else if (then == "lose" && isHeld)
            transactions.lose();
        const HttpAnswer answer = checked(readAnswer(socket.get()));
        QCOMPARE(answer.status, status);
        // The text comes from the gate's own constant, so a new wording there needs no change
        // here.
        if (status == 503)
            QCOMPARE(answer.body,
                     errorBody(503, QLatin1String(http_request_processor_impl::ReplyGate::ChangeNotSavedText)));
        // The warning is expected once, when a waiting reply is lost. A turn lost during handling
        // gives 503 without this line.
        QCOMPARE(log.matching(QStringLiteral("web API replies say so with 503")).size(),
                 isHeld && then == "lose" ? 1 : 0);
        QCOMPARE(messagesIn(PublicRoom).size(), messagesStored);
        // Applies to the row with the read, whose answer came while the transaction was still
        // open; it is ended here.
        if (isOpen && !isHeld)
            transactions.commit();
    }

    // A client that leaves while its reply waits gets nothing; the next
    // commit releases the others.
    void clientGoneBeforeTheCommit()
    {
        ScriptedTransactions transactions;
        m_fixture->httpProcessor()->followTransactions(&transactions);
        // Open before either client writes, so that both replies are held.
        transactions.open();
        const QByteArray bytes = WebApiFixture::requestBytes("POST", textMessagesPath(PublicRoom),
                                                             "Bearer " + Token1.toHex(), R"({"content": "x"})");
        std::unique_ptr<QTcpSocket> leaving = m_fixture->connectClient();
        std::unique_ptr<QTcpSocket> staying = m_fixture->connectClient();
        QVERIFY(leaving && staying);
        leaving->write(bytes);
        staying->write(bytes);
        // Both messages have to be stored before one client leaves; otherwise its request might be
        // dropped before it changed anything.
        QTRY_COMPARE(messagesIn(PublicRoom).size(), 2);
        QCOMPARE(replyGate()->heldReplyCount(), 2);
        leaving->abort();
        // The held reply is given up as soon as the disconnect is noticed, without waiting for the
        // commit.
        QTRY_COMPARE(replyGate()->heldReplyCount(), 1);
        // Capture starts after the count has fallen, so the line about the client that left is
        // expected from the commit on and not from the disconnect.
        test_support::LogCapture log;
        transactions.commit();
        QCOMPARE(checked(readAnswer(staying.get())).status, 200);
        QTRY_COMPARE(log.matching(QStringLiteral("The client left before its reply to a change.")).size(), 1);
    }

    void shareFilesWithoutMultipart()
    {
        // The body does hold JSON, but this endpoint takes multipart only and reports such a
        // request as empty.
        QCOMPARE(post("/api/v1/share-files?roomId=10", Token1, R"({"content": "x"})").body,
                 errorBody(400, "Empty request body"));
        QCOMPARE(send(multipartRequest("/api/v1/share-files?roomId=10", Token1, {filePart("a", "b")})).body,
                 errorBody(400, "Text message part required"));
    }

    // A request's body is read only once its head's credentials hold: a
    // refusal answers the head alone, and the connection closes.
    void bodiesOnlyWithCredentials_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("reply");
        // Both upload endpoints run through the same three refusals.
        const QList<QByteArray> paths {"/api/v1/share-files?roomId=10", textMessagesPath(PublicRoom)};
        for (const QByteArray &path : paths) {
            const QByteArray name = path.contains("share") ? "share-files, " : "text-messages, ";
            QTest::newRow(name + "no Authorization")
                << path << QByteArray() << errorBody(400, "The Authorization HTTP-header not found");
            // Valid hex of a token nobody was given, so the lookup refuses it and not the
            // decoding.
            QTest::newRow(name + "unknown Bearer")
                << path << QByteArray("Bearer " + QByteArray("not a token").toHex())
                << errorBody(400, "Wrong Bearer, renew Web API Access Token in client application");
            QTest::newRow(name + "wrong password")
                << path << WebApiFixture::basic("u1:wrong") << errorBody(401, "Invalid password");
        }
    }
    void bodiesOnlyWithCredentials()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, reply);
        // Gives user 1 a known password, so that "u1:wrong" fails on the password and not for lack
        // of one.
        m_fixture->setPassword(1, QStringLiteral("right"));
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        QVERIFY(socket);
        // Written by hand because the declared length must not match what is sent, and because one
        // row leaves the Authorization line out.
        QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!authorization.isEmpty())
            head += "Authorization: " + authorization + "\r\n";
        // 300 MiB declared; only the head and a part's start are sent.
        head += "Content-Type: " + MultipartContentType + "\r\nContent-Length: 314572800\r\n\r\n--" + MultipartBoundary
                + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n\r\n";
        socket->write(head);
        // The rest of the body never comes. A server that waited for it would send nothing, and
        // this read would run into its 10 second limit.
        const HttpAnswer answer = readAnswer(socket.get(), 10000);
        QCOMPARE(QString::fromUtf8(answer.body), QString::fromUtf8(reply));
        // Keeping the connection would mean reading the unsent rest first, as body bytes that
        // follow would otherwise be taken for the next request.
        QCOMPARE(answer.header("Connection"), QByteArray("close"));
        // waitForDisconnected returns false on a socket that is already closed, so the state has
        // to be asked first.
        QVERIFY(socket->state() == QAbstractSocket::UnconnectedState || socket->waitForDisconnected(5000));
        QCOMPARE(messagesIn(PublicRoom).size(), 0);
    }

    // The user is checked again once the body has come: a suspension, a
    // revoked token or a new password while it came refuses the request,
    // and nothing is stored.
    void userCheckedAgainOnceTheBodyCame_data()
    {
        QTest::addColumn<bool>("isBasic");
        QTest::addColumn<QString>("change"); // none, suspend, revoke, password
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("messagesStored");
        const QByteArray suspended = errorBody(401, "User status must be active for user u1");
        const QByteArray wrongBearer = errorBody(400, "Wrong Bearer, renew Web API Access Token in client application");
        // The unchanged rows are the control: they show that the split upload itself succeeds, so
        // a refusal in the other rows comes from the change.
        QTest::newRow("Bearer, unchanged") << false << "none" << okBody({}) << 1;
        // A suspension ends the user's tokens too.
        QTest::newRow("Bearer, suspended") << false << "suspend" << wrongBearer << 0;
        QTest::newRow("Bearer, token revoked") << false << "revoke" << wrongBearer << 0;
        QTest::newRow("Basic, unchanged") << true << "none" << okBody({}) << 1;
        QTest::newRow("Basic, suspended") << true << "suspend" << suspended << 0;
        QTest::newRow("Basic, password changed") << true << "password" << errorBody(401, "Invalid password") << 0;
    }
    void userCheckedAgainOnceTheBodyCame()
    {
        QFETCH(bool, isBasic);
        QFETCH(QString, change);
        QFETCH(QByteArray, reply);
        QFETCH(int, messagesStored);
        // A new password ends the user's tokens: set before the Basic rows only.
        if (isBasic)
            m_fixture->setPassword(1, QStringLiteral("right"));
        // A file part larger than a part kept in memory: its spill shows
        // that the body is being read, the head admitted.
        const QByteArray request = multipartRequest(
            textMessagesPath(PublicRoom), Token1,
            {jsonPart(R"({"content": "uploaded"})"), filePart("big.bin", QByteArray(3 * 1024 * 1024, 'b'))});
        // Must equal the line multipartRequest writes, since replace changes nothing when it finds
        // no match.
        const QByteArray bearer = "Authorization: Bearer " + Token1.toHex() + "\r\n";
        const QByteArray bytes =
            isBasic ? QByteArray(request).replace(bearer, "Authorization: " + WebApiFixture::basic("u1:right") + "\r\n")
                    : request;
        QVERIFY(bytes.contains("Authorization: "));
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        QVERIFY(socket);
        // Everything but the last 1 MiB. Of the 3 MiB file roughly 2 MiB go out first, enough to
        // spill, while the request stays incomplete.
        const int half = bytes.size() - 1024 * 1024;
        socket->write(bytes.left(half));
        // The change below must fall between the two checks of the user: after the head was
        // admitted and before the body is complete.
        QTRY_VERIFY(http_server_core_impl::spilledBytesInFlight() > 0);
        if (change == "suspend") {
            // Rebuilds the user with each field copied except the status, so a refusal can only be
            // due to the suspension.
            const User user = engine()->userEngine()->findUserByUserId(1);
            engine()->userEngine()->updateUser(User(user.userId(), user.userName(), user.passwordHash(),
                                                    UserStatus::Suspended, user.isAdmin(), user.properties(),
                                                    user.createdUtcMillis(), user.lastModifiedUtcMillis()));
        } else if (change == "password")
            m_fixture->setPassword(1, QStringLiteral("new"));
        else if (change == "revoke")
            engine()->serverPropertyEngine()->setWebApiAccessTokens(WebApiAccessTokens());
        // Completes the body, upon which the user is checked for the second time.
        socket->write(bytes.mid(half));
        QCOMPARE(QString::fromUtf8(checked(readAnswer(socket.get())).body), QString::fromUtf8(reply));
        QCOMPARE(messagesIn(PublicRoom).size(), messagesStored);
        // The upload has one message with one file, so both counts are equal; after a refusal
        // neither may be left.
        QCOMPARE(attachmentsIn(PublicRoom).size(), messagesStored);
    }

    // Forms as Qt's QHttpMultiPart (its boundary quoted) and curl -F write
    // them reach both upload endpoints.
    void formUploads_data()
    {
        QTest::addColumn<bool>("withCurl");
        QTest::addColumn<QByteArray>("path");
        for (bool withCurl : {false, true}) {
            const QByteArray client = withCurl ? "curl -F, " : "QHttpMultiPart, ";
            QTest::newRow(client + "share-files") << withCurl << QByteArray("/api/v1/share-files?roomId=10");
            QTest::newRow(client + "text-messages") << withCurl << textMessagesPath(PublicRoom);
        }
    }
    void formUploads()
    {
        QFETCH(bool, withCurl);
        QFETCH(QByteArray, path);
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(m_fixture->port()) + QString::fromLatin1(path);
        // The row's name becomes part of the text, so the stored message can be traced to the
        // client and the endpoint that sent it.
        const QString text = QStringLiteral("form of ") + QTest::currentDataTag();
        const QByteArray json = QJsonDocument(QJsonObject {{"content", text}}).toJson(QJsonDocument::Compact);
        const QByteArray content = "file content of the form";
        int status = 0;
        QByteArray body;
        if (withCurl) {
            QTemporaryDir folder;
            QFile file(folder.filePath(QStringLiteral("form.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
            // Closed before curl starts, because buffered bytes might not be on disk yet.
            file.close();
            QProcess curl;
            // With -i the response head goes to the output too, which the parsing below needs. In
            // a -F value a semicolon starts attributes such as type, so the JSON must not contain
            // one. The 20 seconds curl allows itself are less than the 30 seconds waited below, so
            // curl gives up first and its own error is shown.
            curl.start(QStringLiteral("curl"), {"-sS", "-i", "--max-time", "20", "-H",
                                                QString::fromLatin1("Authorization: Bearer " + Token1.toHex()), "-F",
                                                QString::fromUtf8("message=" + json + ";type=application/json"), "-F",
                                                "file=@" + file.fileName(), url});
            QVERIFY(curl.waitForStarted(5000));
            // Keeps the event loop running while curl works. A blocking wait for the process would
            // keep objects of this thread from handling the request curl is waiting on.
            QVERIFY(QTest::qWaitFor([&]() { return curl.state() == QProcess::NotRunning; }, 30000));
            const QByteArray out = curl.readAllStandardOutput();
            QVERIFY2(curl.exitCode() == 0, curl.readAllStandardError().constData());
            // "HTTP/1.1 " takes 9 characters, so the three from index 9 on are the status: 200 in
            // "HTTP/1.1 200 OK".
            status = out.mid(9, 3).toInt();
            // The body begins after the blank line; 4 is the length of its two line ends.
            body = out.mid(out.indexOf("\r\n\r\n") + 4);
        } else {
            auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            // This local and filePart below hide the helper functions of the same names within
            // this block.
            QHttpPart jsonPart;
            jsonPart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            jsonPart.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"message\""));
            jsonPart.setBody(json);
            QHttpPart filePart;
            filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"file\"; filename=\"form.txt\""));
            filePart.setBody(content);
            form->append(jsonPart);
            form->append(filePart);
            QNetworkAccessManager manager;
            QNetworkRequest request {QUrl(url)};
            request.setRawHeader("Authorization", "Bearer " + Token1.toHex());
            std::unique_ptr<QNetworkReply> reply(manager.post(request, form));
            // The network manager does not take ownership of the form, which has to live until the
            // upload ends. As a child of the reply it is deleted together with it.
            form->setParent(reply.get());
            QVERIFY(QTest::qWaitFor([&]() { return reply->isFinished(); }, 20000));
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            body = reply->readAll();
        }
        // Compared before the status, so that a failure shows the server's error text and not just
        // a number.
        QCOMPARE(QString::fromUtf8(body), QString::fromUtf8(okBody({})));
        QCOMPARE(status, 200);
        const TextMessageList messages = messagesIn(PublicRoom);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text(), text);
        const AttachmentList attachments = attachmentsIn(PublicRoom);
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first().fileName(), QStringLiteral("form.txt"));
        QCOMPARE(storedBytes(attachments.first().attachmentId()), content);
    }

    // A client that asks for a room's messages and never reads loses the
    // connection after the (here shortened) idle limit; the reply goes.
    void stalledReaderOfRoomMessages()
    {
        HttpServerLimits limits;
        limits.idleTimeoutMs = 300;
        // The limits are passed to open, so the fixture from init cannot be reused. The new one
        // starts empty and needs its token and room again.
        m_fixture = std::make_unique<WebApiFixture>();
        QVERIFY(m_fixture->open(6, &limits));
        m_fixture->addToken(1, Token1);
        m_fixture->sessions().addRoom(PublicRoom, {1, 2});
        TextMessageList many;
        // 5000 texts of 2000 characters are about 10 MB. The reply has to exceed what the sockets
        // on both sides take in, or it would be sent off without a reader.
        for (qint64 id = 1; id <= 5000; ++id)
            many << TextMessage(id, 1, PublicRoom, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                QString(2000, QLatin1Char('t')), TextMessageProperties(), 10 + id, 20 + id);
        engine()->textMessageEngine()->insertOrUpdateTextMessages(many);
        // Turns null when the context is destroyed, which lets the test watch its lifetime without
        // owning it.
        QPointer<HttpRequestContext> context;
        auto *processor =
            static_cast<http_request_processor_impl::HttpRequestProcessorImpl *>(m_fixture->httpProcessor());
        connect(processor->httpServer(), &HttpServer::httpRequest, this,
                [&context](HttpRequestContext *received) { context = received; });
        test_support::LogCapture log;
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        QVERIFY(socket);
        // Qt stops reading from the system once this buffer is full. Without a limit the socket
        // would go on taking in data whenever the event loop runs, and the client would not be
        // stalled.
        socket->setReadBufferSize(4096);
        socket->write(WebApiFixture::requestBytes("GET", textMessagesPath(PublicRoom), "Bearer " + Token1.toHex()));
        // The pointer is null before the request arrives as well. Without this wait the next one
        // would pass at once and prove nothing.
        QVERIFY(QTest::qWaitFor([&]() { return !context.isNull(); }, 10000));
        QVERIFY(QTest::qWaitFor([&]() { return context.isNull(); }, 20000));
        // The 300 in the text is limits.idleTimeoutMs from above; the two must be changed
        // together.
        QCOMPARE(log.matching(QStringLiteral("Closing a connection whose reply made no progress for 300 ms.")).size(),
                 1);
        // Only the stalled connection is dropped; a new one is still served.
        QCOMPARE(get("/api/v1/rooms", Token1).status, 200);
    }

    // Two requests on one connection, the first a multipart upload.
    void keepAliveAfterMultipart()
    {
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        QVERIFY(socket);
        socket->write(multipartRequest(textMessagesPath(PublicRoom), Token1,
                                       {jsonPart(R"({"content": "x"})"), filePart("a.txt", "aaa")}, "Keep-Alive"));
        // The first answer is read to its end before the second request goes out on the same
        // socket, so the two cannot be mixed up.
        QCOMPARE(checked(readAnswer(socket.get())).status, 200);
        // If the server had left bytes of the multipart body unread, they would run into this
        // request and spoil it.
        socket->write(WebApiFixture::requestBytes("GET", textMessagesPath(PublicRoom), "Bearer " + Token1.toHex()));
        const HttpAnswer answer = checked(readAnswer(socket.get()));
        QCOMPARE(answer.status, 200);
        // The single message is the one uploaded by the first request.
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value("text_messages").toArray().size(), 1);
    }
};

// The class is declared in a .cpp, so the moc output has to be included after it; without that the
// functions Q_OBJECT declares would have no definition.
TOLVAR_TEST_CLASS(JsonEndpointsTest)
#include "tst_json_endpoints.moc"
