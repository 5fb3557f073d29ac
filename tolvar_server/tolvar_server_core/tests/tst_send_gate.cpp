/*
 * Drives the connection pool's holding of outgoing messages with two scripted transaction faces
 * and two loopback clients, a writer and an observer. Each row is a small script of words that the
 * test interprets one by one: opening, committing or losing a face, switching the pool to another,
 * and sending. Held counts are checked along the way, and at the end the full message texts of
 * each client are compared, which covers both content and order.
 */
#include "server_core_testing/server_fixture.h"

#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/server_error_event.h"
#include "storage_testing/scripted_transactions.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/connection_list.h"

#include <QTest>

using namespace client_server_protocol;
using storage_test::ScriptedTransactions;
using tolvar_server_core_test::ServerFixture;

namespace {

// Must give the same text as the events sent by the script's event and direct steps, since
// arrivals are compared as strings.
QString eventText(int number)
{
    return ServerErrorEvent(QStringLiteral("event %1").arg(number)).toString();
}

// The fixed 1 and 2 match the arguments used by the ping step and by the closing pings.
QString pingText(int number)
{
    return PingResponse(number, 1, 2).toString();
}

} // namespace

// The pool's send gate driven by a transaction face with no storage behind
// it: which sends wait, for which connections, and what following another
// face, or none, does to what is held.
class SendGateTest : public QObject {
    Q_OBJECT

private slots:
    // Rows state the script, what each client ends up with, and whether the writer's connection is
    // closed.
    void holdFollowsTheFace_data()
    {
        // Steps, one a word: open/commit/lose of face a or b (open:a ...),
        // follow:a, follow:b, follow:none; event:N to both clients as one
        // list send; direct:N (an event) or ping:N to the writer (w) or the
        // observer (o); held:N checks the pool's held count. The clients'
        // messages are then compared; a closed client got only the notice.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("writerGets");
        QTest::addColumn<QStringList>("observerGets");
        QTest::addColumn<bool>("areClosed");

        // The list send to two clients counts as one held message and the writer's ping as the
        // second, hence held:2. The ping waits although it is no event, because passing it on at
        // once would overtake event 1 on that connection.
        QTest::newRow("held until the commit, in send order")
            << "open:a event:1 ping:w:2 held:2 commit:a held:0" << QStringList {eventText(1), pingText(2)}
            << QStringList {eventText(1)} << false;
        // Ping 1 goes straight out and the count stays 0. Once event 2 is held for the observer
        // too, ping 3 must queue behind it, which raises the count from 1 to 2.
        QTest::newRow("a ping passes while nothing is held for its connection")
            << "open:a ping:o:1 held:0 event:2 held:1 ping:o:3 held:2 commit:a" << QStringList {eventText(2)}
            << QStringList {pingText(1), eventText(2), pingText(3)} << false;
        // Holding is per connection: with the event and ping 2 waiting for the writer, ping 3
        // still reaches the observer and the count stays 2.
        QTest::newRow("a direct event is held like a list send")
            << "open:a direct:w:1 held:1 ping:w:2 held:2 ping:o:3 held:2 commit:a"
            << QStringList {eventText(1), pingText(2)} << QStringList {pingText(3)} << false;
        // The test starts out following a, so the script lets go first. The pool then cannot have
        // heard a open and has to ask its state when it follows it again.
        QTest::newRow("a face already open holds from the follow on")
            << "follow:none open:a follow:a event:1 held:1 commit:a held:0" << QStringList {eventText(1)}
            << QStringList {eventText(1)} << false;
        // Event 1 is delivered by the switch itself, with no commit. Event 2 then passes directly
        // although a is still open.
        QTest::newRow("following none releases and stops holding")
            << "open:a event:1 held:1 follow:none held:0 event:2 held:0" << QStringList {eventText(1), eventText(2)}
            << QStringList {eventText(1), eventText(2)} << false;
        // Switching to b delivers event 1, and a opening again holds nothing, so event 2 passes.
        // Event 3 waits for b: neither a's commit nor its loss moves the count from 1, and only
        // b's commit releases it.
        QTest::newRow("another face releases, and the old one is no longer heard")
            << "open:a event:1 follow:b held:0 open:a event:2 held:0 open:b event:3 held:1 commit:a held:1 "
               "lose:a held:1 commit:b held:0"
            << QStringList {eventText(1), eventText(2), eventText(3)}
            << QStringList {eventText(1), eventText(2), eventText(3)} << false;
        // Event 1 is dropped, not delivered late. The observer had nothing held and so must stay
        // connected.
        QTest::newRow("a lost turn tells and closes only the connections it held for")
            << "open:a direct:w:1 held:1 lose:a held:0" << QStringList {} << QStringList {} << true;
    }
    // Interprets the row's steps, then checks that nothing is left held and compares what each
    // client received.
    void holdFollowsTheFace()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, writerGets);
        QFETCH(QStringList, observerGets);
        QFETCH(bool, areClosed);

        ServerFixture server;
        ConnectionPool *pool = server.server()->connectionPool();
        ScriptedTransactions a;
        ScriptedTransactions b;
        pool->followTransactions(&a);
        Connection *writer = nullptr;
        Connection *observer = nullptr;
        auto writerClient = server.connectClient(&writer);
        QVERIFY(writerClient);
        auto observerClient = server.connectClient(&observer);
        QVERIFY(observerClient);
        // Events go to clients of a known protocol version, and no handshake sets one here.
        writer->setClientProtocolVersion(21);
        observer->setClientProtocolVersion(21);
        test_support::LogCapture log;

        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QStringList parts = step.split(QLatin1Char(':'));
            const QString &verb = parts.at(0);
            // A missing or different second word falls back to face a, and below to the writer.
            // Steps such as event:1 set both without using them.
            ScriptedTransactions *face = parts.value(1) == QLatin1String("b") ? &b : &a;
            Connection *to = parts.value(1) == QLatin1String("o") ? observer : writer;
            if (verb == QLatin1String("open"))
                face->open();
            else if (verb == QLatin1String("commit"))
                face->commit();
            else if (verb == QLatin1String("lose"))
                face->lose();
            else if (verb == QLatin1String("follow"))
                pool->followTransactions(parts.at(1) == QLatin1String("none") ? nullptr : face);
            else if (verb == QLatin1String("event"))
                ConnectionList({writer, observer})
                    .sendToClients(ServerErrorEvent(QStringLiteral("event %1").arg(parts.at(1))));
            else if (verb == QLatin1String("direct"))
                to->sendToClient(ServerErrorEvent(QStringLiteral("event %1").arg(parts.at(2))));
            else if (verb == QLatin1String("ping"))
                to->sendToClient(PingResponse(parts.at(2).toInt(), 1, 2));
            else if (verb == QLatin1String("held"))
                QVERIFY2(pool->heldMessageCount() == parts.at(1).toInt(), qPrintable(step));
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // Every script ends with the gate open, so the closing pings below are not held back.
        QVERIFY(!pool->isHoldingMessages());

        const auto texts = [](const LoopbackProtocolClient &client) {
            QStringList texts;
            for (const auto &message : client.messages())
                texts << message->toString();
            return texts;
        };
        if (areClosed) {
            // The writer had a message held; the observer none.
            QVERIFY(writerClient->waitForDisconnected());
            // The notice is the writer's whole list, which shows that the held event was
            // discarded.
            QCOMPARE(texts(*writerClient),
                     QStringList {ServerErrorEvent(QLatin1String(ConnectionPool::ChangesNotSavedText)).toString()});
            QCOMPARE(log.matching(QStringLiteral("The transaction was lost; dropped 1 messages and closing 1 "
                                                 "connections"))
                         .size(),
                     1);
        } else {
            // A last ping to each marks the end of what it gets.
            writer->sendToClient(PingResponse(99, 1, 2));
            // Messages on one connection arrive in order, so a surplus one would come before ping
            // 99 and show up in the comparison.
            writerGets << pingText(99);
            QVERIFY(writerClient->waitForDecodedCount(writerGets.size()));
            QCOMPARE(texts(*writerClient), writerGets);
        }
        // Runs in the lost case as well, where it proves the observer's connection still works:
        // its list is then ping 99 alone.
        observer->sendToClient(PingResponse(99, 1, 2));
        observerGets << pingText(99);
        QVERIFY(observerClient->waitForDecodedCount(observerGets.size()));
        QCOMPARE(texts(*observerClient), observerGets);
        // Both faces are declared after the server and so are destroyed before it; the pool lets
        // go of them while they still exist.
        pool->followTransactions(nullptr);
    }
};

TOLVAR_TEST_CLASS(SendGateTest)
#include "tst_send_gate.moc"
