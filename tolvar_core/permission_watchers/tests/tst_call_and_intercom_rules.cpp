/*
 * Checks who may call whom, the rules that rest on one room flag, and the filter that drops rooms
 * from an intercom summary. Each test slot reads rows made by its _data() slot, applies the row's
 * setup to the fixture and compares the result. flagRules() ties a rule's name to a factory and
 * its flag; flagRule_data() makes rows from the map's entries, and flagRule() finds the entry
 * again by name.
 */
#include "engine/engine_util.h"
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/can_call_permission_watcher.h"
#include "permission_watchers/can_send_nudge_permission_watcher.h"
#include "permission_watchers/filter_user_intercom_summary_by_permissions.h"
#include "permission_watchers/intercom_listen_permission_watcher.h"
#include "permission_watchers/intercom_stream_video_permission_watcher.h"
#include "permission_watchers/intercom_talk_permission_watcher.h"
#include "permission_watchers/intercom_watch_video_permission_watcher.h"
#include "permission_watchers/share_screen_permission_watcher.h"
#include "persistent_data_entities/user_intercom_summary.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <map>

// Lets the summary type be a test data column; the macro has to stand at global scope and before
// the first use of the type in QTest::addColumn().
Q_DECLARE_METATYPE(UserIntercomSummary)

using namespace permission_test;

namespace {

const PermissionState D = PermissionState::Denied;

using WatcherFactory = std::function<std::unique_ptr<PermissionWatcher>(qint64 roomId, qint64 userId, Engine *)>;

// Hides the concrete class behind one signature, so rules of different types fit in one map.
// Watcher needs a constructor that takes room id, user id and engine in this order.
template <class Watcher>
WatcherFactory factoryOf()
{
    return [](qint64 roomId, qint64 userId, Engine *engine) {
        return std::unique_ptr<PermissionWatcher>(new Watcher(roomId, userId, engine));
    };
}

// The rules that read one room flag of the requester, with that flag.
const std::map<QString, std::pair<WatcherFactory, RoomFlag>> &flagRules()
{
    // Built at the first call and shared by later ones, so the references handed out stay valid
    // while the tests run. The map is sorted by name, which sets the order of the rows.
    static const std::map<QString, std::pair<WatcherFactory, RoomFlag>> rules {
        {"nudge", {factoryOf<CanSendNudgePermissionWatcher>(), SendNudge}},
        {"share screen", {factoryOf<ShareScreenPermissionWatcher>(), ShareScreen}},
        {"listen", {factoryOf<IntercomListenPermissionWatcher>(), IntercomListen}},
        {"talk", {factoryOf<IntercomTalkPermissionWatcher>(), IntercomTalk}},
        {"watch video", {factoryOf<IntercomWatchVideoPermissionWatcher>(), IntercomWatchVideo}},
        {"stream video", {factoryOf<IntercomStreamVideoPermissionWatcher>(), IntercomStreamVideo}},
    };
    return rules;
}

} // namespace

class CallAndIntercomRulesTest : public PermissionSuite {
    Q_OBJECT

private slots:
    void canCall_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("callee");
        QTest::addColumn<qint64>("roomId");
        addDecisionColumns();
        const RoomPermissions noListen = roomLayer({{IntercomListen, D}});
        const RoomPermissions noTalk = roomLayer({{IntercomTalk, D}});
        QTest::newRow("public") << Member << Moderator << PublicRoom << Setups {} << true << "";
        // The denied member is neither caller nor callee, so his lack of the right must not stop
        // the call in a public room.
        QTest::newRow("public, another member may not listen")
            << Member << Moderator << PublicRoom << Setups {personal(SuspendedAdmin, PublicRoom, noListen)} << true
            << "";
        QTest::newRow("public, caller may not talk")
            << Member << Moderator << PublicRoom << Setups {personal(Member, PublicRoom, noTalk)} << false << "";
        QTest::newRow("public, caller may not listen")
            << Member << Moderator << PublicRoom << Setups {specific(PublicRoom, noListen)} << false << "";
        QTest::newRow("public, no intercom")
            << Member << Moderator << PublicRoom << Setups {basicPublic(roomLayer({{UseIntercom, D}}))} << false << "";
        QTest::newRow("public, callee outside") << Member << Outsider << PublicRoom << Setups {} << false
                                                << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        // A user that does not exist gives the same kind of text as one outside the room, since
        // the relation is what is reported missing.
        QTest::newRow("public, missing callee") << Member << MissingUser << PublicRoom << Setups {} << false
                                                << userToRoomRelationNotFoundText(MissingUser, PublicRoom);
        // An outside caller and a missing room are refused with an empty text, while the callee's
        // missing membership is named.
        QTest::newRow("caller outside") << Outsider << Member << PublicRoom << Setups {} << false << "";
        QTest::newRow("missing room") << Member << OtherMember << MissingRoom << Setups {} << false << "";
        QTest::newRow("private") << Member << OtherMember << PrivateRoom << Setups {} << true << "";
        QTest::newRow("private, callee outside") << Member << Outsider << PrivateRoom << Setups {} << false
                                                 << userToRoomRelationNotFoundText(Outsider, PrivateRoom);
        // The caller is an administrator, whom denied flags do not stop in flagRule() either, so
        // the refusal here comes from the rights of the other member.
        QTest::newRow("private, others may not listen")
            << ActiveAdmin << Member << PrivateRoom << Setups {basicPrivate(noListen)} << false << "";
        QTest::newRow("private, others may not talk")
            << ActiveAdmin << Member << PrivateRoom << Setups {basicPrivate(noTalk)} << false << "";
        // The callee's own denial is personal; in a private room the expected answer looks past
        // it, while a denial in the basic layer, as in the two rows above, counts.
        QTest::newRow("private, personal denial ignored")
            << Member << OtherMember << PrivateRoom << Setups {personal(OtherMember, PrivateRoom, noTalk)} << true
            << "";
    }
    void canCall()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, callee);
        QFETCH(qint64, roomId);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(CanCallPermissionWatcher(roomId, callee, requester, m_fixture.engine())));
    }

    void flagRule_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("roomId");
        // The rows carry switches and not setups, because the flag to deny depends on the rule.
        QTest::addColumn<bool>("denyFlag");
        QTest::addColumn<bool>("denyIntercom");
        QTest::addColumn<bool>("granted");
        for (const auto &rule : flagRules()) {
            // The nudge and screen rules do not depend on UseIntercom, the other four do. So with
            // intercom denied, nudge expects true and listen expects false.
            const bool intercom = rule.second.second != SendNudge && rule.second.second != ShareScreen;
            const QByteArray name = rule.first.toLatin1();
            QTest::newRow((name + ", member").constData())
                << rule.first << Member << PublicRoom << false << false << true;
            QTest::newRow((name + ", flag denied").constData())
                << rule.first << Member << PublicRoom << true << false << false;
            QTest::newRow((name + ", intercom denied").constData())
                << rule.first << Member << PublicRoom << false << true << !intercom;
            QTest::newRow((name + ", admin, flag denied").constData())
                << rule.first << ActiveAdmin << PublicRoom << true << true << true;
            QTest::newRow((name + ", outsider").constData())
                << rule.first << Outsider << PublicRoom << false << false << false;
        }
    }
    void flagRule()
    {
        QFETCH(QString, rule);
        QFETCH(qint64, requester);
        QFETCH(qint64, roomId);
        QFETCH(bool, denyFlag);
        QFETCH(bool, denyIntercom);
        QFETCH(bool, granted);
        const auto &entry = flagRules().at(rule);
        QVector<std::pair<int, PermissionState>> denied;
        if (denyFlag)
            denied.append({entry.second, D});
        if (denyIntercom)
            denied.append({UseIntercom, D});
        // Flags not listed are granted, so a row with neither switch gets a layer without denials.
        // For listen with both switches the list is IntercomListen and UseIntercom.
        m_fixture.setBasicPublic(layer<RoomPermissions>(denied, PermissionState::Granted));
        const std::unique_ptr<PermissionWatcher> watcher = entry.first(roomId, requester, m_fixture.engine());
        const Decision decision = decide(*watcher);
        QCOMPARE(decision.permission.toString(), Permission(granted, QString()).toString());
        QVERIFY(decision.cloneMatches);
    }

    void filter_data()
    {
        QTest::addColumn<Setups>("setups");
        QTest::addColumn<UserIntercomSummary>("summary");
        QTest::addColumn<UserIntercomSummary>("expected");
        const QVector<qint64> all {MissingRoom, PrivateRoom, PublicRoom};
        // All four lists hold the same three rooms, so a difference between the filtered lists
        // comes from the flags. The missing room is expected to vanish from each of them.
        const UserIntercomSummary everything(Member, all, all, all, all);
        QTest::newRow("null") << Setups {} << UserIntercomSummary() << UserIntercomSummary();
        QTest::newRow("nothing stored") << Setups {} << everything
                                        << UserIntercomSummary(Member, {PublicRoom, PrivateRoom},
                                                               {PublicRoom, PrivateRoom}, {PublicRoom, PrivateRoom},
                                                               {PublicRoom, PrivateRoom});
        // The public room denies listen and watch video, so the first and third lists keep the
        // private room; the private room denies talk and stream video, so the second and fourth
        // keep the public one.
        QTest::newRow("each list its flag")
            << Setups {basicPublic(roomLayer({{IntercomListen, D}, {IntercomWatchVideo, D}})),
                       basicPrivate(roomLayer({{IntercomTalk, D}, {IntercomStreamVideo, D}}))}
            << everything << UserIntercomSummary(Member, {PrivateRoom}, {PublicRoom}, {PrivateRoom}, {PublicRoom});
        QTest::newRow("no intercom in the public room")
            << Setups {specific(PublicRoom, roomLayer({{UseIntercom, D}}))} << everything
            << UserIntercomSummary(Member, {PrivateRoom}, {PrivateRoom}, {PrivateRoom}, {PrivateRoom});
        // With no room left the lists are empty but the user id stays, which sets this result
        // apart from the null row.
        QTest::newRow("rooms left") << Setups {leaves(Member, PublicRoom), leaves(Member, PrivateRoom)} << everything
                                    << UserIntercomSummary(Member, {}, {}, {}, {});
        QTest::newRow("outsider") << Setups {} << UserIntercomSummary(Outsider, all, {}, {PublicRoom}, {})
                                  << UserIntercomSummary(Outsider, {}, {}, {}, {});
    }
    void filter()
    {
        QFETCH(Setups, setups);
        QFETCH(UserIntercomSummary, summary);
        QFETCH(UserIntercomSummary, expected);
        m_fixture.apply(setups);
        const UserIntercomSummary filtered = filterUserIntercomSummaryByPermissions(m_fixture.engine(), summary);
        // The fields checked below are compared apart from the text form, so the test does not
        // rest on toString() alone.
        QCOMPARE(filtered.toString(), expected.toString());
        QCOMPARE(filtered.isNull(), expected.isNull());
        QCOMPARE(filtered.userId(), expected.userId());
        QCOMPARE(filtered.peersToReceiveAudioFrom().roomIds(), expected.peersToReceiveAudioFrom().roomIds());
    }
};

TOLVAR_TEST_CLASS(CallAndIntercomRulesTest)

#include "tst_call_and_intercom_rules.moc"
