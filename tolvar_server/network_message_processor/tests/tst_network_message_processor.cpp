/*
 * Runs the network message processor against loopback clients and checks what comes back over the
 * connection, what reaches the log and who frees a response. Most tests open a fixture, connect or
 * log in a client, send one request and compare the reply as text or by type. The log checks start
 * their capture after this setup, so that only lines from the step under test are counted. The
 * asynchronous tests share a deletion counter between a test and its response, while the table
 * tests compare the request table with the registry of message types. Data slots supply the rows
 * for the test slot of the same name.
 */
#include "application_logger_testing/logged_lines.h"
#include "client_server_protocol/delete_room_request.h"
#include "client_server_protocol/delete_user_session_request.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/logout_request.h"
#include "client_server_protocol/logout_response.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/ping_scores_request.h"
#include "client_server_protocol/ping_scores_response.h"
#include "client_server_protocol/ping_times_request.h"
#include "client_server_protocol/ping_times_response.h"
#include "client_server_protocol/presence_status_changed_event.h"
#include "client_server_protocol/presence_statuses_request.h"
#include "client_server_protocol/renew_web_api_access_token_request.h"
#include "client_server_protocol/renew_web_api_access_token_response.h"
#include "client_server_protocol/send_invite_request.h"
#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/set_idle_state_request.h"
#include "client_server_protocol/set_user_password_request.h"
#include "client_server_protocol/set_user_session_settings_request.h"
#include "client_server_protocol/set_user_session_settings_response.h"
#include "client_server_protocol/text_messages_request.h"
#include "client_server_protocol/user_session_infos_request.h"
#include "client_server_protocol/user_session_infos_response.h"
#include "engine/engine.h"
#include "engine/room_engine.h"
#include "engine/server_property_engine.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/impl/network_message_processor_impl.h"
#include "network_message_processor/impl/network_message_processor_stats.h"
#include "network_message_processor/impl/request_table.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/time_range.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

#include <atomic>

using namespace client_server_protocol;
using namespace network_message_processor_impl;
using namespace processor_test;

// Lets a Message be a column in a test's data table and be fetched again by QFETCH, as
// statelessRequest does. The macro has to stand at global scope.
Q_DECLARE_METATYPE(processor_test::Message)

namespace {

// A refusal for a missing login is this prefix followed by the toString() of the refused request.
const QString LoginFirst = QStringLiteral("You need to login first to perform this action: ");

// Where a peer's text reaches a log line.
enum PeerTextDoor { MessageDoor, LoginDoor, RoomDoor };

// The explanation of a ServerErrorEvent reply, or why there is none.
QString explanationOf(const QList<Message> &replies)
{
    // The size is tested first because first() must not be called on an empty list. The fallback
    // text names the count, so a failed comparison shows what came: no reply gives "not one
    // ServerErrorEvent: 0", and a single reply of another type gives the same text with 1.
    if (replies.size() != 1 || replies.first()->type() != NetworkMessageType::ServerErrorEvent)
        return QStringLiteral("not one ServerErrorEvent: %1").arg(replies.size());
    // The unchecked cast relies on the type test above.
    return static_cast<const ServerErrorEvent &>(*replies.first()).explanation();
}

} // namespace

// Feeds made-up durations straight into the statistics, so no test here depends on how long real
// processing takes.
class NetworkMessageProcessorStatsTest : public QObject {
    Q_OBJECT

private slots:
    void slowMessageWarning_data()
    {
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<QStringList>("warnings");
        // Durations are in nanoseconds and are cut to whole milliseconds. 51000000 ns is 51 ms and
        // warns, while 50999999 ns falls one nanosecond short and stays silent. The last row,
        // 1000999999 ns, is reported as 1000 and not 1001, which shows that the value is not
        // rounded up.
        QTest::newRow("51 ms") << qint64(51000000) << QStringList {QStringLiteral("51 millis elapsed by PingRequest")};
        QTest::newRow("just under 51 ms") << qint64(50999999) << QStringList();
        QTest::newRow("a second") << qint64(1000999999)
                                  << QStringList {QStringLiteral("1000 millis elapsed by PingRequest")};
    }
    void slowMessageWarning()
    {
        QFETCH(qint64, nanoseconds);
        QFETCH(QStringList, warnings);
        NetworkMessageProcessorStats stats(nullptr);
        test_support::LogCapture log;
        stats.onProcessingFinished(NetworkMessageType::PingRequest, nanoseconds);
        QCOMPARE(log.messages(), warnings);
    }

    // A dump prints type:count:total milliseconds for each type seen. Three pings of 2000000 ns
    // give PingRequest:3:6. The third dump shows LoginRequest:1:1 and no pings, so a dump also
    // starts the counts afresh, and 1500000 ns is printed as 1. With nothing recorded the brackets
    // are empty. The comparison fixes the order of the entries as well.
    void dump()
    {
        NetworkMessageProcessorStats stats(nullptr);
        test_support::LogCapture log;
        stats.dump();
        for (int i = 0; i < 3; ++i)
            stats.onProcessingFinished(NetworkMessageType::PingRequest, 2000000);
        stats.onProcessingFinished(NetworkMessageType::LoginRequest, 1000000);
        stats.dump();
        stats.onProcessingFinished(NetworkMessageType::LoginRequest, 1500000);
        stats.dump();
        QCOMPARE(log.messages(), QStringList({QStringLiteral("NetworkMessageProcessorStats[]"),
                                              QStringLiteral("NetworkMessageProcessorStats[PingRequest:3:6, "
                                                             "LoginRequest:1:1]"),
                                              QStringLiteral("NetworkMessageProcessorStats[LoginRequest:1:1]")}));
    }

    // The interval is the timer's: a short one dumps by itself.
    void dumpTimer()
    {
        NetworkMessageProcessorStats stats(nullptr, 10);
        test_support::LogCapture log;
        // The dump comes from the timer at a moment the test does not control, so the log is
        // polled until the line appears or the timeout fails the test.
        QVERIFY(
            LoopbackProtocolClient::waitUntil([&] { return !log.matching("NetworkMessageProcessorStats[").isEmpty(); },
                                              LoopbackProtocolClient::DefaultTimeoutMs));
    }
};

// Covers the ways a request can end: answered, refused for want of a login, refused by permission,
// or left unhandled. It also checks that text sent by a peer cannot break up the log.
class DispatchTest : public QObject {
    Q_OBJECT

private slots:
    // Ping and handshake are answered on a connection that never logged in, whereas a request for
    // presence statuses is refused.
    void withoutSession()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.connectClient();
        QVERIFY(client);
        const QList<Message> ping = ProcessorFixture::exchange(client, PingRequest(5, 1234, 0));
        QCOMPARE(ping.size(), 1);
        QCOMPARE(ping.first()->type(), NetworkMessageType(NetworkMessageType::PingResponse));
        // The response carries back the client's own timestamp, 1234, unchanged.
        QCOMPARE(static_cast<const PingResponse &>(*ping.first()).clientTimestampUtcInMillis(), qint64(1234));
        const QList<Message> handshake =
            ProcessorFixture::exchange(client, HandshakeRequest(6, 21, HostPort(QStringLiteral("h"), 1)));
        QCOMPARE(handshake.size(), 1);
        QCOMPARE(handshake.first()->type(), NetworkMessageType(NetworkMessageType::HandshakeResponse));

        const QString explanation = explanationOf(ProcessorFixture::exchange(client, PresenceStatusesRequest(7)));
        QCOMPARE(explanation, LoginFirst + PresenceStatusesRequest(7).toString());
        // The comparison above builds its expected text with the same toString(), so it would
        // still pass if that text lost the type's name. This check pins the name itself.
        QVERIFY(explanation.startsWith(LoginFirst + QStringLiteral("PresenceStatusesRequest")));
    }

    void refusedAndUnhandled()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(4));
        // The room is added with 3 in its list and not 1, the user who logs in next, and the
        // deletion of room 5 further down is expected to be denied to that user.
        fixture.sessions().addRoom(5, {3});
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);

        QCOMPARE(explanationOf(ProcessorFixture::exchange(client, SendInviteRequest(3, 5, 3))),
                 QStringLiteral("Unhandled case: 248"));

        // Capture starts after the invite, so the single warning expected below can only come from
        // the event sent next.
        test_support::LogCapture log;
        const QString explanation = explanationOf(ProcessorFixture::exchange(
            client, PresenceStatusChangedEvent(client_server_protocol_impl::PresenceStatusMap())));
        QVERIFY2(explanation.startsWith(QStringLiteral("Permission denied: PermissionManager: Unexpected "
                                                       "NetworkMessage: ")),
                 qPrintable(explanation));
        const auto warnings = log.matching(QStringLiteral("Permission denied, operation 'PresenceStatusChangedEvent', "
                                                          "user 'u1', denial reason: 'PermissionManager: Unexpected "
                                                          "NetworkMessage: "));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().type, QtWarningMsg);

        // This denial arrives as a ServerErrorEvent, unlike the denied room deletion below.
        const QList<Message> password =
            ProcessorFixture::exchange(client, SetUserPasswordRequest(8, 3, QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY2(explanationOf(password).startsWith(QStringLiteral("Permission denied")),
                 qPrintable(explanationOf(password)));

        // A denied deletion comes back in the request's own response type. It repeats request id 9
        // and puts the denial in the error text under CommonError, so a client waiting for that id
        // gets its answer.
        const QList<Message> deleteRoom = ProcessorFixture::exchange(client, DeleteRoomRequest(9, 5));
        QCOMPARE(deleteRoom.size(), 1);
        QCOMPARE(deleteRoom.first()->type(), NetworkMessageType(NetworkMessageType::DeleteRoomResponse));
        const auto &response = static_cast<const DeleteRoomResponse &>(*deleteRoom.first());
        QCOMPARE(response.requestId(), 9);
        QCOMPARE(response.error().errorCode(), ResponseErrorCode(ResponseErrorCode::CommonError));
        QVERIFY2(response.error().errorText().startsWith(QStringLiteral("Permission denied")),
                 qPrintable(response.error().errorText()));
    }

    // A message type the server does not take, holding a text that tries to
    // start log lines of its own: its lines (the checker's, the denial) each
    // stay one line of the log.
    void peerTextCannotForgeLogLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("line breaks") << "x\r\n22:22:22:222 CRITICAL Forged::line:1 - FORGED\n22:22:22:222 FORGED";
        // The backslashes are doubled in the source, so this text holds a backslash followed by a
        // letter and no real line break. The row above holds real ones.
        QTest::newRow("escapes the logger undoes") << "x\\r\\n22:22:22:222 CRITICAL - FORGED\\n22:22:22:222 FORGED";
    }
    void peerTextCannotForgeLogLines()
    {
        QFETCH(QString, text);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        LoggedLines logged;
        const QString explanation = explanationOf(ProcessorFixture::exchange(client, ServerErrorEvent(text)));
        QVERIFY2(explanation.startsWith(QStringLiteral("Permission denied")), qPrintable(explanation));
        // The text contains FORGED twice, once after each break. Two log lines that stay whole
        // therefore count as 2, but if both were split at the breaks the count would be 4.
        QCOMPARE(logged.containing("FORGED").size(), 2);
        QVERIFY2(!logged.anyStartsWith("22:22:22:222"), logged.containing("FORGED").join('\n').constData());
    }

    // Each door where a peer's text reaches a log line, with each way to end
    // a line: the lines it causes (as the application logger writes them, cut
    // also where a reader honouring Unicode line breaks would cut) are one
    // each, and the refusal sent back carries the text as it came.
    void peerTextIsOneLogLineAtEveryDoor_data()
    {
        QTest::addColumn<int>("door");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        // The second entry is the two characters backslash and n. The last two are single Unicode
        // characters that some readers treat as line ends.
        const QList<QPair<const char *, QString>> breaks {{"CR LF", QStringLiteral("\r\n")},
                                                          {"escaped \\n", QStringLiteral("\\n")},
                                                          {"U+2028", QString(QChar(0x2028))},
                                                          {"U+0085", QString(QChar(0x85))}};
        // Door, name, and the lines that hold the text there.
        const QList<std::tuple<int, const char *, int>> doors {
            {MessageDoor, "unexpected message", 2}, {LoginDoor, "login", 1}, {RoomDoor, "room name", 3}};
        // Three doors with four breaks give twelve rows, named like "login, CR LF".
        for (const auto &door : doors) {
            for (const auto &lineBreak : breaks)
                QTest::addRow("%s, %s", std::get<1>(door), lineBreak.first)
                    << std::get<0>(door) << "x" + lineBreak.second + "22:22:22:222 CRITICAL Forged::line:1 - FORGED"
                    << std::get<2>(door);
        }
    }
    void peerTextIsOneLogLineAtEveryDoor()
    {
        QFETCH(int, door);
        QFETCH(QString, text);
        QFETCH(int, lines);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        // Only the message door needs a session, since its message has to get as far as the
        // permission check. The login door must start without one, and the room door calls the
        // engine directly.
        LoopbackProtocolClient *client = door == MessageDoor ? fixture.logIn(1) : fixture.connectClient();
        QVERIFY(client);
        LoggedLines logged;
        if (door == MessageDoor) {
            QCOMPARE(explanationOf(ProcessorFixture::exchange(client, ServerErrorEvent(text))),
                     "Permission denied: PermissionManager: Unexpected NetworkMessage: "
                         + ServerErrorEvent(text).toString() + ".");
        } else if (door == LoginDoor) {
            // The login is only sent, with no reply awaited, so the test polls the log for its
            // line before it goes on to count.
            client->send(LoginRequest(2, text, QStringLiteral("secret"), ClientOsType::LinuxDesktop, QString(), true));
            QVERIFY(LoopbackProtocolClient::waitUntil([&] { return !logged.containing("FORGED").isEmpty(); },
                                                      LoopbackProtocolClient::DefaultTimeoutMs));
        } else {
            RoomEngine *rooms = fixture.engine()->roomEngine();
            const qint64 roomId = rooms->nextRoomId();
            // The room has to be created first, because the two calls after it refer to it by its
            // id alone.
            rooms->createRoom(Room(roomId, RoomType::Public, text, RoomProperties(), 1, 1),
                              {UserToRoomRelation(1, roomId, UserToRoomRelationProperties())});
            rooms->clearChatHistory(roomId, TimeRange(0, 1));
            rooms->deleteRoom(roomId);
        }
        QList<QByteArray> shown;
        // Each line is taken by value because it is altered here. The byte strings are the UTF-8
        // forms of U+2028, U+2029 and U+0085. Turning them into newlines before the split makes a
        // separator that survived in the log cut the line, just as a raw newline would.
        for (QByteArray line : logged.lines()) {
            for (const char *separator : {"\xe2\x80\xa8", "\xe2\x80\xa9", "\xc2\x85"})
                line.replace(separator, "\n");
            shown += line.split('\n');
        }
        QByteArrayList forged;
        for (const QByteArray &line : qAsConst(shown)) {
            if (line.contains("FORGED"))
                forged << line;
        }
        // The text holds FORGED once, so a split line still yields one piece with that word and
        // the count does not change. The count shows that the expected lines were written, and the
        // loop after it finds the split: the piece after a surviving break would start with
        // 22:22:22:222.
        QVERIFY2(forged.size() == lines, forged.join('\n').constData());
        for (const QByteArray &line : qAsConst(forged))
            QVERIFY2(!line.startsWith("22:22:22:222"), line.constData());
    }

    // The web API's road: no handler of another kind answers there.
    void statelessRequest_data()
    {
        // Each row must hold a Request, because the test casts the message to that type without
        // checking it.
        QTest::addColumn<Message>("request");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("connection type") << Message(new SetUserSessionSettingsRequest(1, UserSessionSettings()))
                                         << QStringLiteral("Unhandled case: 9");
        QTest::newRow("asynchronous type")
            << Message(new TextMessagesRequest(1, QVector<qint64>())) << QStringLiteral("Unhandled case: 120");
    }
    void statelessRequest()
    {
        QFETCH(Message, request);
        QFETCH(QString, errorText);
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        // The processor is called directly, with no client connected. A request that nobody
        // answers is reported by a null response together with an error text.
        const RequestResult result =
            fixture.processor()->handleStatelessRequest(static_cast<const Request &>(*request), 1);
        QVERIFY(result.response.isNull());
        QCOMPARE(result.errorText, errorText);
    }

    // The connection handler runs after the synchronous road found nothing.
    void connectionTypeNeverUnhandled()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        LoopbackProtocolClient *client = fixture.logIn(1);
        QVERIFY(client);
        // The same request type is left unhandled on the stateless road above, but over a
        // connection it gets its response. Comparing the whole list also rules out an extra
        // "Unhandled case" reply beside it.
        const QStringList replies =
            ProcessorFixture::exchangeTexts(client, SetUserSessionSettingsRequest(4, UserSessionSettings()));
        QCOMPARE(replies, QStringList {SetUserSessionSettingsResponse(4, ResponseError()).toString()});
    }
};

namespace {

// Counts its deletions, so a test sees the response go.
class TrackedResponse : public PingResponse {
public:
    // The values are fixed so that tests can compare the reply with PingResponse(77, 1, 2). The
    // counter belongs to the test and has to outlive the response.
    TrackedResponse(std::atomic<int> *deletions)
        : PingResponse(77, 1, 2)
        , m_deletions(deletions)
    {
    }
    ~TrackedResponse() override { ++*m_deletions; }

private:
    // Atomic because the response may be deleted on a socket worker's thread while the test reads
    // the count.
    std::atomic<int> *m_deletions;
};

// Finalizes when told to, or at once on start.
class TestAsyncHandler : public AsyncRequestHandler {
public:
    TestAsyncHandler(bool finishesAtStart, std::atomic<int> *deletions)
        : AsyncRequestHandler(1, nullptr)
        , m_finishesAtStart(finishesAtStart)
        , m_deletions(deletions)
    {
    }
    // With the flag set, the response is finalized before start() returns, so whoever wants it
    // must already be listening when start() is called.
    void start() override
    {
        if (m_finishesAtStart)
            finish();
    }
    // Creates a new response and passes its ownership to finalize().
    void finish() { finalize(std::make_unique<TrackedResponse>(m_deletions)); }

private:
    bool m_finishesAtStart;
    std::atomic<int> *m_deletions;
};

} // namespace

// Follows one response from the handler to its deletion in three cases: sent to one client, left
// with nobody to receive it, and sent to two clients.
class AsyncRequestHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void responseGoesOutOnce()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        std::atomic<int> deletions {0};
        // Discards what the client has received so far, so that the one reply counted below is the
        // handler's response.
        client->takeMessages();
        // The QPointer becomes null when the handler is deleted. That lets the test wait for a
        // deletion it does not carry out itself.
        QPointer<TestAsyncHandler> handler = new TestAsyncHandler(true, &deletions);
        NetworkMessageProcessorImpl::startAsyncRequestHandler(handler, connection);
        const QList<Message> replies = ProcessorFixture::untilMarker(client);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first()->toString(), PingResponse(77, 1, 2).toString());
        // The socket worker deleted it after the write.
        QVERIFY(ProcessorFixture::waitUntilDeleted(handler));
        // The deletion can come later than the reply, hence the wait. It also keeps the local
        // counter alive until the response has finished using it.
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return deletions == 1; },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
    }

    void connectionGoneBeforeFinalize()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(1));
        Connection *connection = nullptr;
        LoopbackProtocolClient *client = fixture.connectClient(&connection);
        QVERIFY(client);
        std::atomic<int> deletions {0};
        QPointer<TestAsyncHandler> handler = new TestAsyncHandler(false, &deletions);
        NetworkMessageProcessorImpl::startAsyncRequestHandler(handler, connection);
        // The disconnect has to fall between start and finish, so that the response is produced
        // when its receiver is already gone.
        QVERIFY(fixture.sessions().disconnect(client));
        handler->finish();
        // The handler keeps its response until it goes itself.
        QCOMPARE(deletions.load(), 0);
        // The count was still 0 right after finish(), so the handler does not go within that call.
        // Once it is gone the count must be exactly 1: the response was neither leaked nor freed
        // twice.
        QVERIFY(ProcessorFixture::waitUntilDeleted(handler));
        QCOMPARE(deletions.load(), 1);
    }

    // Two receivers of one handler: both connections get the response, each
    // its own copy, and the handler frees its own once.
    void twoReceivers()
    {
        ProcessorFixture fixture;
        QVERIFY(fixture.open(2));
        Connection *first = nullptr;
        Connection *second = nullptr;
        LoopbackProtocolClient *firstClient = fixture.connectClient(&first);
        LoopbackProtocolClient *secondClient = fixture.connectClient(&second);
        QVERIFY(firstClient);
        QVERIFY(secondClient);
        firstClient->takeMessages();
        secondClient->takeMessages();
        std::atomic<int> deletions {0};
        QPointer<TestAsyncHandler> handler = new TestAsyncHandler(false, &deletions);
        QStringList seen;
        // Connected before the handler starts, so no signal can be missed. With second as the
        // context object, Qt drops the link if that connection is destroyed. The response is
        // passed on by reference, which leaves its ownership with the handler.
        QObject::connect(handler, &AsyncRequestHandler::finished, second, [&seen, second](AsyncRequestHandler *done) {
            seen << done->response()->toString();
            second->sendToClient(*done->response());
        });
        NetworkMessageProcessorImpl::startAsyncRequestHandler(handler, first);
        handler->finish();
        // Checked straight after finish(), so the signal must have been delivered within that
        // call, and a single entry means it was emitted once.
        QCOMPARE(seen, QStringList {PingResponse(77, 1, 2).toString()});
        for (LoopbackProtocolClient *client : {firstClient, secondClient}) {
            const QList<Message> replies = ProcessorFixture::untilMarker(client);
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies.first()->toString(), PingResponse(77, 1, 2).toString());
        }
        QVERIFY(ProcessorFixture::waitUntilDeleted(handler));
        // Both clients have been served by now, yet the tracked response counts one deletion, and
        // that no later than the handler's own.
        QCOMPARE(deletions.load(), 1);
    }
};

namespace {

// The names must match the kind column of TOLVAR_NETWORK_MESSAGE_TYPES, because the macro below
// puts that column after TypeKind::.
enum class TypeKind { Received, SentOnly, NameOnly };

// Of the registry's rows, the ones a client sends over its connection: its
// requests, commands and broadcasts, and the remote input it relays. Audio
// frames go over UDP, to the datagram processor.
bool isSentByClients(NetworkMessageType type)
{
    // Built once, on the first call, by expanding the registry with a macro that turns each row
    // into a number and kind pair. The name and error response columns are ignored.
    static const QHash<int, TypeKind> kinds {
#define TOLVAR_TYPE_KIND(number, name, kind, errorResponse) {number, TypeKind::kind},
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_TYPE_KIND)
#undef TOLVAR_TYPE_KIND
    };
    const QString name = type.name();
    // QHash::value() gives a default value for a missing number, and for this enum that is
    // Received, its first enumerator. Reordering the enumerators would change how such a number is
    // treated.
    if (kinds.value(type.value()) != TypeKind::Received || type == NetworkMessageType::TransmitAudioFrameCommand)
        return false;
    // The decision rests on the name's ending: PingRequest passes, PingResponse and
    // ServerErrorEvent do not. RemoteUserInputEvent has to be listed by itself because its ending
    // would exclude it.
    return name.endsWith(QLatin1String("Request")) || name.endsWith(QLatin1String("Command"))
           || name.endsWith(QLatin1String("Broadcast")) || type == NetworkMessageType::RemoteUserInputEvent;
}

} // namespace

// Keeps the request table in step with the registry. A new client-sent type without a table row
// fails here, and so does a row for a type that only the server sends.
class RequestTableTest : public QObject {
    Q_OBJECT

private slots:
    // Each client-sent type has its one row; the server's own messages none.
    void rowsPerType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rows");
        // Every known type becomes a test row of its own, labelled with its number and name, so a
        // failure points to the type concerned.
        for (const NetworkMessageType type : NetworkMessageType::allValues())
            QTest::addRow("%d %s", int(type.value()), qPrintable(type.name()))
                << int(type.value()) << (isSentByClients(type) ? 1 : 0);
    }
    void rowsPerType()
    {
        QFETCH(int, type);
        QFETCH(int, rows);
        // Counts by walking the whole table, adding 1 for each match, so a duplicate row shows up
        // as 2. A lookup alone would return one row and hide it.
        int found = 0;
        for (const RequestRow &row : requestRows())
            found += row.type.value() == type;
        QCOMPARE(found, rows);
        // The lookup must agree with the count: null when the type has no row, otherwise a row for
        // that very type and not a neighbour's.
        const RequestRow *row = findRequestRow(NetworkMessageType::fromInt16Value(qint16(type)));
        QCOMPARE(row != nullptr, rows == 1);
        if (row != nullptr)
            QCOMPARE(int(row->type.value()), type);
    }
};

// A new test class needs a line here as well. The moc include stays below the classes, because the
// code it brings in needs their full definitions.
TOLVAR_TEST_CLASS(NetworkMessageProcessorStatsTest)
TOLVAR_TEST_CLASS(DispatchTest)
TOLVAR_TEST_CLASS(AsyncRequestHandlerTest)
TOLVAR_TEST_CLASS(RequestTableTest)

#include "tst_network_message_processor.moc"
