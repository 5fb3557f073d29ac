/*
 * Checks how ping, ping score and ping time messages are read from tagged elements and written
 * back, by text, by bytes and by the lines logged on the way. Ping timestamps tolerate a missing
 * last element, scores travel as packed records in one byte array, and times follow the request id
 * as alternating keys and vectors. A refused list gives a null message and a log line, whereas
 * tolerated gaps stay silent, so a capture is opened before the read it watches. Scores and times
 * are also written and read again, since both sort their entries by id. The final case lets the
 * factory choose the class from the type number.
 */
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/ping_request.h"
#include "client_server_protocol/ping_response.h"
#include "client_server_protocol/ping_scores_request.h"
#include "client_server_protocol/ping_scores_response.h"
#include "client_server_protocol/ping_times_request.h"
#include "client_server_protocol/ping_times_response.h"
#include "element_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

// Includes the "error()=" label, so the expected texts can splice it in straight after the request
// id.
const QString NoErrorText = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// One 12-byte score record as the table lays it out.
QByteArray scoreRecord(const char *userIdHex, const char *latencyHex, const char *jitterHex)
{
    // Joins 8 bytes of user id, 2 of latency and 2 of jitter, each low byte first:
    // "0100000000000000", "1400", "0300" means user 1, 20 ms and 3 ms. Lengths are not checked, so
    // callers must pass 16, 4 and 4 hex digits to get a whole record.
    return QByteArray::fromHex(userIdHex) + QByteArray::fromHex(latencyHex) + QByteArray::fromHex(jitterHex);
}

} // namespace

// The slots share no members; each builds its own elements and capture, so none depends on another
// having run.
class PingMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // The third element is optional and defaults to 0, and a fourth is ignored. Optional covers
    // absence, not a wrong tag: an Int32 in third place refuses the whole request.
    void pingRequestReading_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        QTest::newRow("two elements") << QByteArray(Elements().int32(1).int64(1767225600000))
                                      << "PingRequest[requestId()=1, m_clientTimestampUtcInMillis=1767225600000, "
                                         "m_previousRoundTripTimeInMillis=0]";
        // A negative clock value is kept as it stands.
        QTest::newRow("three elements") << QByteArray(Elements().int32(1).int64(-5).int16(35))
                                        << "PingRequest[requestId()=1, m_clientTimestampUtcInMillis=-5, "
                                           "m_previousRoundTripTimeInMillis=35]";
        QTest::newRow("a fourth element ignored")
            << QByteArray(Elements().int32(1).int64(7).int16(35).string(QStringLiteral("x")))
            << "PingRequest[requestId()=1, m_clientTimestampUtcInMillis=7, m_previousRoundTripTimeInMillis=35]";
        QTest::newRow("element 2 an Int32")
            << QByteArray(Elements().int32(1).int64(7).int32(35)) << "PingRequest[Null]";
        // The value 7 would fit, but an Int32 is not widened to the Int64 the clock needs.
        QTest::newRow("clock an Int32") << QByteArray(Elements().int32(1).int32(7)) << "PingRequest[Null]";
    }
    void pingRequestReading()
    {
        QFETCH(QByteArray, elements);
        QFETCH(QString, text);
        test_support::LogCapture capture;
        // Held in a variable because the expected log line quotes the text of this same list.
        const ArgList args = protocol_test::args(elements);
        const PingRequest request = PingRequest::fromArgs(args);
        QCOMPARE(request.toString(), text);
        if (request.isNull()) {
            QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"%1\"").arg(args.toString())});
            return;
        }
        QCOMPARE(capture.records().size(), 0);
        // Writing fills in the optional element: the two-element row comes back as three, and the
        // four-element row loses its extra one.
        QCOMPARE(request.toArgs().count(), 3);
    }

    // The server time follows the same rule as the request's optional element: 0 when absent,
    // refusal of the whole response when its tag is not Int64.
    void pingResponseReading_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("PingResponse[requestId()=1, ") + NoErrorText;
        QTest::newRow("two elements") << QByteArray(Elements().int32(1).int64(1000))
                                      << head + ", m_clientTimestampUtcInMillis=1000, m_serverTimestampUtcInMillis=0]";
        QTest::newRow("three elements")
            << QByteArray(Elements().int32(1).int64(1000).int64(1767225600015))
            << head + ", m_clientTimestampUtcInMillis=1000, m_serverTimestampUtcInMillis=1767225600015]";
        QTest::newRow("element 2 an Int16")
            << QByteArray(Elements().int32(1).int64(1000).int16(3)) << "PingResponse[Null]";
    }
    void pingResponseReading()
    {
        QFETCH(QByteArray, elements);
        QFETCH(QString, text);
        test_support::LogCapture capture;
        const PingResponse response = PingResponse::fromArgs(protocol_test::args(elements));
        QCOMPARE(response.toString(), text);
        // One line for a refused response and silence otherwise, even when the server time is
        // missing.
        QCOMPARE(capture.messages().size(), response.isNull() ? 1 : 0);
    }

    void pingErrorResponseSendsTwoZeros()
    {
        const PingResponse response(8, ResponseError(QStringLiteral("late")));
        // The error lives in the object and its text but is not written; two zero timestamps
        // follow the request id instead.
        QCOMPARE(response.toArgs().toByteArray(), QByteArray(Elements().int32(8).int64(0).int64(0)));
        QCOMPARE(response.toString(),
                 QStringLiteral("PingResponse[requestId()=8, error()=ResponseError[m_errorCode.name()=CommonError, "
                                "m_errorText=late], m_clientTimestampUtcInMillis=0, m_serverTimestampUtcInMillis=0]"));
        QCOMPARE(PingResponse(8, 1000, 1010).error(), ResponseError());
    }

    // Each expected entry starts with its own comma because it is spliced in right after the error
    // text. Input without a whole record thus adds nothing.
    void pingScoresDecoding_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("entries");
        const QByteArray first = scoreRecord("0100000000000000", "1400", "0300");
        const QByteArray second = scoreRecord("0200000000000000", "0500", "0100");
        QTest::newRow("empty") << QByteArray() << QString();
        // 11 / 12 gives 0 whole records, which reads as no scores and not as a refusal.
        QTest::newRow("11 bytes") << first.left(11) << QString();
        QTest::newRow("one record") << first << ", 1=PingScore[m_latencyInMillis=20, m_jitterInMillis=3]";
        // 25 bytes are two records of 12 and one left over; the odd byte is dropped without a log
        // line.
        QTest::newRow("25 bytes") << first + second + QByteArray(1, '\x7f')
                                  << ", 1=PingScore[m_latencyInMillis=20, m_jitterInMillis=3]"
                                     ", 2=PingScore[m_latencyInMillis=5, m_jitterInMillis=1]";
        // Eight ff bytes are -1 as a signed id, expected ahead of 2 although they come second in
        // the input. Unsigned ordering would put them last.
        QTest::newRow("ids in signed order") << second + scoreRecord("ffffffffffffffff", "0100", "0000")
                                             << ", -1=PingScore[m_latencyInMillis=1, m_jitterInMillis=0]"
                                                ", 2=PingScore[m_latencyInMillis=5, m_jitterInMillis=1]";
        // Low byte first, the id is 0x12a05f200, which is 5000000000 and needs more than 32 bits.
        // The values are signed 16-bit: ffff is -1, and 0080 is 0x8000, or -32768.
        QTest::newRow("user id above 2^31") << scoreRecord("00f2052a01000000", "ffff", "0080")
                                            << ", 5000000000=PingScore[m_latencyInMillis=-1, m_jitterInMillis=-32768]";
    }
    void pingScoresDecoding()
    {
        QFETCH(QByteArray, records);
        QFETCH(QString, entries);
        test_support::LogCapture capture;
        const PingScoresResponse response = PingScoresResponse::fromArgs(Elements().int32(3).bytes(records).list());
        QVERIFY(!response.isNull());
        QCOMPARE(response.toString(),
                 QStringLiteral("PingScoresResponse[requestId()=3, ") + NoErrorText + entries + "]");
        QCOMPARE(response.pingScores().size(), int(records.size() / 12));
        QCOMPARE(capture.records().size(), 0);
        // Written again: whole records only, in id order, reading back the same.
        const ArgList written = PingScoresResponse(3, response.pingScores()).toArgs();
        QByteArray writtenRecords;
        QVERIFY(written.getByteArray(1, &writtenRecords));
        // For the 25-byte row, 25 / 12 * 12 is 24, so the stray byte is not written again. With no
        // scores the byte array is still present as element 1, just empty.
        QCOMPARE(writtenRecords.size(), int(records.size() / 12 * 12));
        QCOMPARE(PingScoresResponse::fromArgs(written).toString(), response.toString());
    }

    void pingScoresEncoding()
    {
        PingScoresResponse::Fields::pingScores::Value scores;
        scores.insert(1, PingScore(20, 3));
        QCOMPARE(PingScoresResponse(4, scores).toArgs().toByteArray(),
                 QByteArray(Elements().int32(4).bytes(QByteArray::fromHex("0100000000000000"
                                                                          "1400"
                                                                          "0300"))));

        // One user's two sessions: two entries, the later read first, so they
        // encode in the opposite order.
        const QByteArray older = scoreRecord("0700000000000000", "0a00", "0100");
        const QByteArray newer = scoreRecord("0700000000000000", "1e00", "0200");
        const PingScoresResponse twoSessions =
            PingScoresResponse::fromArgs(Elements().int32(4).bytes(older + newer).list());
        // A repeated user id does not overwrite the earlier entry; both sessions remain under id
        // 7.
        QCOMPARE(twoSessions.pingScores().size(), 2);
        QCOMPARE(twoSessions.pingScores().values(7).size(), 2);
        QCOMPARE(twoSessions.toArgs().toByteArray(), QByteArray(Elements().int32(4).bytes(newer + older)));

        // Opened after the reads above, so it holds just the line from the refusal below.
        test_support::LogCapture capture;
        const PingScoresResponse refused = PingScoresResponse::fromArgs(Elements().int32(4).string("x").list());
        QVERIFY(refused.isNull() && refused.pingScores().isEmpty());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:4, String[x]]\"")});
    }

    // After the request id come pairs of an Int64 key and an Int16 vector. Faults inside a pair
    // are tolerated silently, unlike a wrong tag in the ping messages.
    void pingTimesDecoding_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<QString>("times");
        QTest::newRow("request id alone") << QByteArray(Elements().int32(2)) << "PingTimes[]";
        // A key of the wrong tag reads as 0, while its times are kept.
        QTest::newRow("String key") << QByteArray(Elements().int32(2).string("x").int16Vector({40, 41}))
                                    << "PingTimes[0={40, 41}]";
        QTest::newRow("key without times") << QByteArray(Elements().int32(2).int64(9)) << "PingTimes[9={}]";
        // The Int32 leaves user 9 with no times, but the pair is still consumed whole, so key 3
        // and its vector are read next. Sorting then prints 3 before 9.
        QTest::newRow("times of another tag, reading goes on")
            << QByteArray(Elements().int32(2).int64(9).int32(40).int64(3).int16Vector({7})) << "PingTimes[3={7}, 9={}]";
    }
    void pingTimesDecoding()
    {
        QFETCH(QByteArray, elements);
        QFETCH(QString, times);
        test_support::LogCapture capture;
        const PingTimesResponse response = PingTimesResponse::fromArgs(protocol_test::args(elements));
        QVERIFY(!response.isNull());
        QCOMPARE(response.toString(),
                 QStringLiteral("PingTimesResponse[requestId()=2, ") + NoErrorText + ", m_pingTimes=" + times + "]");
        QCOMPARE(capture.records().size(), 0);
        const ArgList written = response.toArgs();
        // One request id plus two elements for each entry: the "key without times" row arrives as
        // 2 elements and leaves as 1 + 2 * 1 = 3, since an empty vector is written.
        QCOMPARE(written.count(), 1 + 2 * response.pingTimes().size());
        // Holds as long as no row repeats a user id: entries with equal ids swap places on each
        // read, so the text would differ.
        QCOMPARE(PingTimesResponse::fromArgs(written).toString(), response.toString());
    }

    void pingTimesEncoding()
    {
        PingTimes times;
        times.insert(12, {30, 31});
        // Inserted after 12 but written before it, because entries go out in signed id order. Its
        // empty list still takes up a vector element, which keeps the pairs aligned.
        times.insert(-4, {});
        QCOMPARE(PingTimesResponse(6, times).toArgs().toByteArray(),
                 QByteArray(Elements().int32(6).int64(-4).int16Vector({}).int64(12).int16Vector({30, 31})));
        QCOMPARE(PingTimesResponse(6, PingTimes()).toArgs().toByteArray(), QByteArray(Elements().int32(6)));

        // One user's two sessions: the later read first, so written in the opposite order.
        const PingTimesResponse twoSessions =
            PingTimesResponse::fromArgs(Elements().int32(6).int64(5).int16Vector({1}).int64(5).int16Vector({2}).list());
        QCOMPARE(twoSessions.pingTimes().toString(), QStringLiteral("PingTimes[5={2}, 5={1}]"));
        QCOMPARE(twoSessions.toArgs().toByteArray(),
                 QByteArray(Elements().int32(6).int64(5).int16Vector({2}).int64(5).int16Vector({1})));
        test_support::LogCapture capture;
        // A wrong tag on the request id refuses the list, even though wrong tags on keys and times
        // are tolerated.
        QVERIFY(PingTimesResponse::fromArgs(Elements().int64(6).list()).isNull());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int64:6]\"")});
    }

    void requestsForScoresAndTimes()
    {
        QCOMPARE(PingScoresRequest::fromArgs(Elements().int32(3).list()).toString(),
                 QStringLiteral("PingScoresRequest[requestId()=3]"));
        QCOMPARE(PingTimesRequest::fromArgs(Elements().int32(3).int32(10).list()).toString(),
                 QStringLiteral("PingTimesRequest[requestId()=3, m_maxPingTimesCount=10]"));
        test_support::LogCapture capture;
        // The count is required: without it the request is null and reports 0, with the usual log
        // line.
        const PingTimesRequest refused = PingTimesRequest::fromArgs(Elements().int32(3).list());
        QVERIFY(refused.isNull());
        QCOMPARE(refused.maxPingTimesCount(), 0);
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong args: \"ArgList[Int32:3]\"")});
    }

    // The factory reads a list under its type's class, whatever else it fits.
    void factoryReadsByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Both rows feed the same three elements, 1, 1000 and 12, so the type number alone decides
        // the outcome.
        QTest::newRow("as a ping") << 3
                                   << "PingRequest[requestId()=1, m_clientTimestampUtcInMillis=1000, "
                                      "m_previousRoundTripTimeInMillis=12]"
                                   << QStringList();
        // The login class cannot read these elements, so no message results and two lines are
        // logged in this order: the refusal, then the failed creation.
        QTest::newRow("as a login") << 7 << QString()
                                    << QStringList {QStringLiteral("Wrong args:"),
                                                    QStringLiteral("Cannot create LoginRequest from QByteArray")};
    }
    void factoryReadsByType()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        // The smart pointer takes over the object the factory returns, which is null for the login
        // row; hence the null checks below.
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(
            protocol_test::payload(quint16(type), Elements().int32(1).int64(1000).int16(12))));
        QCOMPARE(message ? message->toString() : QString(), text);
        QCOMPARE(capture.messages(), lines);
        if (message)
            QVERIFY(dynamic_cast<PingRequest *>(message.get()));
    }
};

// The .moc include must stay after the class, because the meta-object code generated for it needs
// the full definition.
TOLVAR_TEST_CLASS(PingMessagesTest)
#include "tst_ping_messages.moc"
