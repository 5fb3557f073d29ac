/*
 * Drives a server over loopback clients and checks which texts reach which client when video
 * frames, calls, intercom settings, camera snapshots or remote input pass through it. A test opens
 * a fixture, adds rooms, joins users and then sends one message at a time. The reply is read from
 * the sending client and the forwarded events from the others. Messages are compared as their
 * toString() texts, so ids, payload and order must match exactly. Earlier texts have to be read
 * off a client before its next exact comparison, or they would show up in it.
 */
#include "client_server_protocol/accept_call_request.h"
#include "client_server_protocol/call_accepted_event.h"
#include "client_server_protocol/call_ended_event.h"
#include "client_server_protocol/camera_snapshot_broadcast.h"
#include "client_server_protocol/end_call_request.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/incoming_call_event.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/key_frame_for_screen_sharing_required_event.h"
#include "client_server_protocol/key_frame_for_screen_sharing_required_request.h"
#include "client_server_protocol/notify_screen_sharing_finished_command.h"
#include "client_server_protocol/remote_control_enabled_event.h"
#include "client_server_protocol/remote_user_input_event.h"
#include "client_server_protocol/screen_sharing_finished_event.h"
#include "client_server_protocol/screen_video_frame_event.h"
#include "client_server_protocol/send_screen_video_frame_request.h"
#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/set_remote_control_enabled_request.h"
#include "client_server_protocol/set_user_intercom_summary_request.h"
#include "client_server_protocol/set_user_session_settings_request.h"
#include "client_server_protocol/set_user_session_settings_response.h"
#include "client_server_protocol/start_call_request.h"
#include "client_server_protocol/svc_video_frame_event.h"
#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"
#include "client_server_protocol/transmit_svc_video_frame_request.h"
#include "client_server_protocol/transmit_svc_video_frame_response.h"
#include "client_server_protocol/user_intercom_summaries_request.h"
#include "client_server_protocol/user_intercom_summaries_response.h"
#include "client_server_protocol/user_intercom_summary_updated_event.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/room_permission_flag.h"
#include "persistent_data_entities/svc_video_frame.h"
#include "processor_fixture.h"
#include "relay_test_util.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/call_manager.h"
#include "tolvar_server_core/remote_control_access_keeper.h"
#include "tolvar_server_core/svc_video_quality_manager.h"

#include <QDateTime>
#include <QSize>
#include <QTest>

#include <algorithm>

using namespace client_server_protocol;
using namespace processor_test;
using namespace relay_test;
using permission_watchers_impl::RoomPermissionFlag;

// Makes the list type known to Qt's meta-type system, which the "summaries" column and its QFETCH
// need.
Q_DECLARE_METATYPE(QList<UserIntercomSummary>)

namespace {

// Everything but the sequence number is fixed, so the frame put into a request and the one put
// into the expected event give the same text when their numbers agree.
SvcVideoFrame frame(qint32 sequenceNumber)
{
    return SvcVideoFrame(sequenceNumber, true, {SvcVideoFrameLayer(QSize(64, 48), 0, QByteArray(100, 'v'))},
                         QSize(64, 48));
}

// Adds helpers that prepare a session through its own client, the way a real client would. They
// report failure as false and do not abort the test, so callers wrap them in QVERIFY.
class CallsFixture : public relay_test::RelayFixture {
public:
    // Sets the session's intercom rooms through its client.
    static bool setIntercom(const Peer &peer, const QVector<qint64> &watch, const QVector<qint64> &stream,
                            const QVector<qint64> &talk = {})
    {
        // The own user hears of the change too.
        return answer(peer.client, SetUserIntercomSummaryRequest(20, {}, talk, watch, stream))
            .contains(SetUserIntercomSummaryResponse(20, ResponseError()).toString());
    }
    // Looks for the error-free response among the texts that came back. The id 21 has to be the
    // same in request and response, as it is part of the compared text. The first settings flag
    // stays false in every test.
    static bool setEchoes(const Peer &peer, bool screenEcho, bool videoEcho)
    {
        return answer(peer.client, SetUserSessionSettingsRequest(21, UserSessionSettings(false, screenEcho, videoEcho)))
            .contains(SetUserSessionSettingsResponse(21, ResponseError()).toString());
    }
};

// The event id and the sequence number are independent: the first counts what one receiver was
// sent, the second comes from the sender's frame.
QString svcEventText(qint64 eventId, qint64 senderUserId, qint32 sequenceNumber)
{
    return SvcVideoFrameEvent(eventId, senderUserId, frame(sequenceNumber)).toString();
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// "_data", once per row. Every run builds its own fixture, so no rooms, sessions or calls carry
// over between rows.
class CallHandlersTest : public QObject {
    Q_OBJECT

private slots:
    // User 1 streams to room 1 and watches it; user 2 (member of room 1)
    // watches it; user 3, a member of room 1, watches only room 2; user 4
    // watches room 1 but is in room 2 only.
    void svcFrames_data()
    {
        // The flag changes the sender's expectation alone; the other three users must see the same
        // result in both rows.
        QTest::addColumn<bool>("videoEcho");
        QTest::newRow("echo off") << false;
        QTest::newRow("echo on") << true;
    }
    void svcFrames()
    {
        QFETCH(bool, videoEcho);
        CallsFixture fixture;
        // The argument matches the highest user id the test works with, here and in the other
        // tests.
        QVERIFY(fixture.open(4));
        // User 3 belongs to both rooms, so it is his choice of watched rooms that keeps the frame
        // from him. User 4 is the reverse case: he asks to watch room 1 but is no member.
        fixture.sessions().addRoom(1, {1, 2, 3});
        fixture.sessions().addRoom(2, {3, 4});
        const Peer sender = fixture.join(1);
        const Peer watcher = fixture.join(2);
        const Peer otherRoomWatcher = fixture.join(3);
        const Peer outsider = fixture.join(4);
        for (const Peer &peer : {sender, watcher, otherRoomWatcher, outsider})
            QVERIFY(peer.client);
        QVERIFY(CallsFixture::setEchoes(sender, false, videoEcho));
        // The sender watches the room he streams to. With echo off, his missing own frame
        // therefore comes from the setting and not from an unwatched room.
        QVERIFY(CallsFixture::setIntercom(sender, {1}, {1}));
        QVERIFY(CallsFixture::setIntercom(watcher, {1}, {}));
        QVERIFY(CallsFixture::setIntercom(otherRoomWatcher, {2}, {}));
        QVERIFY(CallsFixture::setIntercom(outsider, {1}, {}));
        // The second connection of the watcher comes later: both get frames.
        LoopbackProtocolClient *secondConnection = fixture.attach(watcher.session);
        QVERIFY(secondConnection);
        // Reads off what the setup left behind, such as summary updates caused by other members,
        // since the lists below are compared exactly.
        for (const Peer &peer : {sender, watcher, otherRoomWatcher, outsider})
            arrived(peer.client);

        // The two clock readings enclose the time the server can have put into its response, which
        // the test cannot know beforehand.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QStringList senderTexts = answer(sender.client, TransmitSvcVideoFrameRequest(30, frame(7)));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // takeLast() must not be called on an empty list, so a missing answer has to end the test
        // here.
        QVERIFY(!senderTexts.isEmpty());
        // The response after the forwarding, with the server's time.
        const QString response = senderTexts.takeLast();
        // Zero means "not found yet". The response is at hand as text, so candidate times are
        // tried one by one: with before = 1000, after = 1003 and a response holding 1002, the
        // texts for 1000 and 1001 differ, 1002 matches and the loop stops.
        qint64 serverTime = 0;
        for (qint64 time = before; time <= after && serverTime == 0; ++time) {
            if (response == TransmitSvcVideoFrameResponse(30, time).toString())
                serverTime = time;
        }
        // On failure the received text is printed, which tells an error response from a time
        // outside the window.
        QVERIFY2(serverTime != 0, qPrintable(response));
        // Each receiver's quality manager numbers its own events from 1.
        QCOMPARE(senderTexts, videoEcho ? QStringList {svcEventText(1, 1, 7)} : QStringList());
        // Event id 1 with sequence number 7: the numbering starts fresh for this receiver,
        // whatever number the frame has.
        QCOMPARE(arrived(watcher.client), QStringList {svcEventText(1, 1, 7)});
        // The same event id on both connections shows that the event is numbered once for the
        // session and then sent to its connections.
        QCOMPARE(arrived(secondConnection), QStringList {svcEventText(1, 1, 7)});
        QCOMPARE(arrived(otherRoomWatcher.client), QStringList());
        QCOMPARE(arrived(outsider.client), QStringList());

        // The receiver's confirmation reaches its own quality manager.
        const SvcVideoQualityManager *quality = watcher.session->svcVideoQualityManager();
        // Two connections got the frame, yet one entry is pending, because the manager belongs to
        // the session. One confirmation is therefore enough to clear it.
        QCOMPARE(quality->pendingFrames().size(), 1);
        // The confirmation names event id 1, not sequence number 7, and gives a time 5 ms after
        // the server's, so that it lies after the sending.
        watcher.client->send(SvcVideoFrameEventConfirmationCommand(1, serverTime + 5));
        // Nothing is read back for this command, so the test polls the manager's state until the
        // entry is gone or the timeout passes.
        QVERIFY(LoopbackProtocolClient::waitUntil([quality] { return quality->pendingFrames().isEmpty(); },
                                                  LoopbackProtocolClient::DefaultTimeoutMs));
    }

    // A receiver with two connections gets screen frames on the current one.
    void screenFrames_data()
    {
        QTest::addColumn<bool>("screenEcho");
        // When set, the viewer is left out of room 1 but stays connected and in room 2, so the
        // frame must stop at the room's border and not for lack of a connection.
        QTest::addColumn<bool>("alone");
        QTest::newRow("echo off") << false << false;
        QTest::newRow("echo on") << true << false;
        QTest::newRow("nobody else in the room") << false << true;
    }
    void screenFrames()
    {
        QFETCH(bool, screenEcho);
        QFETCH(bool, alone);
        CallsFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.sessions().addRoom(1, alone ? QVector<qint64> {1} : QVector<qint64> {1, 2});
        fixture.sessions().addRoom(2, {2});
        const Peer sender = fixture.join(1);
        const Peer viewer = fixture.join(2);
        QVERIFY(sender.client);
        QVERIFY(viewer.client);
        // Attached after the first connection, this one becomes the current one. Screen frames
        // differ here from the SVC frames above, which reach both connections.
        LoopbackProtocolClient *current = fixture.attach(viewer.session);
        QVERIFY(current);
        QVERIFY(CallsFixture::setEchoes(sender, screenEcho, false));
        const QString event = ScreenVideoFrameEvent(1, 1, QByteArray(300, 's')).toString();
        // The response comes before the echoed frame, the opposite of the SVC case, where the
        // response is last. The comparison below depends on this order.
        QStringList expected {SendScreenVideoFrameResponse(31, ResponseError()).toString()};
        if (screenEcho)
            expected << event;
        QCOMPARE(answer(sender.client, SendScreenVideoFrameRequest(31, 1, QByteArray(300, 's'))), expected);
        QCOMPARE(arrived(current), alone ? QStringList() : QStringList {event});
        QCOMPARE(arrived(viewer.client), QStringList());
    }

    void screenSharingFinishedEndsRemoteControl()
    {
        CallsFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.sessions().addRoom(1, {1, 2, 3});
        const Peer sharer = fixture.join(1);
        const Peer controller = fixture.join(2);
        const Peer viewer = fixture.join(3);
        for (const Peer &peer : {sharer, controller, viewer})
            QVERIFY(peer.client);
        // User 2 is named twice on purpose: the event that follows lists him once, and he receives
        // it once.
        QCOMPARE(answer(sharer.client, SetRemoteControlEnabledRequest(32, 1, {2, 2})),
                 QStringList {SetRemoteControlEnabledResponse(32, ResponseError()).toString()});
        QCOMPARE(arrived(controller.client), QStringList {RemoteControlEnabledEvent(1, 1, {2}).toString()});
        // The arguments are the user id and then the room id.
        QVERIFY(sharer.session->remoteControlAccessKeeper()->isRemoteControlEnabled(2, 1));

        // A command has no response. The empty list also shows that the sharer is not told of the
        // end of his own sharing.
        QCOMPARE(answer(sharer.client, NotifyScreenSharingFinishedCommand(1)), QStringList());
        const QString finished = ScreenSharingFinishedEvent(1, 1).toString();
        // Control is withdrawn first, by an event with an empty user list, and the end of sharing
        // follows. The viewer was never granted control, so he gets the second event alone.
        QCOMPARE(arrived(controller.client), QStringList({RemoteControlEnabledEvent(1, 1, {}).toString(), finished}));
        QCOMPARE(arrived(viewer.client), QStringList {finished});
        // Room 1 must be gone from the map altogether; an entry with an empty list left behind
        // would fail here.
        QVERIFY(sharer.session->remoteControlAccessKeeper()->enabledUserIdsByRoomId().isEmpty());
    }

    void keyFrameRequest_data()
    {
        QTest::addColumn<bool>("publisherConnected");
        QTest::newRow("publisher connected") << true;
        // An absent publisher is no error for the viewer: his request gets the same error-free
        // response in both rows.
        QTest::newRow("publisher without sessions") << false;
    }
    void keyFrameRequest()
    {
        QFETCH(bool, publisherConnected);
        CallsFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.sessions().addRoom(1, {1, 2});
        const Peer viewer = fixture.join(1);
        QVERIFY(viewer.client);
        // Stays without a client in the second row, so it may be used only under
        // publisherConnected.
        Peer publisher;
        if (publisherConnected) {
            publisher = fixture.join(2);
            QVERIFY(publisher.client);
        }
        QCOMPARE(answer(viewer.client, KeyFrameForScreenSharingRequiredRequest(33, 1, 2)),
                 QStringList {KeyFrameForScreenSharingRequiredResponse(33, ResponseError()).toString()});
        if (publisherConnected)
            QCOMPARE(arrived(publisher.client), QStringList {KeyFrameForScreenSharingRequiredEvent(1).toString()});
    }

    void calls()
    {
        CallsFixture fixture;
        QVERIFY(fixture.open(4));
        fixture.sessions().addRoom(1, {1, 2, 3});
        const Peer caller = fixture.join(1);
        const Peer callee = fixture.join(2);
        QVERIFY(caller.client);
        QVERIFY(callee.client);
        // Lets the test look at the server's own list of calls, since a refused start that still
        // left a call behind would not show in the responses.
        CallManager *manager = fixture.server()->callManager();

        // User 3 has no session, user 4 is not in the room.
        QCOMPARE(
            answer(caller.client, StartCallRequest(34, "c3", 1, 3)),
            QStringList {StartCallResponse(34, ResponseError(QStringLiteral("No network connection to the callee")))
                             .toString()});
        // A leftover here would also spoil the later check that exactly one call exists.
        QVERIFY(manager->calls().isEmpty());
        // User 4 has no session either, yet the answer names the missing room relation. The room
        // check thus comes before the connection check, while user 3, who is in the room, gets as
        // far as the latter.
        QCOMPARE(
            answer(caller.client, StartCallRequest(35, "c4", 1, 4)),
            QStringList {StartCallResponse(35, ResponseError(QStringLiteral("Permission denied: UserToRoomRelation "
                                                                            "not found by userId=4 and roomId=1.")))
                             .toString()});
        QVERIFY(manager->calls().isEmpty());
        // No call has the id "none", and the answer for an unknown call is the one for a lost
        // caller.
        QCOMPARE(answer(callee.client, AcceptCallRequest(36, "none")),
                 QStringList {
                     AcceptCallResponse(36, ResponseError(QStringLiteral("Network connection to the caller was lost")))
                         .toString()});

        QCOMPARE(answer(caller.client, StartCallRequest(37, "c2", 1, 2)),
                 QStringList {StartCallResponse(37, ResponseError()).toString()});
        QCOMPARE(manager->calls().size(), 1);
        QCOMPARE(arrived(callee.client), QStringList {IncomingCallEvent("c2", 1, 1).toString()});
        QCOMPARE(answer(callee.client, AcceptCallRequest(38, "c2")),
                 QStringList {AcceptCallResponse(38, ResponseError()).toString()});
        // The callee gets the response to his own request, while the caller learns of the
        // acceptance through an event.
        QCOMPARE(arrived(caller.client), QStringList {CallAcceptedEvent("c2").toString()});
        QCOMPARE(answer(caller.client, EndCallRequest(39, "c2")),
                 QStringList {EndCallResponse(39, ResponseError()).toString()});
        // The start of the text is all that is compared, so the rest of the event is left open.
        // The size check before first() guards against an empty list.
        const QStringList ended = arrived(callee.client);
        QCOMPARE(ended.size(), 1);
        QVERIFY2(ended.first().startsWith("CallEndedEvent["), qPrintable(ended.first()));
        // Ending an unknown call still answers without error.
        QCOMPARE(answer(caller.client, EndCallRequest(40, "gone")),
                 QStringList {EndCallResponse(40, ResponseError()).toString()});
    }

    // Room 2 denies intercom talking; user 2 shares room 1 with user 1.
    void intercomSummary()
    {
        CallsFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.sessions().addRoom(1, {1, 2});
        fixture.sessions().addRoom(2, {1});
        // User 1 is a member of room 2, so it is this denial, not missing membership, that removes
        // the room from his talk list.
        tolvar_server_core_test::denyInRoom(fixture.engine(), 2, {RoomPermissionFlag::IntercomTalk});
        const Peer speaker = fixture.join(1);
        const Peer listener = fixture.join(2);
        QVERIFY(speaker.client);
        QVERIFY(listener.client);
        arrived(listener.client);
        // Expected result of asking to talk in rooms 2 and 1: room 2 is dropped and room 1
        // remains. The request still succeeds, without naming the dropped room.
        const UserIntercomSummary stored(1, {}, {1}, {}, {});
        // The second, identical request changes nothing. It is answered as a success too, but the
        // listener must receive a single update for both.
        for (int i = 0; i < 2; ++i)
            QVERIFY(CallsFixture::setIntercom(speaker, {}, {}, {2, 1}));
        QCOMPARE(speaker.session->userIntercomSummary().toString(), stored.toString());
        QCOMPARE(arrived(listener.client), QStringList {UserIntercomSummaryUpdatedEvent(stored).toString()});

        // The requester appears in his own answer with an empty summary, and user 1 comes before
        // user 2.
        QCOMPARE(answer(listener.client, UserIntercomSummariesRequest(41)),
                 QStringList {
                     UserIntercomSummariesResponse(41, {stored, UserIntercomSummary(2, {}, {}, {}, {})}).toString()});
    }

    // Of every user he shares a room with, himself included only while he
    // is in one.
    void intercomSummariesOfMutualRooms_data()
    {
        QTest::addColumn<bool>("inRoom");
        QTest::addColumn<QList<UserIntercomSummary>>("summaries");
        QTest::newRow("in a room with user 2") << true
                                               << QList<UserIntercomSummary> {UserIntercomSummary(1, {}, {}, {}, {}),
                                                                              UserIntercomSummary(2, {}, {}, {}, {})};
        QTest::newRow("in no room") << false << QList<UserIntercomSummary>();
    }
    void intercomSummariesOfMutualRooms()
    {
        QFETCH(bool, inRoom);
        QFETCH(QList<UserIntercomSummary>, summaries);
        CallsFixture fixture;
        QVERIFY(fixture.open(2));
        // User 2 is in room 1 and connected in both rows, so the empty answer comes from the
        // requester having no room.
        fixture.sessions().addRoom(1, inRoom ? QVector<qint64> {1, 2} : QVector<qint64> {2});
        const Peer requester = fixture.join(1);
        const Peer other = fixture.join(2);
        QVERIFY(requester.client);
        QVERIFY(other.client);
        QCOMPARE(answer(requester.client, UserIntercomSummariesRequest(42)),
                 QStringList {UserIntercomSummariesResponse(42, summaries).toString()});
    }

    void cameraSnapshot_data()
    {
        QTest::addColumn<qint64>("namedUserId");
        QTest::addColumn<bool>("inRoom");
        // The cast is needed because QTest checks a value's type against its column, and a plain
        // int would not match qint64.
        QTest::newRow("own id") << qint64(1) << true;
        QTest::newRow("another user's id") << qint64(2) << true;
        QTest::newRow("sender in no room: nobody, himself neither") << qint64(1) << false;
    }
    void cameraSnapshot()
    {
        QFETCH(qint64, namedUserId);
        QFETCH(bool, inRoom);
        CallsFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.sessions().addRoom(1, inRoom ? QVector<qint64> {1, 2} : QVector<qint64> {2});
        fixture.sessions().addRoom(2, {3});
        const Peer sender = fixture.join(1);
        // Joining again gives the same user a second session, unlike attach(), which adds a
        // connection to an existing one.
        const Peer senderElsewhere = fixture.join(1);
        const Peer member = fixture.join(2);
        const Peer outsider = fixture.join(3);
        for (const Peer &peer : {sender, senderElsewhere, member, outsider})
            QVERIFY(peer.client);
        const CameraSnapshotBroadcast snapshot(namedUserId, QByteArray(200, 'j'));
        // User 1 sends in every row, so a snapshot naming user 2 must be refused and reach nobody.
        const bool valid = namedUserId == 1;
        // The sender gets one of three results: the error for a foreign id, his own snapshot back
        // when he is in a room, or nothing at all.
        QStringList toSender;
        if (!valid)
            toSender << ServerErrorEvent(QStringLiteral("session->userId() != broadcast.userId()")).toString();
        else if (inRoom)
            toSender << snapshot.toString();
        QCOMPARE(answer(sender.client, snapshot), toSender);
        // The users one shares rooms with hold oneself only while one is in a room.
        const QStringList toOwn = valid && inRoom ? QStringList {snapshot.toString()} : QStringList();
        QCOMPARE(arrived(senderElsewhere.client), toOwn);
        QCOMPARE(arrived(member.client), valid && inRoom ? toOwn : QStringList());
        QCOMPARE(arrived(outsider.client), QStringList());
    }

    // User 1 masters user 2, whose first session allowed him in room 1.
    void remoteInput_data()
    {
        QTest::addColumn<qint64>("masterUserId");
        QTest::addColumn<qint64>("roomId");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("allowed") << qint64(1) << qint64(1) << true;
        // User 3 is on the list of allowed users set below, so what blocks the input is that the
        // named master is not the sending user.
        QTest::newRow("another master named") << qint64(3) << qint64(1) << false;
        // Both users are members of room 2 as well; what is missing there is the permission, which
        // was given for room 1.
        QTest::newRow("not allowed in that room") << qint64(1) << qint64(2) << false;
    }
    void remoteInput()
    {
        QFETCH(qint64, masterUserId);
        QFETCH(qint64, roomId);
        QFETCH(bool, delivered);
        CallsFixture fixture;
        QVERIFY(fixture.open(3));
        fixture.sessions().addRoom(1, {1, 2, 3});
        fixture.sessions().addRoom(2, {1, 2, 3});
        const Peer master = fixture.join(1);
        const Peer slave = fixture.join(2);
        const Peer slaveElsewhere = fixture.join(2);
        QVERIFY(master.client);
        QVERIFY(slave.client);
        QVERIFY(slaveElsewhere.client);
        // Checks just that one text came back.
        QCOMPARE(answer(slave.client, SetRemoteControlEnabledRequest(43, 1, {1, 3})).size(), 1);
        // Takes the notice about the granted control off the master's client, since his next
        // answer must be exactly empty.
        arrived(master.client);
        const RemoteUserInputEvent input(roomId, masterUserId, 2, QByteArray("click"));
        // The master gets no error, not even when the input is dropped, so a client cannot tell
        // from the reply whether it was delivered.
        QCOMPARE(answer(master.client, input), QStringList());
        QCOMPARE(arrived(slave.client), delivered ? QStringList {input.toString()} : QStringList());
        // Input goes to the session that granted control and not to the user's other session,
        // whereas a camera snapshot reaches both sessions of its sender.
        QCOMPARE(arrived(slaveElsewhere.client), QStringList());
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
TOLVAR_TEST_CLASS(CallHandlersTest)

#include "tst_call_handlers.moc"
