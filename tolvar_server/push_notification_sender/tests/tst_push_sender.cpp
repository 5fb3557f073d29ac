/*
 * Tests how push records are built from messages and calls, how the sender queues, orders, drops
 * and delivers them, and what it logs on the way. A shared base opens an engine for each test and
 * builds senders whose queue reads a clock held by the test. A typical test posts a message, turns
 * it into a push, sends it, moves the clock forward and waits for the sender's log line or for a
 * request at a local peer. The first suite judges mainly by queue size and log; the second runs
 * the sender against local HTTPS and APNs peers.
 */
#include "apns_test_peer.h"
#include "engine/text_message_engine.h"
#include "https_test_server.h"
#include "push_notification_sender/impl/push_notification_sender_impl.h"
#include "push_notification_sender_testing/recording_push_notification_sender.h"
#include "push_test_util.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"
#include "vudov_network/aes_crypt.h"

#include <QTest>
#include <QUrl>

#include <memory>

using namespace push_notification_sender_impl;

namespace {

// The delay is measured on the test's clock, while the tick interval is real time. A test
// therefore jumps over the 500 ms at once and then waits about one 50 ms tick for the queue to
// notice.
constexpr int ShortDelayMs = 500;
constexpr int ShortTickIntervalMs = 50;

// The text-message pushes that went to a push client, by their log texts.
QStringList sentTexts(const test_support::LogCapture &capture)
{
    // Cutting the prefix leaves the text that toStringForLog() gives for the same push, so tests
    // can compare the two directly. The order of the list is the order in which the pushes were
    // logged.
    QStringList texts;
    for (const test_support::CapturedLog &record : capture.matching(QStringLiteral("Sending: ")))
        texts << record.message.mid(QStringLiteral("Sending: ").size());
    return texts;
}

} // namespace

// Users 1 to 3 in room 1, over a real engine; the queue's clock is driven
// by the test.
class PushSenderSuite : public QObject {
    Q_OBJECT

protected:
    // Opened and closed around each test, so message ids, read stamps and the push setting do not
    // carry over from one test to the next.
    engine_test::EngineFixture m_fixture {engine_test::sqliteStorage};
    // Milliseconds on the queue's clock. It moves only when a test adds to it, so a queued push
    // cannot fall due by itself on a slow machine.
    qint64 m_now = 0;

    Engine *engine() const { return m_fixture.engine(); }
    bool openEngine()
    {
        // Each test starts from the same time, so a push sent right away falls due at 1000 + 500 =
        // 1500.
        m_now = 1000;
        if (!m_fixture.open())
            return false;
        storage_test::addUsersAndRooms(m_fixture.storage(), 3);
        for (qint64 userId = 1; userId <= 3; ++userId)
            m_fixture.storage()->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(userId, 1, UserToRoomRelationProperties()));
        // Switched on here because send() drops pushes while the setting is off; most tests need
        // it on before they queue anything.
        push_test::setPushEnabled(engine(), true);
        return true;
    }
    // Builds a sender with the short timings and the test's clock. The clock callback captures
    // this suite and reads m_now at each call, so the sender must not outlive the suite. It has no
    // QObject parent: the returned pointer is the sole owner, and as a local variable it destroys
    // the sender before cleanup() closes the engine.
    std::unique_ptr<PushNotificationSenderImpl> makeSender(const PushServiceSettings &settings = PushServiceSettings())
    {
        PushNotificationSenderTimings timings;
        timings.queueDelayMs = ShortDelayMs;
        timings.queueTickIntervalMs = ShortTickIntervalMs;
        timings.queueClock = [this]() { return m_now; };
        return std::make_unique<PushNotificationSenderImpl>(engine(), settings, nullptr, timings);
    }
    // Posts into room 1, which users 1 to 3 share, and returns the new message's id for message()
    // and pushFor().
    qint64 postMessage(qint64 authorId, TextMarkupType markup, const QString &text)
    {
        return engine()->textMessageEngine()->createTextMessage(authorId, 1, 0, TextMessageType::Regular, markup, text,
                                                                TextMessageProperties());
    }
    TextMessage message(qint64 id) { return engine()->textMessageEngine()->findTextMessageByTextMessageId(id); }
    // Builds the push through the production factory method from the message as it is stored at
    // that moment. Calling it again with the same arguments gives a record with the same log text
    // as long as the message and the unread count have not changed; the tests rely on this to form
    // their expected texts.
    TextMessagePushNotification pushFor(qint64 messageId, qint64 recipientId, ClientOsType os = ClientOsType::Android,
                                        const QString &token = QStringLiteral("token"))
    {
        return PushNotificationSender::createTextMessagePushNotification(os, engine(), token, message(messageId),
                                                                         recipientId, false, QByteArray());
    }
};

// Covers the records, the queue and the choice of factory. Results are read from the queue size
// and the captured log, so no delivery has to succeed here.
class PushNotificationSenderTest : public PushSenderSuite {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and also before each data row, so every row of
    // bodyByMarkup() posts into a new engine.
    void init() { QVERIFY(openEngine()); }
    void cleanup() { m_fixture.close(); }

    void bodyByMarkup_data()
    {
        // The markup travels as a number and is turned into the enum by TextMarkupType::fromInt()
        // in the test, so the numbers in the rows must match that mapping.
        QTest::addColumn<int>("markup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        const QString long300 = QString(300, QLatin1Char('x'));
        const QString long256 = QString(256, QLatin1Char('y'));
        QTest::newRow("plain") << 1 << "a <b> &amp;"
                               << "a <b> &amp;";
        QTest::newRow("code") << 4 << "if (a < b) {}"
                              << "if (a < b) {}";
        // Tags vanish without leaving a space or line break, so the two paragraphs join as "bc",
        // while the entity is decoded to a plain ampersand.
        QTest::newRow("html") << 2 << "<p>a &amp; b</p><p>c</p>"
                              << "a & bc";
        // Stripping the tags would leave an empty body, so the raw text is used instead and the
        // notification still shows something.
        QTest::newRow("html of tags only gets the raw text") << 2 << "<p></p>"
                                                             << "<p></p>";
        QTest::newRow("latex gets the raw text") << 5 << "\\frac{a}{b}"
                                                 << "\\frac{a}{b}";
        // Only the markdown marks go: a bare "<" or "&" in the source must come through as typed,
        // neither escaped nor taken for HTML.
        QTest::newRow("markdown as plain text") << 3 << "**a** < b & c"
                                                << "a < b & c";
        QTest::newRow("markdown link") << 3 << "see [site](http://x.org)"
                                       << "see site";
        QTest::newRow("300 characters cut to 256") << 1 << long300 << long300.left(256);
        QTest::newRow("256 characters stay") << 1 << long256 << long256;
        // The emoji takes two UTF-16 units, so the text has 255 + 2 = 257. A plain cut at 256
        // would keep the first half of the pair; the body must end before it, at 255.
        QTest::newRow("no half surrogate pair at the cut")
            << 1 << QString(255, QLatin1Char('z')) + QString::fromUcs4(U"\U0001F600") << QString(255, QLatin1Char('z'));
    }
    void bodyByMarkup()
    {
        QFETCH(int, markup);
        QFETCH(QString, text);
        QFETCH(QString, body);
        // User 2 writes and user 1 receives, so the body is built for someone other than the
        // author.
        const qint64 id = postMessage(2, TextMarkupType::fromInt(markup), text);
        QCOMPARE(pushFor(id, 1).m_content, body);
    }

    // Title, unread count and server id; the author unknown gives "Unknown User".
    void textMessageRecord()
    {
        // The push is built for the first message, but after both are posted: user 1 then has two
        // unread messages, which is the 2 in the expected record.
        const qint64 first = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("one"));
        postMessage(3, TextMarkupType::TextPlain, QStringLiteral("two"));
        const QByteArray serverId = engine()->serverPropertyEngine()->tolvarServerId();
        QCOMPARE(serverId.size(), 16);
        const QByteArray key(32, 'k');
        const TextMessagePushNotification push = PushNotificationSender::createTextMessagePushNotification(
            ClientOsType::iOS, engine(), QStringLiteral("dev"), message(first), 1, true, key);
        const QString author = engine()->userEngine()->findUserByUserId(2).displayName();
        QCOMPARE(push.toString(),
                 TextMessagePushNotification(ClientOsType::iOS, author, QStringLiteral("one"), QStringLiteral("dev"), 2,
                                             serverId, 1, 1, first, true, key)
                     .toString());
        // These fields are also checked one by one, so the test does not depend on what toString()
        // chooses to print.
        QCOMPARE(push.m_title, author);
        QCOMPARE(push.m_deviceToken, QStringLiteral("dev"));
        QCOMPARE(push.m_encryptionKey, key);
        QCOMPARE(push.m_serverId, serverId);
        // Built by hand and not stored, because author 99 is not among the users 1 to 3 that
        // openEngine() adds.
        const TextMessage orphan(first, 99, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("one"), TextMessageProperties(), 1, 1);
        QCOMPARE(PushNotificationSender::createTextMessagePushNotification(ClientOsType::iOS, engine(), QString(),
                                                                           orphan, 1, true, key)
                     .m_title,
                 QStringLiteral("Unknown User"));
    }

    void voIpRecord()
    {
        // The ids 1, 2 and 3 are all different, so a swapped argument shows up: the factory takes
        // them in that order, while the record's constructor takes them as 2, 3, 1. The caller is
        // the middle one, user 2, whose display name is expected.
        const QByteArray callId(16, 'c');
        const VoIpPushNotification push = PushNotificationSender::createVoIpPushNotification(
            ClientOsType::Android, engine(), QStringLiteral("voip"), callId, 1, 2, 3, false, QByteArray(32, 'k'));
        QCOMPARE(push.toString(),
                 VoIpPushNotification(ClientOsType::Android, callId, engine()->serverPropertyEngine()->tolvarServerId(),
                                      QStringLiteral("voip"), engine()->userEngine()->findUserByUserId(2).displayName(),
                                      2, 3, 1, false, QByteArray(32, 'k'))
                     .toString());
        QCOMPARE(push.m_voIpDeviceToken, QStringLiteral("voip"));
        // An unknown caller leaves the name empty, unlike the text push, which falls back to a
        // fixed title.
        QCOMPARE(PushNotificationSender::createVoIpPushNotification(ClientOsType::Android, engine(), QString(), callId,
                                                                    1, 99, 3, false, QByteArray())
                     .m_callerUserName,
                 QString());
    }

    // Nothing before the delay on the given clock, whatever the wall clock does.
    void sendsAfterTheDelayOnly()
    {
        const auto sender = makeSender();
        const qint64 id = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("m"));
        test_support::LogCapture capture;
        sender->send(pushFor(id, 1));
        QCOMPARE(sender->queue()->size(), 1);
        QCOMPARE(capture.matching(QStringLiteral("Inserted: TextMessagePushNotification[")).size(), 1);
        // The count in the log line includes the entry just added, so the first push reports 1.
        QVERIFY(capture.matching(QStringLiteral("Inserted: "))
                    .first()
                    .message.endsWith(QStringLiteral("; 1 notifications in queue")));
        // The clock now reads 1499, one millisecond before the push is due. The real wait of 200
        // ms covers several ticks, so the queue has had the chance to send too early.
        m_now += ShortDelayMs - 1;
        QTest::qWait(4 * ShortTickIntervalMs);
        QCOMPARE(sentTexts(capture), QStringList());
        // At exactly 1500 the push goes: the due time itself counts as reached.
        m_now += 1;
        QTRY_COMPARE(sentTexts(capture), QStringList {pushFor(id, 1).toStringForLog()});
        QCOMPARE(sender->queue()->size(), 0);
    }

    // Kind 14 removes only the reader's entries (both his sessions); kind 29 none.
    void readStampsRemoveTheReadersEntries()
    {
        const auto sender = makeSender();
        const qint64 id = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("m"));
        // Two device tokens stand for two sessions of user 1; the entries are removed by recipient
        // and message, not by token.
        sender->send(pushFor(id, 1, ClientOsType::Android, QStringLiteral("session-a")));
        sender->send(pushFor(id, 1, ClientOsType::Android, QStringLiteral("session-b")));
        sender->send(pushFor(id, 3));
        // Taken before any read stamp is set, so it describes the push as it was queued.
        const QString expected = pushFor(id, 3).toStringForLog();
        engine()->textMessageEngine()->setTextMessagesReadTimestamps(1, {{id, QDateTime::currentMSecsSinceEpoch()}});
        // The event type is checked first, so that the drop from three entries to one is tied to
        // this kind of event.
        QCOMPARE(m_fixture.recorder().events().last().type, EngineEventType::TextMessagesUpdatedEngineEvent);
        QCOMPARE(sender->queue()->size(), 1);
        // The message is now read by user 3 as well, but this call raises the other event kind.
        // The entry stays queued and is still sent below.
        engine()->textMessageEngine()->setTextMessageReadTimestampsByTextMessageIds({id}, 3);
        QCOMPARE(m_fixture.recorder().events().last().type, EngineEventType::TextMessagesMarkedAsReadEngineEvent);
        QCOMPARE(sender->queue()->size(), 1);
        test_support::LogCapture capture;
        m_now += ShortDelayMs;
        QTRY_COMPARE(sentTexts(capture), QStringList {expected});
    }

    // The first push is due at 1500, the other two at 1501. When the clock jumps to 1501 all three
    // are due together and go out as first, third, second: earlier due times lead, and among equal
    // ones the last inserted leads.
    void equalDueTimesLaterInsertedFirst()
    {
        const auto sender = makeSender();
        // All three are posted before any push is built, so the records built again for the final
        // comparison see the same unread count as the queued ones.
        const qint64 first = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("1"));
        const qint64 second = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("2"));
        const qint64 third = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("3"));
        sender->send(pushFor(first, 3));
        m_now += 1;
        sender->send(pushFor(second, 3));
        sender->send(pushFor(third, 3));
        test_support::LogCapture capture;
        m_now += ShortDelayMs;
        QTRY_COMPARE(sentTexts(capture).size(), 3);
        QCOMPARE(sentTexts(capture),
                 (QStringList {pushFor(first, 3).toStringForLog(), pushFor(third, 3).toStringForLog(),
                               pushFor(second, 3).toStringForLog()}));
    }

    // Off: nothing is queued or sent; entries queued before still go.
    void pushOffQueuesAndSendsNothing()
    {
        const auto sender = makeSender();
        const qint64 id = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("m"));
        sender->send(pushFor(id, 3));
        // The setting is read when a push is handed to the sender, not when it falls due. That is
        // why the entry queued above survives the switch.
        push_test::setPushEnabled(engine(), false);
        test_support::LogCapture capture;
        sender->send(pushFor(id, 1));
        sender->sendImmediately(pushFor(id, 1));
        sender->send(PushNotificationSender::createVoIpPushNotification(ClientOsType::Android, engine(), "v", "c", 1, 2,
                                                                        3, false, QByteArray()));
        QCOMPARE(sender->queue()->size(), 1);
        // A refused push leaves no trace in the log, not even from sendImmediately(). The capture
        // starts after the switch, so it holds just what these three calls write.
        QCOMPARE(capture.records().size(), 0);
        m_now += ShortDelayMs;
        QTRY_COMPARE(sentTexts(capture), QStringList {pushFor(id, 3).toStringForLog()});
    }

    void windowsEntryIsLoggedAndDropped()
    {
        // A real FCM peer is set up so that a push wrongly routed there would be counted instead
        // of failing unseen.
        push_test::HttpsTestServer fcm;
        QVERIFY(fcm.start());
        const auto sender = makeSender(
            PushServiceSettings(QString(), QString(), QStringLiteral("P"), QString(), QString(), fcm.baseUrl()));
        const qint64 id = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("m"));
        sender->send(pushFor(id, 1, ClientOsType::Windows));
        test_support::LogCapture capture;
        m_now += ShortDelayMs;
        // The "Sending: " line is written for a Windows push too, so that line alone does not
        // prove a request went out; the request count below does.
        QTRY_COMPARE(sentTexts(capture).size(), 1);
        QVERIFY(sentTexts(capture).first().contains(QStringLiteral("m_clientOsType=Windows")));
        // Gives a stray request time to arrive before the peer's count is checked for zero.
        QTest::qWait(100);
        QCOMPARE(sender->queue()->size(), 0);
        QCOMPARE(fcm.requests().size(), 0);
    }

    void defaultFactoryGivesTheRealSender()
    {
        // The settings are static and are used by create(), so they are set before the first
        // sender is made.
        PushNotificationSender::setServiceSettings(PushServiceSettings());
        // Owns the senders made by create() that are not deleted by hand, and destroys them when
        // the test ends.
        QObject parent;
        PushNotificationSender *sender = PushNotificationSender::create(engine(), &parent);
        QVERIFY(dynamic_cast<PushNotificationSenderImpl *>(sender) != nullptr);
        QCOMPARE(sender->parent(), &parent);
        {
            // While this object lives, create() returns recording senders; when its scope ends,
            // the real sender is back, as the last check shows.
            push_notification_sender_testing::RecordingSenderFactory recording;
            PushNotificationSender *recorded = PushNotificationSender::create(engine(), &parent);
            QCOMPARE(recording.lastSender(), recorded);
            recorded->send(pushFor(postMessage(2, TextMarkupType::TextPlain, QStringLiteral("m")), 1));
            QCOMPARE(recording.lastSender()->queuedPushes().size(), 1);
            // Deleting the sender by hand also takes it off its QObject parent, so it is not
            // deleted twice. The factory must then report null rather than a dangling pointer.
            delete recorded;
            QCOMPARE(recording.lastSender(), nullptr);
        }
        QVERIFY(dynamic_cast<PushNotificationSenderImpl *>(PushNotificationSender::create(engine(), &parent)));
    }
};

// The sender with its three peers: a relay, an APNs peer and an FCM peer.
class PushDeliveryTest : public PushSenderSuite {
    Q_OBJECT

private:
    // The relay and the FCM peer are made anew for each test, so their request counts start at
    // zero. The two APNs peers live for the whole suite, so their counts carry over and must be
    // compared with an earlier reading.
    std::unique_ptr<push_test::HttpsTestServer> m_relay;
    std::unique_ptr<push_test::HttpsTestServer> m_fcm;
    std::unique_ptr<push_test::ApnsTestPeer> m_apns;
    std::unique_ptr<push_test::ApnsTestPeer> m_apnsRefusing;

    PushServiceSettings allSettings() const
    {
        // The two APNs addresses are told apart by position: the first serves pushes with the
        // production flag, the second those without it. Pointing them at an accepting and a
        // refusing peer lets the flag decide whether an iOS push succeeds.
        return PushServiceSettings(m_relay->baseUrl() + push_test::RelayPath, QStringLiteral("org.tolvar.app"),
                                   QStringLiteral("P"), m_apns->baseUrl(), m_apnsRefusing->baseUrl(), m_fcm->baseUrl());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(test_support::TestCa::instance().isValid());
        // The peers use certificates from the test authority. It is added to the default TLS
        // configuration before any sender exists, so that the connections made later accept them.
        test_support::TestCa::instance().trustInDefaultConfiguration();
        m_apns = std::make_unique<push_test::ApnsTestPeer>();
        m_apnsRefusing = std::make_unique<push_test::ApnsTestPeer>(false, false);
        QVERIFY2(m_apns->start(), qPrintable(m_apns->errorString()));
        QVERIFY2(m_apnsRefusing->start(), qPrintable(m_apnsRefusing->errorString()));
    }
    void cleanupTestCase()
    {
        m_apns.reset();
        m_apnsRefusing.reset();
    }
    void init()
    {
        QVERIFY(openEngine());
        m_relay = std::make_unique<push_test::HttpsTestServer>();
        m_fcm = std::make_unique<push_test::HttpsTestServer>();
        QVERIFY(m_relay->start());
        QVERIFY(m_fcm->start());
        // The third value lies an hour ahead of the current time, far beyond the length of a test,
        // so the tokens stay usable and a single request to the relay is expected.
        m_relay->setReply(200, push_test::tokensReply("SecretApnsAccess", "SecretFcmAccess",
                                                      QDateTime::currentSecsSinceEpoch() + 3600));
    }
    void cleanup()
    {
        m_relay.reset();
        m_fcm.reset();
        m_fixture.close();
    }

    // A missing setting turns off what needs it, and only that. Only a given
    // address that is not https is warned of; an absent one is a feature
    // left off.
    void missingSettingSendsNothingThere_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("all set") << QString();
        QTest::newRow("apnsTopic") << "apnsTopic";
        QTest::newRow("fcmProjectId") << "fcmProjectId";
        QTest::newRow("pushTokenRelayUrl") << "pushTokenRelayUrl";
        QTest::newRow("relay URL over http") << "http";
    }
    void missingSettingSendsNothingThere()
    {
        QFETCH(QString, missing);
        PushServiceSettings settings = allSettings();
        if (missing == QLatin1String("apnsTopic"))
            settings.m_apnsTopic.clear();
        else if (missing == QLatin1String("fcmProjectId"))
            settings.m_fcmProjectId.clear();
        else if (missing == QLatin1String("pushTokenRelayUrl"))
            settings.m_pushTokenRelayUrl.clear();
        else if (missing == QLatin1String("http"))
            settings.m_pushTokenRelayUrl.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        test_support::LogCapture capture;
        const auto sender = makeSender(settings);
        // Checked before anything is sent: the warning comes from building the sender. The second
        // check counts warnings of any text, so an absent setting must stay silent altogether.
        QCOMPARE(capture.matching(QStringLiteral("not an https URL")).size(), missing == QLatin1String("http") ? 1 : 0);
        QCOMPARE(capture.messages(QtWarningMsg).size(), missing == QLatin1String("http") ? 1 : 0);
        const qint64 id = postMessage(2, TextMarkupType::TextPlain, QStringLiteral("m"));
        // The APNs peer is shared by all rows, so only the difference from this reading belongs to
        // the current one.
        const int apnsBefore = m_apns->requests().size();
        sender->send(pushFor(id, 1, ClientOsType::Android));
        TextMessagePushNotification ios = pushFor(id, 3, ClientOsType::iOS);
        // Sends the iOS push to the accepting peer, the one whose requests are counted here.
        ios.m_useProductionApns = true;
        sender->send(ios);
        m_now += ShortDelayMs;
        // Both pushes are logged as being sent even in the rows where one of them has nowhere to
        // go.
        QTRY_COMPARE(sentTexts(capture).size(), 2);
        // The requests that go out are waited for; by then the others had their time.
        const bool relay = missing != QLatin1String("pushTokenRelayUrl") && missing != QLatin1String("http");
        // The counts are independent. Without a relay, FCM and APNs still get one request each,
        // and without a topic or project id the relay is still asked for tokens.
        QTRY_COMPARE(m_relay->requests().size(), relay ? 1 : 0);
        QTRY_COMPARE(m_fcm->requests().size(), missing == QLatin1String("fcmProjectId") ? 0 : 1);
        QTRY_COMPARE(m_apns->requests().size() - apnsBefore, missing == QLatin1String("apnsTopic") ? 0 : 1);
        // A wait for a count of zero passes at once, so the counts are read again after a pause to
        // catch a late request or a second one.
        QTest::qWait(100);
        QCOMPARE(m_relay->requests().size(), relay ? 1 : 0);
        QCOMPARE(m_fcm->requests().size(), missing == QLatin1String("fcmProjectId") ? 0 : 1);
        QCOMPARE(m_apns->requests().size() - apnsBefore, missing == QLatin1String("apnsTopic") ? 0 : 1);
        // No warning per push.
        QCOMPARE(capture.matching(QStringLiteral("not an https URL")).size(), missing == QLatin1String("http") ? 1 : 0);
    }

    // A whole run (relay, both clients, keys or none, a 404, a VoIP push)
    // writes no token, key, title or body, raw or encoded. (The caller's
    // name is part of a call push's log text.)
    void logsNoSecrets()
    {
        test_support::LogCapture capture;
        UserProperties properties;
        // User 2 is the author of the message below, so this name becomes the title of the text
        // pushes. The call pushes name user 3 as caller instead, because a caller's name may
        // appear in the log and would trip the search.
        properties.setNickname(QStringLiteral("SecretTitleName"));
        m_fixture.storage()->userDao()->updateUser(
            User(2, QStringLiteral("u2"), QStringLiteral("h"), UserStatus::Active, false, properties, 1, 2));
        const auto sender = makeSender(allSettings());
        // The sender asks the relay without waiting for a push. Pushes are queued after the tokens
        // have arrived, so the access tokens are in use during the run and could leak.
        QTRY_COMPARE(sender->pushTokenManager()->apnsToken(), QByteArray("SecretApnsAccess"));
        const QByteArray key("SecretKey-0123456789abcdefghijkl");
        QCOMPARE(key.size(), 32);
        const qint64 id = postMessage(2, TextMarkupType::TextMarkdown, QStringLiteral("SecretBodyText *x*"));
        // The slash and question mark change under percent encoding, so the raw and the encoded
        // form differ and both are searched for.
        const QString deviceToken = QStringLiteral("SecretDevice/Token?x");
        const QString voIpToken = QStringLiteral("SecretVoIpToken");
        // Eight combinations with a text push and a call push each make 16 pushes: 8 for Android,
        // 4 for iOS with the production flag and 4 for iOS without it.
        for (const bool withKey : {true, false}) {
            for (const bool production : {true, false}) {
                for (const ClientOsType os : {ClientOsType::iOS, ClientOsType::Android}) {
                    sender->send(PushNotificationSender::createTextMessagePushNotification(
                        os, engine(), deviceToken, message(id), 1, production, withKey ? key : QByteArray()));
                    sender->send(PushNotificationSender::createVoIpPushNotification(
                        os, engine(), voIpToken, QByteArray(16, 'c'), 1, 3, 1, production,
                        withKey ? key : QByteArray()));
                }
            }
        }
        m_now += ShortDelayMs;
        // The three counts add up to the 16 pushes: 8 Android, 4 accepted by APNs, 4 refused. The
        // first two texts differ only in "sent" and "send" and must match the clients' log lines
        // exactly. Waiting for all of them ensures that the log is complete before it is searched.
        QTRY_COMPARE(capture.matching(QStringLiteral("Push notification sent successfully")).size(), 8);
        QTRY_COMPARE(capture.matching(QStringLiteral("Push notification send successfully")).size(), 4);
        QTRY_COMPARE(capture.matching(QStringLiteral("Unable to send push notification to iOS device.")).size(), 4);
        QStringList secrets = {QStringLiteral("SecretApnsAccess"),
                               QStringLiteral("SecretFcmAccess"),
                               QStringLiteral("SecretTitleName"),
                               QStringLiteral("SecretBodyText"),
                               deviceToken,
                               voIpToken,
                               QStringLiteral("SecretDevice")};
        // Covers the forms a value could take on its way out: percent encoding as in a URL path,
        // and Base64 or hex for binary data.
        secrets << QString::fromLatin1(QUrl::toPercentEncoding(deviceToken)) << QString::fromLatin1(key.toBase64())
                << QString::fromLatin1(key.toHex()) << QString::fromLatin1(QByteArray("SecretApnsAccess").toBase64());
        for (const QString &secret : secrets)
            QVERIFY2(!capture.anyContains(secret), qPrintable(secret));
        QVERIFY(!capture.anyContains(QStringLiteral("SecretKey")));
    }
};

// Both concrete suites are registered; PushSenderSuite has no test slots and serves just as their
// base. The .moc include below is needed because classes with Q_OBJECT are defined in this source
// file.
TOLVAR_TEST_CLASS(PushNotificationSenderTest)
TOLVAR_TEST_CLASS(PushDeliveryTest)

#include "tst_push_sender.moc"
