/*
 * Checks the messages that carry audio, camera and screen data, together with the key frame and
 * intercom messages around them. One payload list feeds both the golden rows and the rows that are
 * one element short, while reading_data adds hand-made bytes that textOf reads by type number. The
 * remaining slots look at messages built in memory: the element form of a summary, the defaults of
 * null messages, the printed size of large data and the requests that have an error response.
 * Expected texts for nested frames and summaries come from the toString of an equal object, so
 * those rows follow a change in the nested text.
 */
#include "client_server_protocol/audio_frame_event.h"
#include "client_server_protocol/camera_snapshot_broadcast.h"
#include "client_server_protocol/key_frame_for_screen_sharing_required_event.h"
#include "client_server_protocol/key_frame_for_screen_sharing_required_request.h"
#include "client_server_protocol/notify_screen_sharing_finished_command.h"
#include "client_server_protocol/screen_video_frame_event.h"
#include "client_server_protocol/send_screen_video_frame_request.h"
#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"
#include "client_server_protocol/transmit_audio_frame_command.h"
#include "client_server_protocol/transmit_svc_video_frame_request.h"
#include "client_server_protocol/user_intercom_summaries_request.h"
#include "client_server_protocol/user_intercom_summary_updated_event.h"
#include "element_rows.h"
#include "golden_rows.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;

namespace {

// The shared text of an absent error; the response rows below place it after their request id.
const QString NoError = protocol_test::noErrorText();

// Selects the class by the type number of the row. A type used in reading_data has to be among
// these classes.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        CameraSnapshotBroadcast, NotifyScreenSharingFinishedCommand, UserIntercomSummaryUpdatedEvent,
        UserIntercomSummariesRequest, TransmitAudioFrameCommand, AudioFrameEvent, TransmitSvcVideoFrameRequest,
        SvcVideoFrameEventConfirmationCommand, SendScreenVideoFrameRequest, SendScreenVideoFrameResponse,
        ScreenVideoFrameEvent, KeyFrameForScreenSharingRequiredRequest, KeyFrameForScreenSharingRequiredResponse,
        KeyFrameForScreenSharingRequiredEvent>(type, args);
}

// The single source for both table tests, so they cannot drift apart in the payloads they cover.
QList<protocol_golden::GoldenPayload> golden()
{
    return protocol_golden::mediaStreamGoldenPayloads();
}

} // namespace

class MediaStreamMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        // Set up once with the list; after that a call gives a payload name and the text expected
        // for it.
        const auto row = protocol_test::goldenRowsOf(golden());
        // These values have to equal those in the payload, because the expected text of the
        // request is made from this object: number 813, no key frame, one layer of 160x90 and an
        // original size of 1280x720.
        const SvcVideoFrame frame(813, false,
                                  {SvcVideoFrameLayer(QSize(160, 90), 100, QByteArray::fromHex("0000000141e0"))},
                                  QSize(1280, 720));
        // Must match the summary in the payload. The braced lists are, in order, receive audio,
        // stream audio, receive camera and stream camera.
        const UserIntercomSummary summary(41, {3, 7}, {3}, {}, {9});
        row("camera_snapshot_broadcast", "CameraSnapshotBroadcast[m_userId=41, m_cameraSnapshotImageData.size()=10]");
        row("notify_screen_sharing_finished_command", "NotifyScreenSharingFinishedCommand[m_roomId=7]");
        row("user_intercom_summary_updated_event",
            "UserIntercomSummaryUpdatedEvent[m_userIntercomSummary=" + summary.toString() + "]");
        row("user_intercom_summaries_request", "UserIntercomSummariesRequest[requestId()=121]");
        // Audio bytes appear in texts as their size, 160 here, so this row would not notice a
        // change in their content.
        row("transmit_audio_frame_command", "TransmitAudioFrameCommand[m_serializedAudioFrame.size()=160]");
        row("audio_frame_event",
            "AudioFrameEvent[m_senderUserId=41, m_audioChannelId=2, m_serializedAudioFrame.size()=160]");
        row("transmit_svc_video_frame_request",
            "TransmitSvcVideoFrameRequest[requestId()=122, m_svcVideoFrame=" + frame.toString() + "]");
        row("svc_video_frame_event_confirmation_command",
            "SvcVideoFrameEventConfirmationCommand[m_svcVideoFrameEventId=9001, "
            "m_clientUtcTimestampInMillis=1767225600250]");
        // The label says length() where the audio rows say size(). It is part of the expected
        // text, so the two spellings cannot be exchanged.
        row("send_screen_video_frame_request",
            "SendScreenVideoFrameRequest[requestId()=123, m_roomId=7, m_screenVideoFrameData.length()=4]");
        row("send_screen_video_frame_response",
            "SendScreenVideoFrameResponse[requestId()=123, error()=" + NoError + "]");
        row("screen_video_frame_event",
            "ScreenVideoFrameEvent[m_roomId=7, m_screenPublisherUserId=41, m_screenVideoFrameData.length()=4]");
        row("key_frame_for_screen_sharing_required_request",
            "KeyFrameForScreenSharingRequiredRequest[requestId()=124, m_roomId=7, m_screenPublisherUserId=41]");
        row("key_frame_for_screen_sharing_required_response",
            "KeyFrameForScreenSharingRequiredResponse[requestId()=124, error()=" + NoError + "]");
        // This event prints isNull() even when it is not null; nullMessages checks the other
        // value.
        row("key_frame_for_screen_sharing_required_event",
            "KeyFrameForScreenSharingRequiredEvent[isNull()=false, m_roomId=7]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // QTest feeds the rows of the first slot to the second by name. Both sides come from the
    // shared helpers, which get the same payloads as the golden rows.
    void oneElementShort_data() { protocol_test::addShortRows(golden()); }
    void oneElementShort() { protocol_test::checkShortRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        // Empty bytes stand for a null frame. The request stays valid and keeps its id 7, so a
        // reader has to check the frame separately.
        QTest::newRow("163 null frame") << 163 << QByteArray(Elements().int32(7).bytes(QByteArray()))
                                        << "TransmitSvcVideoFrameRequest[requestId()=7, m_svcVideoFrame="
                                               + SvcVideoFrame().toString() + "]"
                                        << QStringList();
        // Two bytes that do not form a frame fail the complete request, including the request id 7
        // that was readable, and the arguments are logged.
        const QByteArray badFrame = Elements().int32(7).bytes("\x01\x02");
        QTest::newRow("163 frame 01 02") << 163 << badFrame << "TransmitSvcVideoFrameRequest[Null]"
                                         << QStringList {protocol_test::wrongArgs(badFrame)};
        // A summary takes a user id and four lists; with three lists there are four elements
        // instead of five.
        const QByteArray threeLists = Elements().int64(5).int64Vector({}).int64Vector({}).int64Vector({});
        QTest::newRow("146 three lists") << 146 << threeLists << "UserIntercomSummaryUpdatedEvent[Null]"
                                         << QStringList {protocol_test::wrongArgs(threeLists)};
        // Three elements are there, as the event needs, but the channel id is an Int64. The value
        // 2 would fit a smaller type, yet no conversion is tried.
        const QByteArray int64Channel = Elements().int64(41).int64(2).bytes("");
        QTest::newRow("162 Int64 channel")
            << 162 << int64Channel << "AudioFrameEvent[Null]" << QStringList {protocol_test::wrongArgs(int64Channel)};
        // An empty error element is read as no error, which is how a successful response travels.
        QTest::newRow("246 [9, empty]") << 246 << QByteArray(Elements().int32(9).bytes(""))
                                        << "SendScreenVideoFrameResponse[requestId()=9, error()=" + NoError + "]"
                                        << QStringList();
        // The room id is present and the publisher id is missing. The request is refused instead
        // of taking a default of -1 for the publisher.
        const QByteArray onlyRoom = Elements().int32(3).int64(10);
        QTest::newRow("311 [3, 10]") << 311 << onlyRoom << "KeyFrameForScreenSharingRequiredRequest[Null]"
                                     << QStringList {protocol_test::wrongArgs(onlyRoom)};
    }
    void reading() { protocol_test::checkReadingRow(textOf); }

    void summaryTravelsAsFiveElements()
    {
        // With four empty sets the count of five below shows that an empty set is still written as
        // an element and not skipped.
        const UserIntercomSummary summary(5, {}, {}, {}, {});
        const ArgList args = UserIntercomSummaryUpdatedEvent(summary).toArgs();
        QCOMPARE(args.count(), 5);
        const UserIntercomSummaryUpdatedEvent back = UserIntercomSummaryUpdatedEvent::fromArgs(args);
        // Empty sets are a valid summary, so the event read back must not count as null.
        QVERIFY(!back.isNull());
        QCOMPARE(back.userIntercomSummary().toString(), summary.toString());
        QCOMPARE(back.userIntercomSummary().userId(), qint64(5));
    }

    // Room and publisher ids start at -1, but a request id starts at 0. Code that looks for an
    // unset value has to test for the right one.
    void nullMessages()
    {
        const KeyFrameForScreenSharingRequiredRequest request;
        QCOMPARE(request.roomId(), qint64(-1));
        QCOMPARE(request.screenPublisherUserId(), qint64(-1));
        QCOMPARE(request.requestId(), 0);
        QCOMPARE(SendScreenVideoFrameRequest().roomId(), qint64(-1));
        QCOMPARE(KeyFrameForScreenSharingRequiredEvent().toString(),
                 QStringLiteral("KeyFrameForScreenSharingRequiredEvent[isNull()=true, m_roomId=-1]"));
        // The nested frame of a default request is a null frame, the same state that empty bytes
        // give in the row "163 null frame".
        QVERIFY(TransmitSvcVideoFrameRequest().svcVideoFrame().isNull());
    }

    // Frames and images are shared by copies and printed as their sizes.
    void bytesAreSharedAndPrintedAsSizes()
    {
        // Large enough that printing its content would show at once in the text; the expected text
        // holds the number 50000 in its place.
        const QByteArray image(50000, '\x7f');
        const CameraSnapshotBroadcast snapshot =
            CameraSnapshotBroadcast::fromArgs(Elements().int64(41).bytes(image).list());
        QVERIFY(snapshot.toString().contains(QLatin1String("m_cameraSnapshotImageData.size()=50000")));
        // The clone is owned here, and the static_cast below does no check of its own: it relies
        // on clone() returning the same class as the original.
        const std::unique_ptr<NetworkMessage> copy(snapshot.clone());
        QCOMPARE(static_cast<const CameraSnapshotBroadcast &>(*copy).cameraSnapshotImageData().constData(),
                 snapshot.cameraSnapshotImageData().constData());
        const AudioFrameEvent event(41, 2, QByteArray(160, 'a'));
        const AudioFrameEvent eventCopy(event);
        QCOMPARE(eventCopy.serializedAudioFrame().constData(), event.serializedAudioFrame().constData());
    }

    void errorResponses()
    {
        const ResponseError error(QStringLiteral("Not sharing"));
        const QSharedPointer<NetworkMessage> response =
            NetworkMessage::createErrorResponse(SendScreenVideoFrameRequest(5, 7, QByteArray()), error);
        QVERIFY(response);
        // toArgs() leaves out the message type, so the expected value is just the request id 5 and
        // the error bytes.
        QCOMPARE(response->toArgs().toByteArray(), QByteArray(Elements().int32(5).bytes(error.toByteArray())));
        // The result can be null: for these two requests the factory builds no error response.
        // Callers have to check the pointer before they use it.
        QVERIFY(!NetworkMessage::createErrorResponse(KeyFrameForScreenSharingRequiredRequest(5, 7, 41), error));
        QVERIFY(!NetworkMessage::createErrorResponse(UserIntercomSummariesRequest(5), error));
    }
};

// Makes the class known to the test runner; the .moc file below belongs to the Q_OBJECT in this
// .cpp file and has to follow the class.
TOLVAR_TEST_CLASS(MediaStreamMessagesTest)
#include "tst_media_stream_messages.moc"
