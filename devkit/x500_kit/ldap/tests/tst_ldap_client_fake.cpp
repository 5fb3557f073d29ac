/*
 * Drives the LDAP client over loopback TCP against a FakeDirectory, which writes scripted octets
 * when a test tells it to, without waiting for the request to arrive. connectClient builds the
 * pair and hooks newLDAPMessage, so that deliveries land in three parallel lists. bindClient adds
 * a bind, which uses message id 1 and counts as the first delivery, so the requests after it start
 * at id 2. Tests wait for a number of deliveries or for a state, then compare results, signals and
 * log lines. The delivery lambda reads the turn counter, so init makes the counter before a client
 * exists and cleanup destroys the client first.
 */
#include "fake_directory.h"
#include "ldap/impl/ldap_client_impl.h"
#include "ldap/impl/ldap_message.h"
#include "ldap/impl/ldap_results_impl.h"
#include "ldap/ldap_client.h"
#include "ldap_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using ldap_impl::LDAPClientImpl;
using ldap_impl::LDAPMessage;
using namespace ldap_test;

namespace {

// Spells raw octets as hex digits, so that a zero octet needs no explicit length: "0000" gives two
// octets, where a literal with zeros in it would be cut at the first.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Counts event-loop turns: a zero timer fires once per pass.
class TurnCounter {
public:
    TurnCounter()
    {
        // The lambda keeps this, so a counter must stay where it was built. The connection ends
        // with m_timer, which is part of the same object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_turns; });
        m_timer.start(0);
    }
    int turns() const { return m_turns; }

private:
    QTimer m_timer;
    int m_turns = 0;
};

} // namespace

// The client against a scripted directory: framing, odd octets, result
// objects across socket events.
class TestLdapClientFake : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDirectory> m_fake;
    std::unique_ptr<LDAPClientImpl> m_client;
    // Ids of the messages delivered, with the event-loop turn of each.
    QList<int> m_deliveredIds;
    // Filled together with m_deliveredIds, so an index means the same message in the three lists.
    // A null message is recorded as operation -1.
    QList<int> m_deliveredOps;
    QList<int> m_deliveredTurns;
    std::unique_ptr<TurnCounter> m_turns;

    bool connectClient()
    {
        // The fake comes first because the client needs its port.
        m_fake = std::make_unique<FakeDirectory>();
        // The cast is unchecked and relies on create() returning an LDAPClientImpl.
        m_client.reset(static_cast<LDAPClientImpl *>(LdapClient::create(nullptr)));
        // Hooked up before connect(), so no message can arrive uncounted.
        connect(m_client.get(), &LDAPClientImpl::newLDAPMessage, this, [this](const LDAPMessage &message) {
            m_deliveredIds << message.messageId();
            m_deliveredOps << message.protocolOp();
            m_deliveredTurns << m_turns->turns();
        });
        m_client->connect(QStringLiteral("127.0.0.1"), m_fake->port(), false);
        // The client can be connected while the fake has not yet picked the connection from the
        // listen queue, so both ends are awaited before a test writes.
        return waitForState(m_client.get(), LdapClient::Connected) && m_fake->waitForClient();
    }

    bool bindClient()
    {
        if (!connectClient())
            return false;
        m_client->bind(QStringLiteral("cn=admin"), QStringLiteral("secret"));
        // The answer can be written at once: bind() has already been called, and the client reads
        // the answer in a later event-loop turn.
        m_fake->write(FakeDirectory::result(1, LDAPMessage::BindResponse, 0));
        return waitForState(m_client.get(), LdapClient::Bound);
    }

    bool waitForDeliveries(int count)
    {
        // Satisfied by count or more. A test that must rule out surplus messages waits a little
        // longer and compares the whole list.
        return QTest::qWaitFor([&] { return m_deliveredIds.size() >= count; }, WaitMs);
    }

private slots:
    void init()
    {
        m_deliveredIds.clear();
        m_deliveredOps.clear();
        m_deliveredTurns.clear();
        m_turns = std::make_unique<TurnCounter>();
    }

    void cleanup()
    {
        // The client goes first: while it lives, a message could still reach the lambda that reads
        // m_turns.
        m_client.reset();
        m_fake.reset();
        m_turns.reset();
    }

    void requestsBeforeTheirState()
    {
        m_client.reset(static_cast<LDAPClientImpl *>(LdapClient::create(nullptr)));
        // A bind or search made while disconnected must leave no trace, so the id counter still
        // stands at 1 afterwards.
        m_client->bind(QStringLiteral("cn=a"), QStringLiteral("x"));
        QVERIFY(!m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {})));
        QCOMPARE(m_client->nextMessageId(), 1);
        // This replaces the client above with a new one, whose ids start at 1 again.
        QVERIFY(connectClient());
        // Connected, not bound: nothing but bind is sent.
        QVERIFY(!m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {})));
        QVERIFY(!m_client->deleteEntry(QStringLiteral("o=x")));
        m_client->unbind();
        QCOMPARE(m_client->state(), LdapClient::Connected);
        m_client->bind(QStringLiteral("cn=a"), QStringLiteral("x"));
        // Id 1 fits the bind only if the refused search and delete and the early unbind took no
        // id.
        m_fake->write(FakeDirectory::result(1, LDAPMessage::BindResponse, 0));
        QVERIFY(waitForState(m_client.get(), LdapClient::Bound));
        m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {}));
        // The bind and the search carry 1 and 2; the request is written whole.
        QVERIFY(QTest::qWaitFor([&] { return m_fake->received().size() > 24; }, WaitMs));
        const QByteArray sent = m_fake->received();
        // 0x11 is 17 octets of content. With the two header octets the bind ends after 19, and the
        // search starts at offset 19.
        QCOMPARE(sent.left(5).toHex(' '), QByteArray("30 11 02 01 01"));
        QCOMPARE(sent.mid(19, 1).toHex(' '), QByteArray("30"));
        QCOMPARE(sent.mid(21, 3).toHex(' '), QByteArray("02 01 02"));
        // Octet 20 holds the whole length of the search, which is true while its content stays
        // under 128 octets.
        QCOMPARE(sent.size(), 19 + 2 + quint8(sent.at(20)));
    }

    void delivery_data()
    {
        // The pieces are written with a pause after each, ids are the deliveries expected in that
        // order, and buffered is what the client still holds at the end.
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("buffered");
        const QByteArray one = FakeDirectory::result(7, LDAPMessage::CompareResponse, 6);
        const QByteArray two = FakeDirectory::result(8, LDAPMessage::CompareResponse, 5);
        QTest::newRow("two in one write") << QList<QByteArray> {one + two} << QList<int> {7, 8} << 0;
        QTest::newRow("one split in two") << QList<QByteArray> {one.left(5), one.mid(5)} << QList<int> {7} << 0;
        QTest::newRow("complete, then half of the next")
            << QList<QByteArray> {one + two.left(4), two.mid(4)} << QList<int> {7, 8} << 0;
        // None of the four octets is 0x30, the tag that opens a message, so they are skipped and
        // the message behind them is still read.
        QTest::newRow("octets before the first 30") << QList<QByteArray> {hex("0102FF0A") + one} << QList<int> {7} << 0;
        // The letter a is 0x61, so no message can start here. 1024 such octets are kept; the next
        // row adds one more, and at 1025 the buffer is emptied before the message arrives.
        QTest::newRow("1024 octets without 30 stay")
            << QList<QByteArray> {QByteArray(1024, 'a')} << QList<int> {} << 1024;
        QTest::newRow("1025 octets without 30 go")
            << QList<QByteArray> {QByteArray(1024, 'a'), QByteArray(1, 'a'), one} << QList<int> {7} << 0;
        // A complete sequence of three octets with an octet string where the message id belongs.
        // It causes no delivery at all, unlike the null message in unexpectedResultCode.
        QTest::newRow("an element that is no message is dropped")
            << QList<QByteArray> {hex("3003040100") + one} << QList<int> {7} << 0;
    }

    // Complete messages arrive one per event-loop turn, whatever the pieces.
    void delivery()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<int>, ids);
        QFETCH(int, buffered);
        QVERIFY(connectClient());
        for (const QByteArray &piece : pieces) {
            // Without the pause after it, several pieces could reach the client in one read, and
            // the split would go untested.
            m_fake->write(piece);
            QTest::qWait(30);
        }
        // For the row without ids this returns at once. The 20 ms after it let surplus messages
        // show up before the lists are compared.
        QVERIFY(waitForDeliveries(ids.size()));
        QTest::qWait(20);
        QCOMPARE(m_deliveredIds, ids);
        // Strictly rising turns show that two messages from one read were not delivered in the
        // same pass.
        for (int i = 1; i < m_deliveredTurns.size(); ++i)
            QVERIFY(m_deliveredTurns.at(i) > m_deliveredTurns.at(i - 1));
        QCOMPARE(m_client->bufferedSize(), buffered);
        QCOMPARE(m_client->state(), LdapClient::Connected);
    }

    void searchWithReference()
    {
        QVERIFY(bindClient());
        test_support::LogCapture log;
        LdapSearchResults *results =
            m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {}));
        Asn1ArgList reference;
        reference.appendOctetString(QStringLiteral("ldap://elsewhere/"));
        // The search has id 2. The entry with id 9 belongs to no request and must stay out of the
        // results. The reference has the right id but operation 19, which is logged and passed
        // over without ending the search.
        m_fake->write(FakeDirectory::entry(2, QStringLiteral("cn=a,o=x"), "A")
                      + FakeDirectory::message(2, 19, reference)
                      + FakeDirectory::entry(2, QStringLiteral("cn=b,o=x"), "B")
                      + FakeDirectory::entry(9, QStringLiteral("cn=other,o=x"), "C")
                      + FakeDirectory::result(2, LDAPMessage::SearchResultDone, 0));
        QVERIFY(waitForState(results, LdapSearchResults::Finished));
        QCOMPARE(
            entryTexts(results->entries()),
            (QStringList {
                QStringLiteral(
                    "LdapSearchResultEntry[objectName=cn=a,o=x, attributes=(LdapAttribute[name=cn, values=(A)])]"),
                QStringLiteral(
                    "LdapSearchResultEntry[objectName=cn=b,o=x, attributes=(LdapAttribute[name=cn, values=(B)])]")}));
        // 73 is hexadecimal, the tag octet of operation 19: 0x40 for application, 0x20 for
        // constructed, plus 19 gives 0x73.
        QCOMPARE(log.matching(QStringLiteral("Unhandled LDAPMessage: 73")).size(), 1);
    }

    void searchEnds_data()
    {
        QTest::addColumn<QList<int>>("doneCodes");
        QTest::addColumn<LdapSearchResults::State>("state");
        QTest::addColumn<int>("signalCount");
        QTest::newRow("success") << QList<int> {0} << LdapSearchResults::Finished << 1;
        QTest::newRow("no such object keeps the entries") << QList<int> {32} << LdapSearchResults::Failed << 1;
        // Each done message sets the state anew: 32 gives Failed, then 0 gives Finished, which
        // makes two changes. In the row below, the second 0 leaves the state as it is and sends no
        // signal.
        QTest::newRow("failed, then success") << QList<int> {32, 0} << LdapSearchResults::Finished << 2;
        QTest::newRow("success twice") << QList<int> {0, 0} << LdapSearchResults::Finished << 1;
    }

    void searchEnds()
    {
        QFETCH(QList<int>, doneCodes);
        QFETCH(LdapSearchResults::State, state);
        QFETCH(int, signalCount);
        QVERIFY(bindClient());
        LdapSearchResults *results =
            m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {}));
        // No answer has been written yet, so the spy misses no change.
        QSignalSpy changes(results, &LdapSearchResults::stateChanged);
        QByteArray octets = FakeDirectory::entry(2, QStringLiteral("cn=a,o=x"), "A");
        for (int code : doneCodes)
            octets += FakeDirectory::result(2, LDAPMessage::SearchResultDone, code);
        m_fake->write(octets);
        // Counts the bind response, the entry and the done messages: with codes 32 and 0 that
        // makes 4.
        QVERIFY(waitForDeliveries(2 + doneCodes.size()));
        QCOMPARE(results->state(), state);
        QCOMPARE(changes.count(), signalCount);
        QCOMPARE(results->entries().size(), 1);
    }

    void unexpectedResultCode()
    {
        QVERIFY(connectClient());
        test_support::LogCapture log;
        m_client->bind(QStringLiteral("cn=admin"), QStringLiteral("secret"));
        // Code 9 turns the bind response into a null message, so the bind stays unanswered and the
        // client Connected. The compare response behind it shows that reading goes on.
        m_fake->write(FakeDirectory::result(1, LDAPMessage::BindResponse, 9)
                      + FakeDirectory::result(2, LDAPMessage::CompareResponse, 6));
        QVERIFY(waitForDeliveries(2));
        // The null message is delivered and passed over by everyone.
        QCOMPARE(m_deliveredOps, (QList<int> {-1, LDAPMessage::CompareResponse}));
        QCOMPARE(m_client->state(), LdapClient::Connected);
        QCOMPARE(log.messages().filter(QStringLiteral("Unexpected value:")),
                 QStringList {QStringLiteral("Unexpected value: 9")});
        QCOMPARE(log.messages().filter(QStringLiteral("Wrong args.")).size(), 1);
    }

    void unrecoverableHeaders_data()
    {
        QTest::addColumn<QByteArray>("octets");
        // Length octet 80 announces content without a stated size.
        QTest::newRow("indefinite length") << hex("3080020101");
        // 84 says that four length octets follow. 80000000 is 2147483648, one more than a signed
        // 32-bit int can hold.
        QTest::newRow("announced 2 GiB") << hex("308480000000") + QByteArray(100, 'x');
        // 01000001 is 16777217, one octet over 16 MiB. Nothing but the header is sent, so the
        // refusal cannot depend on content arriving.
        QTest::newRow("announced over 16 MiB") << hex("308401000001");
        // The zero octets follow a complete message and end the connection, whereas the stray
        // octets before a message in delivery_data are skipped.
        QTest::newRow("tag 0 behind a message")
            << FakeDirectory::result(5, LDAPMessage::ModifyResponse, 0) + hex("0000");
    }

    // A header that can never read ends the connection instead of growing
    // the buffer without bound.
    void unrecoverableHeaders()
    {
        QFETCH(QByteArray, octets);
        QVERIFY(bindClient());
        LdapSearchResults *results =
            m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {}));
        test_support::LogCapture log;
        m_fake->write(octets);
        QVERIFY(waitForState(m_client.get(), LdapClient::Error));
        // Dropping the connection also has to settle the search that still waits for its answer.
        QCOMPARE(results->state(), LdapSearchResults::Failed);
        QCOMPARE(m_client->bufferedSize(), 0);
        QCOMPARE(m_client->socket()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(log.matching(QStringLiteral("Malformed LDAP message header, connection dropped: 127.0.0.1:")).size(),
                 1);
        // The fake learns of the close through its own socket events, so this takes further
        // event-loop turns.
        QVERIFY(QTest::qWaitFor([&] { return m_fake->peer()->state() != QAbstractSocket::ConnectedState; }, WaitMs));
    }

    void pendingRequestsOnSocketEvents_data()
    {
        QTest::addColumn<int>("event"); // 0 server closes, 1 unbind, 2 server aborts
        QTest::addColumn<LdapClient::State>("clientState");
        // An int because one column serves a search and an operation result, whose State enums are
        // different types. Failed and InProgress must have the same numbers in both.
        QTest::addColumn<int>("resultState");
        QTest::newRow("directory closes") << 0 << LdapClient::Error << int(LdapSearchResults::Failed);
        // Unbinding leaves open requests alone: they neither fail nor finish.
        QTest::newRow("unbind") << 1 << LdapClient::Connected << int(LdapSearchResults::InProgress);
        QTest::newRow("directory aborts") << 2 << LdapClient::Error << int(LdapSearchResults::Failed);
    }

    void pendingRequestsOnSocketEvents()
    {
        QFETCH(int, event);
        QFETCH(LdapClient::State, clientState);
        QFETCH(int, resultState);
        QVERIFY(bindClient());
        LdapSearchResults *search =
            m_client->search(subtreeSearch(QStringLiteral("o=x"), present(QStringLiteral("cn")), {}));
        LdapOperationResult *deletion = m_client->deleteEntry(QStringLiteral("cn=a,o=x"));
        m_fake->write(FakeDirectory::entry(2, QStringLiteral("cn=a,o=x"), "A"));
        // With the bind response and the entry in, the event strikes while the search has one
        // entry but no end and the deletion has no answer.
        QVERIFY(waitForDeliveries(2));
        if (event == 1)
            m_client->unbind();
        else if (event == 0)
            m_fake->peer()->disconnectFromHost();
        else
            m_fake->peer()->abort();
        QVERIFY(waitForState(m_client.get(), clientState));
        // In the unbind row the wait above ends at once, so this pause lets late effects reach the
        // results before they are compared.
        QTest::qWait(20);
        QCOMPARE(int(search->state()), resultState);
        QCOMPARE(int(deletion->state()), resultState);
        QCOMPARE(search->entries().size(), 1);
    }

    void twoBinds_data()
    {
        QTest::addColumn<int>("firstCode");
        QTest::addColumn<int>("secondCode");
        QTest::addColumn<LdapClient::State>("state");
        // Both binds are open together and each answer moves the state: 49 gives BindFailed, then
        // 0 gives Bound. The later answer decides, and both rows see two changes.
        QTest::newRow("fail, then success") << 49 << 0 << LdapClient::Bound;
        QTest::newRow("success, then fail") << 0 << 49 << LdapClient::BindFailed;
    }

    void twoBinds()
    {
        QFETCH(int, firstCode);
        QFETCH(int, secondCode);
        QFETCH(LdapClient::State, state);
        QVERIFY(connectClient());
        QSignalSpy changes(m_client.get(), &LdapClient::stateChanged);
        m_client->bind(QStringLiteral("cn=admin"), QStringLiteral("one"));
        m_client->bind(QStringLiteral("cn=admin"), QStringLiteral("two"));
        m_fake->write(FakeDirectory::result(1, LDAPMessage::BindResponse, firstCode)
                      + FakeDirectory::result(2, LDAPMessage::BindResponse, secondCode));
        QVERIFY(waitForDeliveries(2));
        QCOMPARE(m_client->state(), state);
        QCOMPARE(changes.count(), 2);
    }

    void operationResults()
    {
        QVERIFY(bindClient());
        // The compare has id 2, so of the four responses below only the last two fit both its id
        // and its operation.
        LdapOperationResult *result = m_client->compare(QStringLiteral("cn=a"), QStringLiteral("cn"), "a");
        QSignalSpy changes(result, &LdapOperationResult::stateChanged);
        // Another id and another operation's response match nothing; a later
        // response with the id overwrites the result without a signal.
        m_fake->write(FakeDirectory::result(3, LDAPMessage::CompareResponse, 5)
                      + FakeDirectory::result(2, LDAPMessage::SearchResultDone, 0)
                      + FakeDirectory::result(2, LDAPMessage::CompareResponse, 6)
                      + FakeDirectory::result(2, LDAPMessage::CompareResponse, 5));
        QVERIFY(waitForDeliveries(5));
        QCOMPARE(result->state(), LdapOperationResult::Finished);
        QCOMPARE(changes.count(), 1);
        // The first fitting response said 6 and the second 5; the text shows the second.
        QCOMPARE(result->result().toString(), QStringLiteral("m_code=CompareFalse (5), m_dn=, m_diagnosticMessage="));
    }

    // A listener with backlog 0 and one connection nobody accepts: the next
    // connection attempt hangs, so only the client's own timer ends it.
    void connectTimeout()
    {
        // A bare socket on which accept is never called, so connections to it stay in the queue.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the system picks a free one, and getsockname reads it back.
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 0) == 0);
        socklen_t length = sizeof address;
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        const quint16 port = ntohs(address.sin_port);
        QTcpSocket filler;
        // The filler occupies the queue and has to stay open until the client's attempt has ended.
        filler.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(filler.waitForConnected(WaitMs));

        test_support::LogCapture log;
        // Built here and not by connectClient, since create() gets a time limit of 300 and the
        // other end must not accept.
        std::unique_ptr<LDAPClientImpl> client(static_cast<LDAPClientImpl *>(LdapClient::create(nullptr, 300)));
        client->connect(QStringLiteral("127.0.0.1"), port, false);
        QVERIFY(waitForState(client.get(), LdapClient::Error));
        // The full stop before the comma belongs to the socket's error text, to which the client
        // appends the connection.
        QCOMPARE(
            log.matching(QStringLiteral("Error The socket operation timed out., connection: 127.0.0.1:%1").arg(port))
                .size(),
            1);
        QCOMPARE(client->socket()->state(), QAbstractSocket::UnconnectedState);
        ::close(listener);
    }
};

TOLVAR_TEST_CLASS(TestLdapClientFake)
#include "tst_ldap_client_fake.moc"
