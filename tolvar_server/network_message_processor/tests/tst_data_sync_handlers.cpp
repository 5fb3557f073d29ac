/*
 * Sends data synchronisation requests for pages, checksums, modification times, messages and the
 * chart of users and rooms against a small fixed world, and compares the answers with constants or
 * with values taken from the engine. Requests take two roads: over the loopback client's
 * connection, or through answerOf straight to an asynchronous handler without a connection. Some
 * handlers work on the global thread pool, so their replies are awaited by type, and PoolBlocker
 * holds that pool when a test must decide when a task runs. Each test function opens its own
 * World, and open has to succeed before client or connection is used.
 */
#include "client_server_protocol/attachment_id_to_last_modified_request.h"
#include "client_server_protocol/attachment_id_to_last_modified_response.h"
#include "client_server_protocol/attachment_pages_request.h"
#include "client_server_protocol/attachment_pages_response.h"
#include "client_server_protocol/attachment_summary_checksums_request.h"
#include "client_server_protocol/attachment_summary_checksums_response.h"
#include "client_server_protocol/latest_text_messages_in_room_request.h"
#include "client_server_protocol/latest_text_messages_in_room_response.h"
#include "client_server_protocol/text_message_id_to_last_modified_request.h"
#include "client_server_protocol/text_message_id_to_last_modified_response.h"
#include "client_server_protocol/text_message_pages_request.h"
#include "client_server_protocol/text_message_pages_response.h"
#include "client_server_protocol/text_message_summary_checksums_request.h"
#include "client_server_protocol/text_message_summary_checksums_response.h"
#include "client_server_protocol/text_messages_request.h"
#include "client_server_protocol/text_messages_response.h"
#include "client_server_protocol/users_to_rooms_chart_request.h"
#include "client_server_protocol/users_to_rooms_chart_response.h"
#include "engine/attachment_engine.h"
#include "engine/text_message_engine.h"
#include "engine/users_to_rooms_chart_builder.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/impl/network_message_processor_impl.h"
#include "processor_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection.h"

#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <memory>

using namespace client_server_protocol;
using namespace processor_test;

namespace {

// SHA-1 of no input: the summary of a room without entries.
const char EmptySha1[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
// The chart of user 1 in the world below (users 1 and 3, rooms 1 and 2,
// three memberships), computed outside from the bytes of its fields.
const char ChartSha1[] = "956dd849e5c1dc0019ea79bbcabc75f64be5a11b";

// Users 1 to 3 (2 an administrator). Room 1 of users 1 and 3 holds messages
// 1 to 3 of user 1 (last modified 101, 201, 301), message 1 with attachments
// 1 and 2 (last modified 21, 22), message 3 with attachment 3 (23); room 2 of
// user 1 is empty; room 3 of user 3 alone holds message 4.
struct World {
    ProcessorFixture fixture;
    // Both pointers stay null until open has logged user 1 in.
    LoopbackProtocolClient *client = nullptr;
    Connection *connection = nullptr;

    // Fills the world first and logs in last, so the client finds rooms, messages and attachments
    // complete. False means that the fixture did not open or the login gave no client; callers
    // stop there with QVERIFY, since client is dereferenced without a further check.
    bool open()
    {
        if (!fixture.open(3))
            return false;
        fixture.sessions().addRoom(1, {1, 3});
        fixture.sessions().addRoom(2, {1});
        fixture.sessions().addRoom(3, {3});
        for (qint64 id = 1; id <= 3; ++id)
            addTextMessage(storage_test::makeTextMessage(id, 1));
        // The one message that user 1 must never get: its room 3 has user 3 as sole member. The
        // tests ask for ranges and lists that include id 4 to show that it is left out.
        addTextMessage(storage_test::makeTextMessage(4, 3, 3));
        for (const Attachment &attachment :
             {storage_test::makeAttachment(1, 1, 1), storage_test::makeAttachment(2, 1, 1),
              storage_test::makeAttachment(3, 3, 1)})
            fixture.engine()->attachmentEngine()->createAttachment(attachment);
        client = fixture.logIn(1, nullptr, &connection);
        return client != nullptr;
    }
    void addTextMessage(const TextMessage &textMessage)
    {
        fixture.engine()->textMessageEngine()->createTextMessage(textMessage);
    }
};

// Takes the checksum as hex so that the expected value reads like the output of a common SHA-1
// tool; the page itself holds the raw bytes.
EntityPage page(qint64 first, qint64 last, const char *hex)
{
    return EntityPage(first, last, QByteArray::fromHex(hex));
}

EntityPageList pageList(std::initializer_list<EntityPage> pages)
{
    return EntityPageList(QList<EntityPage>(pages));
}

// Sends the request and waits for count replies of the response's type; then
// the marker shows what else came. Every reply is given.
QList<Message> awaitReplies(LoopbackProtocolClient *client, const NetworkMessage &request, NetworkMessageType type,
                            int count)
{
    // Drops what came before, such as messages left from the login, so that the count below sees
    // only replies to this request.
    client->takeMessages();
    client->send(request);
    // The result of the wait is not checked: after a timeout the list is merely too short, and the
    // caller's comparison fails showing what did come. A reply made on a pool task may come later
    // than a marker sent at once, hence this wait before the marker.
    LoopbackProtocolClient::waitUntil(
        [client, type, count] {
            // At least count, not exactly count: a surplus reply must not keep the wait going
            // until the timeout. It stays in the returned list, where the caller's comparison
            // finds it.
            const auto &messages = client->messages();
            return std::count_if(messages.cbegin(), messages.cend(),
                                 [type](const Message &message) { return message->type() == type; })
                   >= count;
        },
        LoopbackProtocolClient::DefaultTimeoutMs);
    // Taken in a statement of its own, because C++ leaves open which operand of + is evaluated
    // first, and untilMarker works on the same client.
    const QList<Message> before = client->takeMessages();
    return before + ProcessorFixture::untilMarker(client);
}

// Comparing texts makes a failed QCOMPARE readable, but proves only what toString prints. Where
// that is too little, as with the chart, the test compares a checksum as well.
QStringList texts(const QList<Message> &messages)
{
    QStringList result;
    for (const Message &message : messages)
        result << message->toString();
    return result;
}

// "3,2,1": the ids in list order.
QString idsText(const QVector<qint64> &ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// Keeps the order of the list instead of sorting, so a comparison of the result checks the order
// of the messages too. An empty list gives an empty string.
QString textMessageIds(const TextMessageList &textMessages)
{
    QVector<qint64> ids;
    for (const TextMessage &textMessage : textMessages)
        ids << textMessage.textMessageId();
    return idsText(ids);
}

QString attachmentIds(const AttachmentList &attachments)
{
    QVector<qint64> ids;
    for (const Attachment &attachment : attachments)
        ids << attachment.attachmentId();
    return idsText(ids);
}

// The answer of the request's asynchronous handler made as the web API
// makes it, without a connection; null when none came.
std::unique_ptr<Response> answerOf(World &world, const Request &request)
{
    std::unique_ptr<Response> answer;
    // The 1 is the user the request is made for: a chart request carries no user itself, and its
    // answer is compared with the chart of user 1.
    AsyncRequestHandler *handler = world.fixture.processor()->createAsyncRequestHandler(request, 1);
    if (handler == nullptr)
        return answer;
    // Taken before start, as the handler can be deleted once it has run and the plain pointer
    // would then dangle; the QPointer turns null instead.
    QPointer<AsyncRequestHandler> watched(handler);
    QObject context;
    // Connected before start, because a handler may finish within start itself, as the chart
    // handler does for an empty checksum. The clone outlives the handler. The context object cuts
    // the connection when it is destroyed, so a late signal cannot write to a local that no longer
    // exists.
    QObject::connect(handler, &AsyncRequestHandler::finished, &context, [&answer](AsyncRequestHandler *finished) {
        answer.reset(static_cast<Response *>(finished->response()->clone()));
    });
    handler->start();
    ProcessorFixture::waitUntilDeleted(watched);
    return answer;
}

// The waits on the pool end with the test function, whatever it did.
class PoolBlocker {
public:
    // Limits the global pool to one thread and occupies it with a task that waits for m_release.
    // The constructor returns only after that task has signalled m_started, so a task started
    // afterwards stays queued until release is called.
    PoolBlocker()
        : m_maxThreadCount(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] {
            m_started.release();
            m_release.acquire();
        });
        m_started.acquire();
    }
    // The order matters. Without the release, waitForDone would wait forever for the blocking
    // task, and without waitForDone that task could still use the semaphores after they are
    // destroyed. The old thread count comes back last, so later tests get the pool as it was.
    ~PoolBlocker()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_maxThreadCount);
    }
    // May be called more than once: the flag lets only the first call give the permit, so the
    // destructor can follow an explicit release. The flag is a plain bool, as the waiting task
    // does not touch it.
    void release()
    {
        if (!m_released)
            m_release.release();
        m_released = true;
    }

private:
    int m_maxThreadCount;
    QSemaphore m_started;
    QSemaphore m_release;
    bool m_released = false;
};

} // namespace

// QTest columns of these types, filled by addColumn and read by QFETCH, need them known as meta
// types. The macro has to stand outside any namespace, hence after the anonymous one is closed.
Q_DECLARE_METATYPE(EntityIdRange)
Q_DECLARE_METATYPE(EntityPageList)

class DataSyncHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void textMessagePages_data()
    {
        QTest::addColumn<int>("perPage");
        QTest::addColumn<EntityPageList>("pages");
        // One message per page. A page size of 0 or -1 is expected to act like 1, neither failing
        // nor giving one endless page.
        const EntityPageList single = pageList({page(1, 1, "b92bf0cfab3b5de2e5d5e51c605fe4f9e4cdda0c"),
                                                page(2, 2, "35e99cc41fbf8c757479326cd100aad0c47c9cff"),
                                                page(3, 3, "36956ba01cedb637c38bd256cda33c3dfc1eeea0")});
        const EntityPageList whole = pageList({page(1, 3, "0fafd3490bb434c8918878ee898600bd41265c1c")});
        QTest::newRow("0") << 0 << single;
        QTest::newRow("1") << 1 << single;
        QTest::newRow("-1") << -1 << single;
        // Three messages at two per page: ids 1 and 2 fill the first page, and id 3 makes a
        // shorter last one with the same checksum as when it stands alone above.
        QTest::newRow("2") << 2
                           << pageList({page(1, 2, "937775b928060b554afa956c0d343883b5a6fa61"),
                                        page(3, 3, "36956ba01cedb637c38bd256cda33c3dfc1eeea0")});
        QTest::newRow("3") << 3 << whole;
        QTest::newRow("above the room") << 50 << whole;
    }
    void textMessagePages()
    {
        QFETCH(int, perPage);
        QFETCH(EntityPageList, pages);
        World world;
        QVERIFY(world.open());
        const QList<Message> replies = awaitReplies(world.client, TextMessagePagesRequest(5, 1, perPage),
                                                    NetworkMessageType::TextMessagePagesResponse, 1);
        QCOMPARE(texts(replies), QStringList {TextMessagePagesResponse(5, 1, pages).toString()});
        // An empty room has no pages.
        QCOMPARE(texts(awaitReplies(world.client, TextMessagePagesRequest(6, 2, perPage),
                                    NetworkMessageType::TextMessagePagesResponse, 1)),
                 QStringList {TextMessagePagesResponse(6, 2, EntityPageList()).toString()});
    }

    // Checksums of the requester's rooms only; an empty room has the SHA-1
    // of nothing.
    void summaryChecksums()
    {
        World world;
        QVERIFY(world.open());
        // Room 3 is absent although it holds message 4, as user 1 is no member. Room 2 is present
        // although it is empty, so a client can tell an empty room from one it may not see.
        const RoomIdToChecksumMap textMessages {{1, QByteArray::fromHex("9abbc5db5e648663da54f5b5d85d6b6dbda88dc8")},
                                                {2, QByteArray::fromHex(EmptySha1)}};
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client, TextMessageSummaryChecksumsRequest(7, 2)),
                 QStringList {TextMessageSummaryChecksumsResponse(7, textMessages).toString()});
        const RoomIdToChecksumMap attachments {{1, QByteArray::fromHex("86ac533f41c549f0ef167e3bc2485f6bbbd24a85")},
                                               {2, QByteArray::fromHex(EmptySha1)}};
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client, AttachmentSummaryChecksumsRequest(8, 1)),
                 QStringList {AttachmentSummaryChecksumsResponse(8, attachments).toString()});
        // Attachments are paged by their own ids, not by their messages: two per page gives 1 to 2
        // and 3 to 3.
        const EntityPageList attachmentPages = pageList({page(1, 2, "4cdc08b774cefbf00fe5fcc2902db815b13e6fa4"),
                                                         page(3, 3, "ade7fc9e2450942689cca1a8e7d905349f33508c")});
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client, AttachmentPagesRequest(9, 1, 2)),
                 QStringList {AttachmentPagesResponse(9, 1, attachmentPages).toString()});
    }

    void idToLastModified_data()
    {
        QTest::addColumn<EntityIdRange>("range");
        // The wire carries a range as its two ids.
        QTest::addColumn<EntityIdRange>("echoed");
        QTest::addColumn<QVector<qint64>>("textMessageIds");
        QTest::addColumn<QVector<qint64>>("attachmentIds");
        QTest::newRow("null") << EntityIdRange() << EntityIdRange(0, 0) << QVector<qint64>() << QVector<qint64>();
        QTest::newRow("inner") << EntityIdRange(2, 3) << EntityIdRange(2, 3) << QVector<qint64> {2, 3}
                               << QVector<qint64> {2, 3};
        // The range reaches past the newest id and comes back unclipped. It also spans message 4,
        // which is missing from the expected ids because it belongs to room 3, not to the
        // requested room 1.
        QTest::newRow("all") << EntityIdRange(1, 9) << EntityIdRange(1, 9) << QVector<qint64> {1, 2, 3}
                             << QVector<qint64> {1, 2, 3};
        QTest::newRow("beyond") << EntityIdRange(5, 9) << EntityIdRange(5, 9) << QVector<qint64>() << QVector<qint64>();
    }
    void idToLastModified()
    {
        QFETCH(EntityIdRange, range);
        QFETCH(EntityIdRange, echoed);
        QFETCH(QVector<qint64>, textMessageIds);
        QFETCH(QVector<qint64>, attachmentIds);
        World world;
        QVERIFY(world.open());
        EntityIdToLastModifiedMap textMessageMap;
        // Rebuilds the world's times by formula: for the range 2 to 3 the messages give 2 to 201
        // and 3 to 301, and the attachments below give 2 to 22 and 3 to 23.
        for (qint64 id : textMessageIds)
            textMessageMap.insert(id, 100 * id + 1);
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client, TextMessageIdToLastModifiedRequest(3, 1, range)),
                 QStringList {TextMessageIdToLastModifiedResponse(3, 1, echoed, textMessageMap).toString()});
        EntityIdToLastModifiedMap attachmentMap;
        for (qint64 id : attachmentIds)
            attachmentMap.insert(id, 20 + id);
        QCOMPARE(ProcessorFixture::exchangeTexts(world.client, AttachmentIdToLastModifiedRequest(4, 1, range)),
                 QStringList {AttachmentIdToLastModifiedResponse(4, 1, echoed, attachmentMap).toString()});
    }

    void chart_data()
    {
        QTest::addColumn<QByteArray>("slaveChecksum");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("equal") << QByteArray::fromHex(ChartSha1) << true;
        QTest::newRow("other") << QByteArray::fromHex(EmptySha1) << false;
        // The first 19 of the 20 bytes. A comparison over the shorter length would take this for
        // equal and withhold the chart, so the row demands that the whole checksum is compared.
        QTest::newRow("prefix") << QByteArray::fromHex(ChartSha1).left(19) << false;
    }
    void chart()
    {
        QFETCH(QByteArray, slaveChecksum);
        QFETCH(bool, unchanged);
        World world;
        QVERIFY(world.open());
        const UsersToRoomsChart chart = UsersToRoomsChartBuilder(1, world.fixture.engine()).build();
        // Ties the constant to the world. When users, rooms or memberships in World change,
        // ChartSha1 has to be computed anew, or the rows "equal" and "prefix" no longer test what
        // they are named for.
        QCOMPARE(chart.checksum().toHex(), QByteArray(ChartSha1));
        // The handler's own answer: the null chart means "unchanged".
        const std::unique_ptr<Response> direct = answerOf(world, UsersToRoomsChartRequest(4, slaveChecksum));
        QVERIFY(direct);
        QCOMPARE(direct->toString(), UsersToRoomsChartResponse(4, unchanged ? UsersToRoomsChart() : chart).toString());
        // Over the wire the null chart is an empty one of target 0; the text
        // shows sizes only, the checksum shows that the whole chart came.
        const QList<Message> replies = awaitReplies(world.client, UsersToRoomsChartRequest(5, slaveChecksum),
                                                    NetworkMessageType::UsersToRoomsChartResponse, 1);
        // Has to come before first(), which must not be called on an empty list; a failed QCOMPARE
        // leaves the test function.
        QCOMPARE(replies.size(), 1);
        const auto &response = static_cast<const UsersToRoomsChartResponse &>(*replies.first());
        QCOMPARE(response.requestId(), 5);
        QCOMPARE(response.chart().checksum(),
                 unchanged ? UsersToRoomsChart(0, {}, {}, UserToRoomRelationMap()).checksum() : chart.checksum());
        // Without a checksum to compare there is no pool work: answered at once.
        AsyncRequestHandler *handler =
            world.fixture.processor()->createAsyncRequestHandler(UsersToRoomsChartRequest(6, slaveChecksum), 1);
        QVERIFY(handler);
        const QPointer<AsyncRequestHandler> watched(handler);
        std::unique_ptr<Response> answer;
        QObject context;
        QObject::connect(handler, &AsyncRequestHandler::finished, &context, [&answer](AsyncRequestHandler *finished) {
            answer.reset(static_cast<Response *>(finished->response()->clone()));
        });
        handler->start();
        // No event loop has run since start, so an answer found here was delivered within start
        // itself. That is expected for the empty checksum only; the other rows get theirs during
        // the wait below.
        QCOMPARE(bool(answer), slaveChecksum.isEmpty());
        ProcessorFixture::waitUntilDeleted(watched);
        QVERIFY(answer);
    }

    // Unknown ids and messages of a foreign room are left out.
    void textMessages()
    {
        World world;
        QVERIFY(world.open());
        // Of the four ids, 4 lies in room 3 and 99 does not exist. The remaining 3 and 1 come back
        // as 1, 3: ascending, not in the order asked for.
        const QList<Message> replies = ProcessorFixture::exchange(world.client, TextMessagesRequest(2, {3, 4, 99, 1}));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first()->type(), NetworkMessageType(NetworkMessageType::TextMessagesResponse));
        const auto &response = static_cast<const TextMessagesResponse &>(*replies.first());
        QCOMPARE(response.requestId(), 2);
        QCOMPARE(textMessageIds(response.textMessages()), QStringLiteral("1,3"));
        // Compares the whole text of message 3 with the stored one, so a reply with the right ids
        // but other contents fails.
        QCOMPARE(response.textMessages().last().toString(),
                 world.fixture.engine()->textMessageEngine()->findTextMessageByTextMessageId(3).toString());
    }

    void latestTextMessages_data()
    {
        QTest::addColumn<qint64>("greaterThan");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QVector<qint64>>("textMessageIds");
        QTest::addColumn<QVector<qint64>>("attachmentIds");
        // Ascending ids; a limit keeps the newest.
        QTest::newRow("all") << qint64(0) << 10 << QVector<qint64> {1, 2, 3} << QVector<qint64> {1, 2, 3};
        // The two newest of 1 to 3 are 2 and 3. Attachments follow the messages that were kept: 1
        // and 2 belong to message 1 and go with it, so only attachment 3 is left.
        QTest::newRow("limit 2") << qint64(0) << 2 << QVector<qint64> {2, 3} << QVector<qint64> {3};
        QTest::newRow("above 1") << qint64(1) << 10 << QVector<qint64> {2, 3} << QVector<qint64> {3};
        // Zero means no messages at all, unlike a negative limit, which stands for no limit.
        QTest::newRow("limit 0") << qint64(0) << 0 << QVector<qint64>() << QVector<qint64>();
        // The bound is exclusive: with 3 as the newest id, nothing is greater.
        QTest::newRow("above the newest") << qint64(3) << 10 << QVector<qint64>() << QVector<qint64>();
    }
    void latestTextMessages()
    {
        QFETCH(qint64, greaterThan);
        QFETCH(int, limit);
        QFETCH(QVector<qint64>, textMessageIds);
        QFETCH(QVector<qint64>, attachmentIds);
        World world;
        QVERIFY(world.open());
        const QList<Message> replies =
            ProcessorFixture::exchange(world.client, LatestTextMessagesInRoomRequest(6, 1, greaterThan, limit));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first()->type(), NetworkMessageType(NetworkMessageType::LatestTextMessagesInRoomResponse));
        const auto &response = static_cast<const LatestTextMessagesInRoomResponse &>(*replies.first());
        QCOMPARE(response.requestId(), 6);
        QCOMPARE(response.roomId(), qint64(1));
        // The leading :: reaches the helper function, as the vector from QFETCH has the same name
        // and hides it. The line below needs it for the same reason.
        QCOMPARE(::textMessageIds(response.textMessages()), idsText(textMessageIds));
        QCOMPARE(::attachmentIds(response.attachments()), idsText(attachmentIds));
    }

    // From a connection, no limit or one above 1,000 gives the 1,000 newest;
    // the web API's road keeps the limit it asked for.
    void latestTextMessagesCapped_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("logged");
        QTest::newRow("-1") << -1 << true;
        QTest::newRow("1000") << 1000 << false;
        QTest::newRow("1001") << 1001 << true;
    }
    void latestTextMessagesCapped()
    {
        QFETCH(int, limit);
        QFETCH(bool, logged);
        World world;
        QVERIFY(world.open());
        // A room of its own, so that exactly the 1200 messages made here count. Their ids start at
        // 100 to stay clear of the world's messages 1 to 4.
        world.fixture.sessions().addRoom(4, {1});
        constexpr qint64 FirstId = 100;
        constexpr qint64 Count = 1200;
        for (qint64 id = FirstId; id < FirstId + Count; ++id)
            world.addTextMessage(storage_test::makeTextMessage(id, 4));
        QVector<qint64> newest;
        // The ids run from 100 to 1299, so the 1000 newest start at 100 + 1200 - 1000 = 300.
        for (qint64 id = FirstId + Count - 1000; id < FirstId + Count; ++id)
            newest << id;

        // Starts after the messages are stored, so the capture covers only the requests. The log
        // line is checked before the direct request below is made.
        test_support::LogCapture log;
        const QList<Message> replies =
            ProcessorFixture::exchange(world.client, LatestTextMessagesInRoomRequest(6, 4, 0, limit));
        QCOMPARE(replies.size(), 1);
        const auto &response = static_cast<const LatestTextMessagesInRoomResponse &>(*replies.first());
        QCOMPARE(::textMessageIds(response.textMessages()), idsText(newest));
        const QString line = QStringLiteral("LatestTextMessagesInRoomRequest limit %1 capped to 1000").arg(limit);
        QCOMPARE(log.messages(QtDebugMsg).contains(line), logged);

        const std::unique_ptr<Response> direct = answerOf(world, LatestTextMessagesInRoomRequest(7, 4, 0, limit));
        QVERIFY(direct);
        // Without a connection nothing is capped: -1 gives all 1200, 1001 gives 1001 and 1000
        // gives 1000.
        QCOMPARE(static_cast<const LatestTextMessagesInRoomResponse &>(*direct).textMessages().size(),
                 limit < 0 ? int(Count) : limit);
    }

    // Eight page requests at once: each on its own task, each answered once.
    void concurrentPageRequests()
    {
        World world;
        QVERIFY(world.open());
        world.client->takeMessages();
        // The request id serves as page size too, so answers differ in content as well: size 1
        // gives three pages, 2 gives two, and from 3 on there is one. An answer computed for
        // another request would show.
        for (qint32 requestId = 1; requestId <= 8; ++requestId)
            world.client->send(TextMessagePagesRequest(requestId, 1, requestId));
        QVERIFY(LoopbackProtocolClient::waitUntil([&world] { return world.client->messages().size() >= 8; },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
        const QList<Message> replies = world.client->takeMessages() + ProcessorFixture::untilMarker(world.client);
        QCOMPARE(replies.size(), 8);
        // Keyed by request id, a duplicate would overwrite its twin. Eight replies and eight keys
        // together prove that no request was answered twice and none was left out.
        QMap<qint32, QString> byRequestId;
        for (const Message &reply : replies)
            byRequestId.insert(static_cast<const Response &>(*reply).requestId(), reply->toString());
        QCOMPARE(byRequestId.size(), 8);
        const EntityIdToLastModifiedMap map =
            world.fixture.engine()->textMessageEngine()->textMessageIdToLastModifiedMap(1);
        for (qint32 requestId = 1; requestId <= 8; ++requestId)
            QCOMPARE(byRequestId.value(requestId),
                     TextMessagePagesResponse(requestId, 1, map.toEntityPages(requestId)).toString());
    }

    // The response of a connection that went meanwhile is freed, and the
    // handler goes after its task.
    void connectionClosedWhileTaskRuns_data()
    {
        QTest::addColumn<bool>("chart");
        QTest::newRow("pages") << false;
        QTest::newRow("chart") << true;
    }
    void connectionClosedWhileTaskRuns()
    {
        QFETCH(bool, chart);
        World world;
        QVERIFY(world.open());
        // Declared after world and therefore destroyed before it: should a check fail early, the
        // queued task still runs to its end while the engine exists.
        PoolBlocker blocker;
        // Both branches are cast to Request because the conditional operator needs a common type.
        // The temporary request lives until the end of this statement, so it is there for the
        // whole call.
        AsyncRequestHandler *handler = world.fixture.processor()->createAsyncRequestHandler(
            // A checksum to compare, so that the chart goes to the pool.
            chart ? static_cast<const Request &>(UsersToRoomsChartRequest(3, QByteArray::fromHex(EmptySha1)))
                  : static_cast<const Request &>(TextMessagePagesRequest(3, 1, 1)),
            1);
        QVERIFY(handler);
        QPointer<AsyncRequestHandler> watched(handler);
        // Started directly instead of by sending a request, so that the test keeps a pointer to
        // the handler and can watch when it is deleted.
        network_message_processor_impl::NetworkMessageProcessorImpl::startAsyncRequestHandler(handler,
                                                                                              world.connection);
        // Taken before the disconnect, since world.connection itself is not reset when the
        // connection is deleted.
        QPointer<Connection> connection(world.connection);
        QVERIFY(world.fixture.sessions().disconnect(world.client));
        QVERIFY(ProcessorFixture::waitUntilDeleted(connection));
        // The task is still queued behind the blocker, so the handler has to outlive the
        // connection; deleted along with it, the handler would be missing when its task finishes.
        QVERIFY(!watched.isNull());
        // Only now does the task run, with its connection certainly gone. The handler must still
        // be deleted although nobody is left to take the response.
        blocker.release();
        QVERIFY(ProcessorFixture::waitUntilDeleted(watched));
    }
};

// The class declares Q_OBJECT within a .cpp file, so the generated .moc has to be included here,
// after the full class definition.
TOLVAR_TEST_CLASS(DataSyncHandlersTest)
#include "tst_data_sync_handlers.moc"
