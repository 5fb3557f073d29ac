/*
 * Checks how five call and remote-control events turn ArgList elements into objects and back, and
 * what they print and log on odd input. Payload rows name an event by type number and compare its
 * printed text, so one table serves classes with different fields. The other tests build events
 * and end reasons directly to check written bytes, fallbacks and null values. Logging is compared
 * as an exact list of messages, so a surplus line fails like a missing one.
 */
#include "client_server_protocol/call_accepted_event.h"
#include "client_server_protocol/call_end_reason.h"
#include "client_server_protocol/call_ended_event.h"
#include "client_server_protocol/incoming_call_event.h"
#include "client_server_protocol/remote_control_enabled_event.h"
#include "client_server_protocol/remote_user_input_event.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

// The template list holds the classes a type number can select, so rows for a further event need
// its class here.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<IncomingCallEvent, CallAcceptedEvent, CallEndedEvent, RemoteControlEnabledEvent,
                                       RemoteUserInputEvent>(type, args);
}

QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::callEventGoldenPayloads();
}

} // namespace

class CallEventMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        const auto row = protocol_test::goldenRowsOf(golden());
        row("incoming_call_event", "IncomingCallEvent[m_callId=01ab, m_roomId=7, m_callerUserId=41]");
        row("call_accepted_event", "CallAcceptedEvent[m_callId=01ab]");
        row("call_ended_event", "CallEndedEvent[m_callId=01ab, m_reason=Declined]");
        row("remote_control_enabled_event",
            "RemoteControlEnabledEvent[isNull()=false, m_allowerUserId=3, m_roomId=12, m_enabledUserIds=[5,7]]");
        // The event data is printed as a size only, so this text proves that 16 bytes arrived but
        // not which ones.
        row("remote_user_input_event", "RemoteUserInputEvent[m_roomId=12, m_masterUserId=41, m_slaveUserId=3, "
                                       "m_eventData=QByteArray[size=16]]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void oneElementShort_data() { protocol_test::addShortRows(golden()); }
    void oneElementShort() { protocol_test::checkShortRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QByteArray callId = QByteArray::fromHex("a1b2");
        // Reasons run from 0 to 6. A number outside that range still gives a usable event: 9
        // becomes Failed and leaves one log line, and the call id is kept. The conversion to
        // QByteArray is needed because QtTest matches a streamed value to its column by type.
        QTest::newRow("222 reason 9") << 222 << QByteArray(Elements().bytes(callId).int8(9))
                                      << "CallEndedEvent[m_callId=a1b2, m_reason=Failed]"
                                      << QStringList {"Unexpected CallEndReason value: 9"};
        QTest::newRow("222 reason -1") << 222 << QByteArray(Elements().bytes(callId).int8(-1))
                                       << "CallEndedEvent[m_callId=a1b2, m_reason=Failed]"
                                       << QStringList {"Unexpected CallEndReason value: -1"};
        // A wrong element type is harsher than an unknown value: 3 would be Declined as an Int8,
        // but as an Int32 it makes the whole event null. The expected log line is built from the
        // same bytes.
        const QByteArray int32Reason = Elements().bytes(callId).int32(3);
        QTest::newRow("222 Int32 reason")
            << 222 << int32Reason << "CallEndedEvent[Null]" << QStringList {protocol_test::wrongArgs(int32Reason)};
        QTest::newRow("220 fourth element ignored")
            << 220 << QByteArray(Elements().bytes(callId).int64(7).int64(41).int64(1))
            << "IncomingCallEvent[m_callId=a1b2, m_roomId=7, m_callerUserId=41]" << QStringList();
        // An empty user list is valid content: the event is not null and nothing is logged.
        QTest::newRow("263 nobody") << 263 << QByteArray(Elements().int64(3).int64(12).int64Vector({}))
                                    << "RemoteControlEnabledEvent[isNull()=false, m_allowerUserId=3, m_roomId=12, "
                                       "m_enabledUserIds=[]]"
                                    << QStringList();
        QTest::newRow("171 empty data") << 171 << QByteArray(Elements().int64(12).int64(41).int64(3).bytes(""))
                                        << "RemoteUserInputEvent[m_roomId=12, m_masterUserId=41, m_slaveUserId=3, "
                                           "m_eventData=QByteArray[size=0]]"
                                        << QStringList();
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    void reasons()
    {
        QCOMPARE(CallEndedEvent(QByteArray::fromHex("01ab"), CallEndReason::Unanswered).toArgs().toByteArray(),
                 QByteArray(Elements().bytes(QByteArray::fromHex("01ab")).int8(6)));
        QCOMPARE(CallEndedEvent().reason(), CallEndReason(CallEndReason::Failed));
        test_support::LogCapture capture;
        const QStringList names = {
            "Failed", "RemoteEnded", "Canceled", "Declined", "AnsweredElsewhere", "DeclinedElsewhere", "Unanswered"};
        // The index doubles as the numeric value, so the names have to stay in enumeration order;
        // index 3 is Declined.
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(CallEndReason::fromInt(i).value(), i);
            QCOMPARE(CallEndReason::fromInt(i).name(), names.at(i));
        }
        QCOMPARE(capture.records().size(), 0);
        QCOMPARE(CallEndReason::fromInt(7), CallEndReason(CallEndReason::Failed));
        QCOMPARE(capture.messages(), QStringList {"Unexpected CallEndReason value: 7"});
        QVERIFY(capture.records().first().function.contains(QLatin1String("CallEndReason::fromInt")));
        QVERIFY(protocol_test::loggedFrom(capture.records().first(), QStringLiteral("call_end_reason.cpp")));
        capture.clear();
        // The cast puts 12 into the object without passing through fromInt, which would have
        // turned it into Failed. That reaches the fallback in name(), which prints the number and
        // logs at critical level.
        QCOMPARE(CallEndReason(CallEndReason::Value(12)).name(), QStringLiteral("12"));
        QCOMPARE(capture.messages(), QStringList {"Unhandled m_value: 12"});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        QVERIFY(capture.records().first().function.contains(QLatin1String("CallEndReason::name")));
    }

    void nullEvents()
    {
        // A null event of this class prints its fields, with -1 for both ids, while a null
        // IncomingCallEvent prints just [Null]. The empty user list alone would not tell it from a
        // real event.
        QCOMPARE(RemoteControlEnabledEvent().toString(),
                 QStringLiteral("RemoteControlEnabledEvent[isNull()=true, m_allowerUserId=-1, m_roomId=-1, "
                                "m_enabledUserIds=[]]"));
        QCOMPARE(RemoteControlEnabledEvent(3, 12, {}).toArgs().toByteArray(),
                 QByteArray(Elements().int64(3).int64(12).int64Vector({})));
        const RemoteUserInputEvent input;
        QCOMPARE(input.roomId(), qint64(-1));
        QCOMPARE(input.masterUserId(), qint64(-1));
        QCOMPARE(input.slaveUserId(), qint64(-1));
        QCOMPARE(IncomingCallEvent().toString(), QStringLiteral("IncomingCallEvent[Null]"));
    }
};

// The Q_OBJECT class lives in a .cpp, so the moc output has to be included after the class is
// complete.
TOLVAR_TEST_CLASS(CallEventMessagesTest)
#include "tst_call_event_messages.moc"
