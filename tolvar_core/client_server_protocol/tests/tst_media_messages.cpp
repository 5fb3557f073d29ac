/*
 * Checks how intercom, screen sharing, remote control and video frame messages turn into element
 * lists and back. Reading rows pair a type number and raw bytes with the expected text and log
 * messages, and textOf picks the class that reads them; golden rows pair a named payload with its
 * text. The other slots build messages in memory and follow them through toArgs, fromArgs, clone,
 * the factory and createErrorResponse. Much of the comparing is done on toString, so a change in
 * how a message prints itself breaks rows here even when its bytes stay the same. The _data slots
 * add their columns before their rows, as QTest requires.
 */
#include "client_server_protocol/screen_sharing_finished_event.h"
#include "client_server_protocol/set_remote_control_enabled_request.h"
#include "client_server_protocol/set_user_intercom_summary_request.h"
#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/transmit_svc_video_frame_response.h"
#include "client_server_protocol/user_intercom_summaries_response.h"
#include "element_rows.h"
#include "message_rows.h"
#include "record_samples.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace samples = record_samples;

namespace {

// Written out by hand, so the rows also notice a change in how ResponseError prints itself. An
// absent error still prints its code name, with an empty text after it.
const QString NoError = QStringLiteral("ResponseError[m_errorCode.name()=NoError, m_errorText=]");

// The type number of a reading row selects the class from this list. A row for a further message
// type needs its class added here first.
QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<SetUserIntercomSummaryRequest, SetUserIntercomSummaryResponse,
                                       UserIntercomSummariesResponse, ScreenSharingFinishedEvent,
                                       SetRemoteControlEnabledRequest, SetRemoteControlEnabledResponse,
                                       TransmitSvcVideoFrameResponse, SvcVideoFrameEvent>(type, args);
}

// The elements, then one Int64Vector per list.
QByteArray withVectors(const Elements &head, const QList<QVector<qint64>> &vectors)
{
    // The bytes are the plain sequence of elements with no count in front, so two results can be
    // joined with +. Rows with several groups rely on this: 5, 9 and four lists, followed by 10
    // and its lists, read as one message.
    ArgList args = head.list();
    for (const QVector<qint64> &vector : vectors)
        args.appendInt64Vector(vector);
    return args.toByteArray();
}

// The caller passes the ids with their braces: "{3, 7}" gives IntercomPeers[m_roomIds={3, 7}].
QString peers(const QString &ids)
{
    return QStringLiteral("IntercomPeers[m_roomIds=%1]").arg(ids);
}

// The sets must be four texts in the order receive audio, stream audio, receive camera, stream
// camera, because at() requires the index to exist. The user id goes through QString::number since
// the arg overload that fills several places at once takes strings.
QString summaryText(qint64 userId, const QStringList &sets)
{
    return QStringLiteral("UserIntercomSummary[m_userId=%1, m_peersToReceiveAudioFrom=%2, m_peersToStreamAudioTo=%3, "
                          "m_peersToReceiveCameraFrom=%4, m_peersToStreamCameraTo=%5]")
        .arg(QString::number(userId), peers(sets.at(0)), peers(sets.at(1)), peers(sets.at(2)), peers(sets.at(3)));
}

} // namespace

// QTest runs the private slots as tests and takes the rows for a slot from the slot of the same
// name with _data added, so the two names must change together.
class MediaMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        protocol_test::addGoldenColumns();
        // Binds the payload list, so a row gives just a payload name and the text expected for it.
        // The name has to be one that mediaGoldenPayloads knows.
        const auto golden = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(protocol_golden::mediaGoldenPayloads(), name, text);
        };
        // Room 7 appears twice and before 3: the request keeps its lists as they were given. The
        // summaries two rows below hold sorted sets instead.
        golden("set_user_intercom_summary_request",
               "SetUserIntercomSummaryRequest[requestId()=71, m_listenInRoomIds={7, 3, 7}, m_talkToRoomIds={3}, "
               "m_watchVideoInRoomIds={}, m_streamVideoToRoomIds={9}]");
        golden("set_user_intercom_summary_response",
               "SetUserIntercomSummaryResponse[requestId()=71, error()=" + NoError + "]");
        // Two groups after the request id, one for user 41 and one for user 42. User 41 has sets
        // {3, 7}, {3}, {} and {9}; an empty set is still printed, so the four positions stay
        // readable.
        golden("user_intercom_summaries_response", "UserIntercomSummariesResponse[m_requestId=72, m_error=" + NoError
                                                       + ", m_userIntercomSummaries={"
                                                       + summaryText(41, {"{3, 7}", "{3}", "{}", "{9}"}) + ", "
                                                       + summaryText(42, {"{}", "{}", "{7}", "{}"}) + "}]");
        golden("screen_sharing_finished_event", "ScreenSharingFinishedEvent[m_roomId=7, m_screenPublisherUserId=41]");
        golden("set_remote_control_enabled_request",
               "SetRemoteControlEnabledRequest[isNull()=false, requestId()=73, m_roomId=7, m_enabledUserIds=[42,12]]");
        // The one response in this table with a real error, which shows that both the error code
        // and its text survive the trip.
        golden("set_remote_control_enabled_response",
               "SetRemoteControlEnabledResponse[requestId()=73, error()=ResponseError[m_errorCode.name()=CommonError, "
               "m_errorText=Not in the room]]");
        golden("transmit_svc_video_frame_response", "TransmitSvcVideoFrameResponse[requestId()=74, error()=" + NoError
                                                        + ", m_serverUtcTimestampInMillis=1767225600123]");
        // Layers are printed as a count, here 2, so this row says nothing about their bytes;
        // copiesShareTheLayerBytes compares the layers themselves.
        golden("svc_video_frame_event",
               "SvcVideoFrameEvent[m_svcVideoFrameEventId=9001, m_senderUserId=41, m_svcVideoFrame=SvcVideoFrame["
               "m_sequenceNumber=812, m_isKeyFrame=true, m_layers.size()=2, m_originalSize=QSize[1280x720]]]");
        // A null frame does not make the event null: both ids are still printed. The frame part is
        // taken from a default SvcVideoFrame, so this row does not fix how a null frame prints
        // itself.
        golden("svc_video_frame_event_null_frame", "SvcVideoFrameEvent[m_svcVideoFrameEventId=9002, m_senderUserId=41, "
                                                   "m_svcVideoFrame="
                                                       + SvcVideoFrame().toString() + "]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    // A row holds the type number, the bytes, the expected text and the expected log messages.
    // Good input expects an empty list of messages, while a refused one expects both the null text
    // and one "wrong args" message, so a silent failure is caught too.
    void reading_data()
    {
        protocol_test::addReadingColumns();
        // No group at all is valid: the elements after the request id have to be a multiple of
        // five, and zero is one.
        QTest::newRow("148 request id alone")
            << 148 << QByteArray(Elements().int32(5))
            << "UserIntercomSummariesResponse[m_requestId=5, m_error=" + NoError + ", m_userIntercomSummaries={}]"
            << QStringList();
        // One user id and two lists make three elements after the request id, where a group needs
        // five.
        const QByteArray incomplete = withVectors(Elements().int32(5).int64(9), {{1}, {2}});
        QTest::newRow("148 incomplete group") << 148 << incomplete << "UserIntercomSummariesResponse[Null]"
                                              << QStringList {protocol_test::wrongArgs(incomplete)};
        // The first group is whole and the second has two of its five elements, so seven follow
        // the request id. The whole message becomes null; the good first group is not kept.
        const QByteArray secondIncomplete =
            withVectors(Elements().int32(5).int64(9), {{}, {}, {}, {}}) + withVectors(Elements().int64(10), {{}});
        QTest::newRow("148 second group incomplete") << 148 << secondIncomplete << "UserIntercomSummariesResponse[Null]"
                                                     << QStringList {protocol_test::wrongArgs(secondIncomplete)};
        // The count of six elements is right here, so it is the type of the user id alone that
        // fails the message.
        const QByteArray int32Group = withVectors(Elements().int32(5).int32(9), {{}, {}, {}, {}});
        QTest::newRow("148 user id as Int32") << 148 << int32Group << "UserIntercomSummariesResponse[Null]"
                                              << QStringList {protocol_test::wrongArgs(int32Group)};
        // Element types have to match exactly. The value 5 would fit an Int32, but an Int64 is not
        // narrowed to a request id.
        const QByteArray noId = Elements().int64(5);
        QTest::newRow("148 request id as Int64")
            << 148 << noId << "UserIntercomSummariesResponse[Null]" << QStringList {protocol_test::wrongArgs(noId)};
        // Sets, sorted and without repeats, when the summary is built.
        QTest::newRow("148 room ids 4, 2, 4")
            << 148 << withVectors(Elements().int32(5).int64(9), {{4, 2, 4}, {}, {}, {}})
            << "UserIntercomSummariesResponse[m_requestId=5, m_error=" + NoError + ", m_userIntercomSummaries={"
                   + summaryText(9, {"{2, 4}", "{}", "{}", "{}"}) + "}]"
            << QStringList();
        // The counterpart of the row above: the same 4, 2, 4 stays unsorted and repeated, because
        // the request holds plain lists where the summary holds sets.
        QTest::newRow("272 keeps repeated, unsorted ids")
            << 272 << withVectors(Elements().int32(5), {{4, 2, 4}, {9, 9}, {}, {1}})
            << "SetUserIntercomSummaryRequest[requestId()=5, m_listenInRoomIds={4, 2, 4}, m_talkToRoomIds={9, 9}, "
               "m_watchVideoInRoomIds={}, m_streamVideoToRoomIds={1}]"
            << QStringList();
        // Four elements instead of five. A list that is empty must still be sent, since leaving it
        // out changes the count and the meaning of the positions.
        const QByteArray threeLists = withVectors(Elements().int32(5), {{}, {}, {}});
        QTest::newRow("272 three lists") << 272 << threeLists << "SetUserIntercomSummaryRequest[Null]"
                                         << QStringList {protocol_test::wrongArgs(threeLists)};
        // Both elements are present, so this row tests the type of the publisher id and not the
        // count.
        const QByteArray int32Publisher = Elements().int64(7).int32(41);
        QTest::newRow("136 publisher as Int32") << 136 << int32Publisher << "ScreenSharingFinishedEvent[Null]"
                                                << QStringList {protocol_test::wrongArgs(int32Publisher)};
        // This field is joined with a comma and no space inside square brackets, unlike the braces
        // of the other lists. The order is the one received; the golden row with [42,12] shows
        // that the ids are not sorted.
        QTest::newRow("261 ids 3 and 12")
            << 261 << withVectors(Elements().int32(5).int64(7), {{3, 12}})
            << "SetRemoteControlEnabledRequest[isNull()=false, requestId()=5, m_roomId=7, m_enabledUserIds=[3,12]]"
            << QStringList();
        // A refused request of this type prints its default values instead of the word Null. The 5
        // and 7 that could be read are dropped: the request id goes back to 0 and the room id to
        // -1.
        const QByteArray noIds = Elements().int32(5).int64(7);
        QTest::newRow("261 without ids")
            << 261 << noIds
            << "SetRemoteControlEnabledRequest[isNull()=true, requestId()=0, m_roomId=-1, m_enabledUserIds=[]]"
            << QStringList {protocol_test::wrongArgs(noIds)};
        // Empty bytes are the wire form of a null frame, so the event is accepted, keeps its ids 1
        // and 2 and logs nothing.
        QTest::newRow("165 from 1, 2, empty: a null frame")
            << 165 << QByteArray(Elements().int64(1).int64(2).bytes(QByteArray()))
            << "SvcVideoFrameEvent[m_svcVideoFrameEventId=1, m_senderUserId=2, m_svcVideoFrame="
                   + SvcVideoFrame().toString() + "]"
            << QStringList();
        // The nested bytes are well-formed elements, 812 and true, but not a whole frame. Unlike
        // empty bytes, such content makes the complete event null, and the log message shows the
        // outer arguments.
        const QByteArray notAFrame = Elements().int64(1).int64(2).bytes(Elements().int32(812).boolean(true));
        QTest::newRow("165 bytes that are no frame")
            << 165 << notAFrame << "SvcVideoFrameEvent[Null]" << QStringList {protocol_test::wrongArgs(notAFrame)};
        // A frame has to arrive as a byte array element; a String is refused before its content
        // matters.
        const QByteArray stringFrame = Elements().int64(1).int64(2).string(QStringLiteral("frame"));
        QTest::newRow("165 frame as String")
            << 165 << stringFrame << "SvcVideoFrameEvent[Null]" << QStringList {protocol_test::wrongArgs(stringFrame)};
        // The second element is the time, not an error, so error() reports no error after reading.
        QTest::newRow("164 from 4, 123") << 164 << QByteArray(Elements().int32(4).int64(123))
                                         << "TransmitSvcVideoFrameResponse[requestId()=4, error()=" + NoError
                                                + ", m_serverUtcTimestampInMillis=123]"
                                         << QStringList();
        // These bytes serve two rows. For 164 the time is missing, and for 262 below it is the
        // error element.
        const QByteArray onlyFour = Elements().int32(4);
        QTest::newRow("164 from 4") << 164 << onlyFour << "TransmitSvcVideoFrameResponse[Null]"
                                    << QStringList {protocol_test::wrongArgs(onlyFour)};
        // A response without an error has to carry an empty error element; leaving the element out
        // is not the same and makes the message null.
        QTest::newRow("262 request id alone") << 262 << onlyFour << "SetRemoteControlEnabledResponse[Null]"
                                              << QStringList {protocol_test::wrongArgs(onlyFour)};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    void summariesAreFiveElementsEach()
    {
        // The ids are given unsorted and with a repeat, so that the comparison below can show what
        // the summary does to them before anything is written.
        const UserIntercomSummariesResponse response(
            3, QList<UserIntercomSummary> {UserIntercomSummary(41, {4, 2, 4}, {}, {7}, {}),
                                           UserIntercomSummary(42, {}, {1}, {}, {3, 1})});
        const ArgList args = response.toArgs();
        // One request id and two groups of five: 1 + 2 * 5 = 11. There is no element for the
        // number of groups.
        QCOMPARE(args.count(), 11);
        // The expected bytes hold {2, 4} for 4, 2, 4 and {1, 3} for 3, 1, because the sets are
        // sorted when the summary is built and not when it is read.
        QCOMPARE(args.toByteArray(), withVectors(Elements().int32(3).int64(41), {{2, 4}, {}, {7}, {}})
                                         + withVectors(Elements().int64(42), {{}, {1}, {}, {1, 3}}));
        const UserIntercomSummariesResponse read = UserIntercomSummariesResponse::fromArgs(args);
        QCOMPARE(read.toString(), response.toString());
        QCOMPARE(read.userIntercomSummaries(), response.userIntercomSummaries());
        // A default message is null, but one built with an empty list of summaries is not: the
        // latter writes its request id as a single element, the same form as the row "148 request
        // id alone".
        QCOMPARE(UserIntercomSummariesResponse().toString(), QStringLiteral("UserIntercomSummariesResponse[Null]"));
        QCOMPARE(UserIntercomSummariesResponse(3, QList<UserIntercomSummary>()).toArgs().count(), 1);
    }

    void timeStampResponseHasNoErrorElement()
    {
        const TransmitSvcVideoFrameResponse read =
            TransmitSvcVideoFrameResponse::fromArgs(Elements().int32(4).int64(123).list());
        QCOMPARE(read.requestId(), 4);
        QCOMPARE(read.serverUtcTimestampInMillis(), qint64(123));
        // Nothing in the two elements can set an error, so the reader is left with a default
        // ResponseError.
        QCOMPARE(read.error(), ResponseError());
        QCOMPARE(read.toArgs().toByteArray(), QByteArray(Elements().int32(4).int64(123)));
        // An error kept in memory does not travel.
        const TransmitSvcVideoFrameResponse refused(4, ResponseError(QStringLiteral("No such room")));
        // The time of a refused response is written as 0, so the receiver sees 4 and 0 and cannot
        // tell from error() that the request failed.
        QCOMPARE(refused.toArgs().toByteArray(), QByteArray(Elements().int32(4).int64(0)));
    }

    void copiesShareTheLayerBytes()
    {
        const SvcVideoFrameEvent event(9001, 41, samples::svcVideoFrame(3, 30 * 1024));
        // clone() hands over a raw pointer, and unique_ptr takes ownership of it. The reference
        // taken from it below is valid only as long as this pointer lives.
        const std::unique_ptr<NetworkMessage> clone(event.clone());
        // The cast to a reference throws if the clone has another type, so a wrong clone() ends
        // the test here.
        const auto &copy = dynamic_cast<const SvcVideoFrameEvent &>(*clone);
        QCOMPARE(copy.toString(), event.toString());
        QCOMPARE(samples::layersText(copy.svcVideoFrame()), samples::layersText(event.svcVideoFrame()));
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(copy.svcVideoFrame().layers().at(k).data().constData(),
                     event.svcVideoFrame().layers().at(k).data().constData());
        }

        // What the factory builds is read once; its copy shares that.
        const std::unique_ptr<NetworkMessage> decoded(NetworkMessage::createFromByteArray(event.toByteArray()));
        // QVERIFY leaves the slot when the pointer is null, so the dereference in the next line is
        // not reached. It has to stay in front of it.
        QVERIFY(decoded);
        const auto &received = dynamic_cast<const SvcVideoFrameEvent &>(*decoded);
        QCOMPARE(samples::layersText(received.svcVideoFrame()), samples::layersText(event.svcVideoFrame()));
        const std::unique_ptr<NetworkMessage> again(received.clone());
        QCOMPARE(dynamic_cast<const SvcVideoFrameEvent &>(*again).svcVideoFrame().layers().at(2).data().constData(),
                 received.svcVideoFrame().layers().at(2).data().constData());
    }

    // The factory picks the response type from the request and copies its request id: a request of
    // type 261 gets a 262, one of type 272 gets a 273.
    void errorResponsesOfTheRequests()
    {
        const ResponseError error(QStringLiteral("Not in the room"));
        const QSharedPointer<NetworkMessage> remote =
            NetworkMessage::createErrorResponse(SetRemoteControlEnabledRequest(5, 7, {3}), error);
        QVERIFY(remote);
        // toByteArray() puts the message type in front of the elements, so the expected value is
        // wrapped by payload(); toArgs().toByteArray() would give the elements alone.
        QCOMPARE(remote->toByteArray(),
                 protocol_test::payload(262, protocol_golden::requestIdAndError(5, error.toByteArray()).toByteArray()));
        const QSharedPointer<NetworkMessage> intercom =
            NetworkMessage::createErrorResponse(SetUserIntercomSummaryRequest(6, {}, {}, {}, {}), error);
        QVERIFY(intercom);
        QCOMPARE(intercom->toByteArray(),
                 protocol_test::payload(273, protocol_golden::requestIdAndError(6, error.toByteArray()).toByteArray()));
        // A default request prints the same text as a failed read, see the row "261 without ids".
        QCOMPARE(SetRemoteControlEnabledRequest().toString(),
                 QStringLiteral("SetRemoteControlEnabledRequest[isNull()=true, requestId()=0, m_roomId=-1, "
                                "m_enabledUserIds=[]]"));
    }
};

// Registers the class with the test runner. Q_OBJECT is used in a .cpp file, so the .moc file has
// to be included below, after the class.
TOLVAR_TEST_CLASS(MediaMessagesTest)
#include "tst_media_messages.moc"
