/*
 * Table-driven QTest cases compare three computations with hand-written results: the effective
 * permissions of a user in a room, the resolving of one set of flags, and the effective global
 * permissions. A slot ending in _data fills the table, and the slot of the same name without that
 * ending runs once per row. The room and global tests apply the row's setups to the fixture's
 * engine before they ask the function that reads it; the resolve test needs no engine. Results are
 * compared as text, so a failure prints both sets.
 */
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/effective_permissions.h"
#include "test_support/test_registry.h"

#include <QTest>

// QTest keeps table cells as QVariant, so both types need this before addColumn and QFETCH can use
// them.
Q_DECLARE_METATYPE(RoomPermissions)
Q_DECLARE_METATYPE(GlobalPermissions)

using namespace permission_test;

namespace {

const PermissionState D = PermissionState::Denied;
const PermissionState G = PermissionState::Granted;
const PermissionState I = PermissionState::Inherited;

} // namespace

class EffectivePermissionsTest : public PermissionSuite {
    Q_OBJECT

private slots:
    // The rows fix the precedence: membership comes first, then the active admin's exemption, then
    // the layers that count for the room type and role. Values must be streamed in the order and
    // with the exact types of the columns.
    void room_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<qint64>("roomId");
        QTest::addColumn<Setups>("setups");
        QTest::addColumn<RoomPermissions>("expected");
        const RoomPermissions allGranted = RoomPermissions::allGranted();
        const RoomPermissions allDenied = RoomPermissions::allDenied();
        const RoomPermissions noNudge = roomLayer({{SendNudge, D}});

        QTest::newRow("nothing stored, public") << Member << PublicRoom << Setups {} << allGranted;
        QTest::newRow("nothing stored, private") << Member << PrivateRoom << Setups {} << allGranted;
        QTest::newRow("non-member") << Outsider << PublicRoom << Setups {} << allDenied;
        // The setup ends the membership first. Being an admin does not replace it, so everything
        // is denied.
        QTest::newRow("active admin, no member")
            << ActiveAdmin << PublicRoom << Setups {leaves(ActiveAdmin, PublicRoom)} << allDenied;
        QTest::newRow("missing user") << MissingUser << PublicRoom << Setups {} << allDenied;
        // All three layers deny everything and the admin, being a member, still gets everything:
        // no layer is consulted for him.
        QTest::newRow("active admin, public, all denied")
            << ActiveAdmin << PublicRoom
            << Setups {basicPublic(allDenied), specific(PublicRoom, allDenied),
                       personal(ActiveAdmin, PublicRoom, allDenied)}
            << allGranted;
        QTest::newRow("active admin, private, all denied")
            << ActiveAdmin << PrivateRoom << Setups {basicPrivate(allDenied)} << allGranted;
        // A suspended admin loses the exemption and is computed like a plain member, so the room's
        // denial reaches him.
        QTest::newRow("suspended admin, computed")
            << SuspendedAdmin << PublicRoom << Setups {specific(PublicRoom, noNudge)} << grantedBut({SendNudge});
        QTest::newRow("private, personal denied ignored")
            << Member << PrivateRoom << Setups {personal(Member, PrivateRoom, noNudge)} << allGranted;
        QTest::newRow("private, specific denied ignored")
            << Member << PrivateRoom << Setups {specific(PrivateRoom, noNudge)} << allGranted;
        // In a private room the basic layer alone counts. One denied flag there also takes away
        // the five flags that depend on it.
        QTest::newRow("private, basic decides")
            << Member << PrivateRoom << Setups {basicPrivate(roomLayer({{SendInMainThread, D}}))}
            << grantedBut({SendInMainThread, EditInMainThread, AttachInMainThread, SendFilesInMainThread, CreateIssues,
                           CreateMeetings});
        QTest::newRow("moderator ignores specific denied")
            << Moderator << PublicRoom << Setups {specific(PublicRoom, noNudge)} << allGranted;
        QTest::newRow("moderator ignores personal denied")
            << Moderator << PublicRoom << Setups {personal(Moderator, PublicRoom, noNudge)} << allGranted;
        // Moderators are exempt from the specific and personal layers but, unlike active admins,
        // not from the basic one.
        QTest::newRow("moderator, basic decides")
            << Moderator << PublicRoom << Setups {basicPublic(noNudge)} << grantedBut({SendNudge});
        QTest::newRow("member, specific denied")
            << Member << PublicRoom << Setups {specific(PublicRoom, noNudge)} << grantedBut({SendNudge});

        // One flag through basic B, specific S and personal P of a member.
        for (PermissionState b : {D, G}) {
            for (PermissionState s : {D, G, I}) {
                for (PermissionState p : {D, G, I}) {
                    // A personal denial wins outright; a personal grant cancels the specific layer
                    // and falls back to basic; otherwise a specific denial wins over basic. So B=G
                    // S=D P=G gives granted, while B=D S=G P=G stays denied: no grant lifts a
                    // basic denial.
                    const PermissionState effective = p == D ? D : p == G ? b : s == D ? D : b;
                    // The name spells out the combination, so each of the 18 rows can be told
                    // apart when one fails.
                    const QByteArray name =
                        "B=" + b.name().toLatin1() + " S=" + s.name().toLatin1() + " P=" + p.name().toLatin1();
                    QTest::newRow(name.constData())
                        << Member << PublicRoom
                        << Setups {basicPublic(roomLayer({{SendNudge, b}}, G)),
                                   specific(PublicRoom, roomLayer({{SendNudge, s}})),
                                   personal(Member, PublicRoom, roomLayer({{SendNudge, p}}))}
                        << (effective == D ? grantedBut({SendNudge}) : allGranted);
                }
            }
        }
    }
    // Rows count on the same starting state: one of them ends the admin's membership, which a
    // later row needs again.
    void room()
    {
        QFETCH(qint64, userId);
        QFETCH(qint64, roomId);
        QFETCH(Setups, setups);
        QFETCH(RoomPermissions, expected);
        m_fixture.apply(setups);
        QCOMPARE(effectiveRoomPermissions(userId, roomId, m_fixture.engine()).toString(), expected.toString());
    }

    // Resolving turns what is still inherited into denied and passes a denial on to dependent
    // flags. The second argument G fills the flags not named, so each expected denial stems from
    // the named ones.
    void resolve_data()
    {
        QTest::addColumn<RoomPermissions>("input");
        QTest::addColumn<RoomPermissions>("expected");
        // A default-constructed set holds no decision, and an undecided flag ends as denied.
        QTest::newRow("nothing set") << RoomPermissions() << RoomPermissions::allDenied();
        QTest::newRow("inherited nudge") << roomLayer({{SendNudge, I}}, G) << grantedBut({SendNudge});
        QTest::newRow("send in main thread") << roomLayer({{SendInMainThread, D}}, G)
                                             << grantedBut({SendInMainThread, EditInMainThread, AttachInMainThread,
                                                            SendFilesInMainThread, CreateIssues, CreateMeetings});
        // An inherited parent flag pulls its dependents down just as a denied one does, so they
        // must be judged by its resolved state.
        QTest::newRow("inherited send in main thread")
            << roomLayer({{SendInMainThread, I}}, G)
            << grantedBut({SendInMainThread, EditInMainThread, AttachInMainThread, SendFilesInMainThread, CreateIssues,
                           CreateMeetings});
        // Denial travels downwards only: sending and sending files stay granted when editing is
        // denied.
        QTest::newRow("edit in main thread")
            << roomLayer({{EditInMainThread, D}}, G) << grantedBut({EditInMainThread, AttachInMainThread});
        // The discussion flags form a chain of their own; creating issues and meetings hangs on
        // the main thread alone.
        QTest::newRow("send in discussion")
            << roomLayer({{SendInDiscussion, D}}, G)
            << grantedBut({SendInDiscussion, EditInDiscussion, AttachInDiscussion, SendFilesInDiscussion});
        QTest::newRow("edit in discussion")
            << roomLayer({{EditInDiscussion, D}}, G) << grantedBut({EditInDiscussion, AttachInDiscussion});
        QTest::newRow("intercom") << roomLayer({{UseIntercom, D}}, G)
                                  << grantedBut({UseIntercom, IntercomListen, IntercomTalk, IntercomWatchVideo,
                                                 IntercomStreamVideo, RecordMeetings});
        QTest::newRow("attach alone") << roomLayer({{AttachInMainThread, D}}, G) << grantedBut({AttachInMainThread});
        // Four denials at once, and nothing else falls with them.
        QTest::newRow("independent flags")
            << roomLayer({{ReactInMainThread, D}, {ChangeUnrelatedIssues, D}, {ShareScreen, D}, {SeeRoomSidebar, D}}, G)
            << grantedBut({ReactInMainThread, ChangeUnrelatedIssues, ShareScreen, SeeRoomSidebar});
    }
    void resolve()
    {
        QFETCH(RoomPermissions, input);
        QFETCH(RoomPermissions, expected);
        QCOMPARE(resolveRoomPermissions(input).toString(), expected.toString());
    }

    // Global rights have two layers, basic and personal, and no exemption for administrators.
    void global_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<Setups>("setups");
        QTest::addColumn<GlobalPermissions>("expected");
        const GlobalPermissions allGranted = GlobalPermissions::allGranted();
        const GlobalPermissions allDenied = GlobalPermissions::allDenied();
        QTest::newRow("nothing stored") << Member << Setups {} << allGranted;
        QTest::newRow("missing user") << MissingUser << Setups {} << allDenied;
        QTest::newRow("administrators get no favour") << ActiveAdmin << Setups {basicGlobal(allDenied)} << allDenied;
        // Here a personal grant does lift a basic denial, the reverse of the rule for rooms.
        QTest::newRow("personal grant over basic denial")
            << Member
            << Setups {basicGlobal(globalLayer({{CreatePublicRoom, D}})),
                       personalGlobal(Member, globalLayer({{CreatePublicRoom, G}}))}
            << allGranted;
        QTest::newRow("personal denial") << Member
                                         << Setups {personalGlobal(Member, globalLayer({{CreatePrivateRoom, D}}))}
                                         << globalLayer({{CreatePrivateRoom, D}}, G);
        // Denying the password change also denies token renewal, even where the same layer grants
        // it explicitly.
        QTest::newRow("no password change, no token renewal")
            << Member
            << Setups {personalGlobal(Member, globalLayer({{ChangePassword, D}, {RenewWebApiAccessToken, G}}))}
            << globalLayer({{ChangePassword, D}, {RenewWebApiAccessToken, D}}, G);
        QTest::newRow("basic password denial") << Member << Setups {basicGlobal(globalLayer({{ChangePassword, D}}))}
                                               << globalLayer({{ChangePassword, D}, {RenewWebApiAccessToken, D}}, G);
        // The dependency is one-way: without token renewal the password can still be changed.
        QTest::newRow("token renewal alone")
            << Member << Setups {personalGlobal(Member, globalLayer({{RenewWebApiAccessToken, D}}))}
            << globalLayer({{RenewWebApiAccessToken, D}}, G);
    }
    void global()
    {
        QFETCH(qint64, userId);
        QFETCH(Setups, setups);
        QFETCH(GlobalPermissions, expected);
        m_fixture.apply(setups);
        QCOMPARE(effectiveGlobalPermissions(userId, m_fixture.engine()).toString(), expected.toString());
    }
};

TOLVAR_TEST_CLASS(EffectivePermissionsTest)

#include "tst_effective_permissions.moc"
