/*
 * Checks the byte form, the text form and the log output of small value records, among them
 * session settings, ping history, server health, intercom rooms and message recipients.
 * Data-driven slots take their rows from the slot of the same name ending in _data, which Qt Test
 * runs first. Where parsing may fail, a LogCapture is created before the call under test, and both
 * the returned value and the captured messages are compared. The comparisons are exact, so
 * renaming a printed field, reordering the fields or rewording a log message shows up here.
 */
#include "persistent_data_entities/client_os_type.h"
#include "persistent_data_entities/intercom_peers.h"
#include "persistent_data_entities/ping_time_history.h"
#include "persistent_data_entities/ping_times.h"
#include "persistent_data_entities/presence_status.h"
#include "persistent_data_entities/svc_video_frame.h"
#include "persistent_data_entities/text_message_broadcast_recipients.h"
#include "persistent_data_entities/tolvar_server_health.h"
#include "persistent_data_entities/user_intercom_summary.h"
#include "persistent_data_entities/user_session_info.h"
#include "persistent_data_entities/user_session_settings.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>

namespace {

using Times = QVector<qint16>;

// Uses the real ArgList encoder, so the rows spell out bytes by hand only for malformed input.
// Each bool takes two bytes, a type tag 01 and then 00 or 01, as the bytes in settingsForm show.
QByteArray bools(const QList<bool> &values)
{
    ArgList args;
    for (const bool value : values)
        args.appendBool(value);
    return args.toByteArray();
}

// A log line without source position, in the category "default".
bool isBareCritical(const test_support::CapturedLog &record)
{
    return record.type == QtCriticalMsg && record.file.isEmpty() && record.line == 0 && record.function.isEmpty()
           && record.category == QLatin1String("default");
}

} // namespace

class SessionRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void enumerations()
    {
        // Has to exist before the lookups. Valid numbers must log nothing, and the same capture
        // then collects the two failures.
        test_support::LogCapture capture;
        QCOMPARE(ClientOsType::fromInt(5).name(), QStringLiteral("iOS"));
        QCOMPARE(PresenceStatus::fromInt(7).name(), QStringLiteral("BusyMeeting"));
        QVERIFY(capture.records().isEmpty());

        // An unknown number gives a fallback value that can still be used: 6 lies one past iOS,
        // and 4 is no valid status although 7 is one.
        QCOMPARE(ClientOsType::fromInt(6).name(), QStringLiteral("Unknown"));
        QCOMPARE(PresenceStatus::fromInt(4).name(), QStringLiteral("Undefined"));
        // Messages are kept in call order and carry only the number, not the enumeration that
        // rejected it.
        QCOMPARE(capture.messages(), (QStringList {"Unexpected intValue: 6", "Unexpected intValue: 4"}));
        QVERIFY(isBareCritical(capture.records().at(0)));
        QVERIFY(isBareCritical(capture.records().at(1)));

        // Walks 0 to 5, so renumbering that moves the mobile types away from 4 and 5 is noticed.
        for (int i = 0; i <= 5; ++i)
            QCOMPARE(ClientOsType::fromInt(i).isMobile(), i == 4 || i == 5);
    }

    // The columns are the raw bytes, the text of the parsed settings and the one expected log
    // message, where an empty string stands for no message.
    void settingsFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("log");
        // Two flags are enough: the absent third one is read as false and nothing is logged.
        QTest::newRow("two bools") << bools({true, false})
                                   << "UserSessionSettings[m_isVoiceEchoEnabled=true, "
                                      "m_isScreenSharingEchoEnabled=false, m_isVideoEchoEnabled=false]"
                                   << QString();
        QTest::newRow("four bools") << bools({false, true, true, false})
                                    << "UserSessionSettings[m_isVoiceEchoEnabled=false, "
                                       "m_isScreenSharingEchoEnabled=true, m_isVideoEchoEnabled=true]"
                                    << QString();
        // The appended tag 02 with value 01 decodes as Int8:1. The list itself is readable, but
        // its third argument has the wrong type, so the whole result is null rather than partly
        // filled.
        QByteArray int8Third = bools({true, false});
        int8Third += QByteArray::fromHex("0201");
        QTest::newRow("Int8 third") << int8Third << "UserSessionSettings[Null]"
                                    << "Wrong args: \"ArgList[Bool:true, Bool:false, Int8:1]\"";
        // One flag is below the minimum of two, so the value that was read is dropped as well.
        QTest::newRow("one bool") << bools({true}) << "UserSessionSettings[Null]"
                                  << "Wrong args: \"ArgList[Bool:true]\"";
        // A lone tag 01 without its value byte already fails while the list is decoded, hence the
        // different message.
        QTest::newRow("not a list") << QByteArray::fromHex("01") << "UserSessionSettings[Null]"
                                    << "Cannot create ArgList from QByteArray";
    }
    void settingsFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(QString, log);
        test_support::LogCapture capture;
        // Comparing the text tells a null result from settings with three false flags, because
        // null prints as Null.
        QCOMPARE(UserSessionSettings::fromByteArray(bytes).toString(), expected);
        // An empty column has to become an empty list, since QStringList {log} would demand one
        // empty message.
        QCOMPARE(capture.messages(), log.isEmpty() ? QStringList() : QStringList {log});
        if (!log.isEmpty())
            QVERIFY(isBareCritical(capture.records().first()));
    }

    void settingsForm()
    {
        const UserSessionSettings settings(true, false, true);
        // Three pairs of tag and value: 0101 true, 0100 false, 0101 true. The writer emits all
        // three flags, although the parser accepts two.
        QCOMPARE(settings.toByteArray(), QByteArray::fromHex("010101000101"));
        // Null settings are written as three false flags, so the bytes do not record the null
        // state. In memory the two stay different, as the next comparison but one requires.
        QCOMPARE(UserSessionSettings().toByteArray(), QByteArray::fromHex("010001000100"));
        QVERIFY(!(UserSessionSettings::fromByteArray(settings.toByteArray()) != settings));
        QVERIFY(UserSessionSettings() != UserSessionSettings(false, false, false));
        // Only the third flag differs, the one that may be absent from the input.
        QVERIFY(settings != UserSessionSettings(true, false, false));
    }

    void sessionInfo()
    {
        QCOMPARE(UserSessionInfo().toString(), QStringLiteral("UserSessionInfo[Null]"));
        // The address is read from the high byte down: C0 = 192, A8 = 168, 00 = 0, 01 = 1. The
        // hash bytes are printed as hex.
        const UserSessionInfo info(QByteArray::fromHex("0a0b"), 1234, 0xC0A80001, ClientOsType::Android);
        QCOMPARE(info.toString(), QStringLiteral("UserSessionInfo[m_userSessionIdHash=0a0b, "
                                                 "m_userSessionCreatedUtcInMillis=1234, "
                                                 "m_clientIpV4Address=192.168.0.1, m_clientOsType.name()=Android]"));
    }

    void pingHistory()
    {
        PingTimeHistory history;
        // An empty history scores zero, so the mean must not be divided by a count of zero. The
        // casts are there because QCOMPARE wants the same type on both sides.
        QCOMPARE(history.score().latencyInMillis(), qint16(0));
        QCOMPARE(history.score().jitterInMillis(), qint16(0));
        QCOMPARE(history.last(3), Times());

        // Adds one entry more than the history holds: with room for 64, the 1 is pushed out and 2
        // to 65 remain, oldest first.
        for (int i = 1; i <= 65; ++i)
            history.add(qint16(i));
        // Asking for more than is stored returns what there is, without padding.
        const Times all = history.last(100);
        QCOMPARE(all.size(), 64);
        QCOMPARE(all.first(), qint16(2));
        QCOMPARE(all.last(), qint16(65));
        QCOMPARE(history.last(3), (Times {63, 64, 65}));
        QCOMPARE(history.last(0), Times());
        QCOMPARE(history.last(-1), Times());
        history.clear();
        QCOMPARE(history.last(5), Times());
    }

    void pingScore_data()
    {
        QTest::addColumn<Times>("times");
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("jitter");
        // Latency is the integer mean, 70 / 3 = 23. Jitter is the mean size of the steps between
        // neighbours, (10 + 20) / 2 = 15, so its divisor is one less than the number of entries.
        QTest::newRow("10 20 40") << Times {10, 20, 40} << 23 << 15;
        // A single entry has no neighbour, so jitter must be 0 without a division by zero steps.
        QTest::newRow("single") << Times {30} << 30 << 0;
        QTest::newRow("empty") << Times() << 0 << 0;
        // The steps +20, -20, +20 count by their size. Added with their signs they would give 20 /
        // 3 = 6 instead of 20.
        QTest::newRow("alternating") << Times {10, 30, 10, 30} << 20 << 20;
        // The mean is -7 / 2 = -3 in C++ integer division, where rounding down would give -4.
        QTest::newRow("truncates toward zero") << Times {-3, -4} << -3 << 1;
        // The sum is 64 * 32767 = 2097088, far beyond qint16, so it has to be gathered in a wider
        // type.
        QTest::newRow("large values") << Times(64, 32767) << 32767 << 0;
        // The mean is -1 / 2 = 0. The single step is 65535, which does not fit qint16, so the
        // jitter is capped at 32767.
        QTest::newRow("largest swings") << Times {-32768, 32767} << 0 << 32767;
    }
    void pingScore()
    {
        QFETCH(Times, times);
        QFETCH(int, latency);
        QFETCH(int, jitter);
        PingTimeHistory history;
        for (const qint16 time : times)
            history.add(time);
        const PingScore score = history.score();
        QCOMPARE(int(score.latencyInMillis()), latency);
        QCOMPARE(int(score.jitterInMillis()), jitter);
    }

    void pingTexts()
    {
        QCOMPARE(PingScore(23, 15).toString(), QStringLiteral("PingScore[m_latencyInMillis=23, m_jitterInMillis=15]"));
        PingTimes times;
        times.insert(9, Times {1});
        // Both inserts under key 2 are kept. The text runs by ascending key, and within a key the
        // latest insert comes first, hence {7} before {5, 6}.
        times.insert(2, Times {5, 6});
        times.insert(2, Times {7});
        QCOMPARE(times.toString(), QStringLiteral("PingTimes[2={7}, 2={5, 6}, 9={1}]"));
        QCOMPARE(PingTimes().toString(), QStringLiteral("PingTimes[]"));
    }

    void health()
    {
        QCOMPARE(TolvarServerHealth().toString(), QStringLiteral("TolvarServerHealth[Null]"));
        // The arguments all differ, so two swapped fields would change the text.
        const TolvarServerHealth health(1, 2, 3, 4, 5, 6, 7, 8, 0.5, 12.25, 1234567, 9, 10, 11, 12);
        // Floating-point values print with six significant digits, which turns 1234567 into
        // 1.23457e+06.
        QCOMPARE(health.toString(),
                 QStringLiteral("TolvarServerHealth[m_serverUptimeInMillis=1, m_samplingTimestampInMillis=2, "
                                "m_totalDiskSpaceInBytes=3, m_diskSpaceUsedByDatabaseInBytes=4, "
                                "m_diskSpaceUsedByAttachmentsInBytes=5, m_totalRamInBytes=6, m_freeRamInBytes=7, "
                                "m_ramUsedByCurrentProcessInBytes=8, m_totalCpuUsageInPercents=0.5, "
                                "m_cpuUsageByCurrentProcessInPercents=12.25, "
                                "m_cpuUsageByMainThreadInPercents=1.23457e+06, m_tcpDataInputInBytesPerSecond=9, "
                                "m_tcpDataOutputInBytesPerSecond=10, m_udpDataInputInBytesPerSecond=11, "
                                "m_udpDataOutputInBytesPerSecond=12]"));
        QCOMPARE(health.udpDataOutputInBytesPerSecond(), 12);
    }

    void intercom()
    {
        // Room ids are sorted and stripped of duplicates, so {9, 3, 9} becomes {3, 9} and {2, 2}
        // becomes {2}. Equality therefore ignores the order and repetition of the input.
        const UserIntercomSummary summary(4, {9, 3, 9}, {}, {1}, {2, 2});
        QCOMPARE(summary.peersToReceiveAudioFrom().roomIds(), (QVector<qint64> {3, 9}));
        QCOMPARE(summary, UserIntercomSummary(4, {3, 9}, {}, {1}, {2}));
        QVERIFY(summary != UserIntercomSummary(4, {3, 9}, {}, {1}, {3}));
        // Null is a state of its own, distinct from user 0 with four empty lists.
        QVERIFY(UserIntercomSummary() != UserIntercomSummary(0, {}, {}, {}, {}));
        QCOMPARE(summary.toString(), QStringLiteral("UserIntercomSummary[m_userId=4, "
                                                    "m_peersToReceiveAudioFrom=IntercomPeers[m_roomIds={3, 9}], "
                                                    "m_peersToStreamAudioTo=IntercomPeers[m_roomIds={}], "
                                                    "m_peersToReceiveCameraFrom=IntercomPeers[m_roomIds={1}], "
                                                    "m_peersToStreamCameraTo=IntercomPeers[m_roomIds={2}]]"));
        QCOMPARE(UserIntercomSummary().toString(), QStringLiteral("UserIntercomSummary[Null]"));
    }

    void videoFrame()
    {
        // A default QSize is -1 by -1, not 0 by 0. A default-built frame prints its fields,
        // whereas default-built settings print Null.
        QCOMPARE(SvcVideoFrame().toString(), QStringLiteral("SvcVideoFrame[m_sequenceNumber=0, m_isKeyFrame=false, "
                                                            "m_layers.size()=0, m_originalSize=QSize[-1x-1]]"));
        const SvcVideoFrame frame(7, true, {SvcVideoFrameLayer(QSize(320, 240), 1, QByteArray("a"))}, QSize(640, 480));
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.toString(), QStringLiteral("SvcVideoFrame[m_sequenceNumber=7, m_isKeyFrame=true, "
                                                  "m_layers.size()=1, m_originalSize=QSize[640x480]]"));
    }

    void recipientsFromBytes()
    {
        // The order is fixed: user ids, the all-users flag, room ids, the all-rooms flag. The two
        // lists differ and so do the two flags, so mixing up users and rooms would be noticed.
        ArgList args;
        args.appendInt64Vector({});
        args.appendBool(true);
        args.appendInt64Vector({4});
        args.appendBool(false);
        test_support::LogCapture capture;
        const TextMessageBroadcastRecipients recipients =
            TextMessageBroadcastRecipients::fromByteArray(args.toByteArray());
        QVERIFY(!recipients.isNull());
        QVERIFY(recipients.isSendToAllUsers());
        QCOMPARE(recipients.roomIdsToSendTo(), QVector<qint64> {4});
        QVERIFY(!recipients.isSendToAllRooms());
        QCOMPARE(recipients.toByteArray(), args.toByteArray());
        QCOMPARE(recipients.toString(), QStringLiteral("TextMessageBroadcastRecipients[m_userIdsToSendTo={}, "
                                                       "m_isSendToAllUsers=true, m_roomIdsToSendTo={4}, "
                                                       "m_isSendToAllRooms=false]"));
        // Empty bytes stand for null recipients in both directions and are no error, so the
        // capture must still be empty afterwards.
        QVERIFY(TextMessageBroadcastRecipients::fromByteArray(QByteArray()).isNull());
        QCOMPARE(TextMessageBroadcastRecipients().toByteArray(), QByteArray());
        QVERIFY(capture.records().isEmpty());

        // Leaves three arguments at indexes 0 to 2. Reading index 3 then fails and the result is
        // null, although the first three could be read.
        QVERIFY(args.removeLast());
        QVERIFY(TextMessageBroadcastRecipients::fromByteArray(args.toByteArray()).isNull());
        QCOMPARE(capture.messages(), QStringList {"\"Cannot read bool by index 3\""});
        QVERIFY(isBareCritical(capture.records().first()));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output is included after it to define
// its meta-object code.
TOLVAR_TEST_CLASS(SessionRecordsTest)
#include "tst_session_records.moc"
