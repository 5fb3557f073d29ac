/*
 * Tests of the rules about user accounts: admin actions, user search, personal details, profile,
 * password, admin role, status and token renewal. Rules that concern the requester alone go
 * through checkRequesterRule, those that also name a target user go through checkTargetRule, and
 * the role and status slots build their watchers themselves because they need extra arguments. In
 * each path the row's setups are applied before the watcher is constructed and decided. The rows
 * often pair an active admin with a suspended one, to pin down that admin rights count only while
 * the account is active.
 */
#include "engine/engine_util.h"
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/admin_action_permission_watcher.h"
#include "permission_watchers/can_renew_web_api_access_token_permission_watcher.h"
#include "permission_watchers/can_see_other_users_properties_personal_details_permission_watcher.h"
#include "permission_watchers/search_user_permission_watcher.h"
#include "permission_watchers/set_user_admin_role_permission_watcher.h"
#include "permission_watchers/set_user_password_permission_watcher.h"
#include "permission_watchers/set_user_status_permission_watcher.h"
#include "permission_watchers/update_user_profile_permission_watcher.h"
#include "test_support/test_registry.h"

#include <QTest>
#include <QVector>

using namespace permission_test;

namespace {

const PermissionState D = PermissionState::Denied;
const QString AdminRequired = QStringLiteral("Admin rights required");

// Returns a deferred change, not an immediate one: the user is altered when m_fixture.apply runs
// the row's setups.
inline Setup forcedToChangePassword(qint64 userId)
{
    // Captures by value because the setup runs long after this function has returned; a reference
    // to userId would dangle by then.
    return [=](PermissionFixture &f) {
        f.changeUser(userId, [](UserProperties &p) { p.setIsUserForcedToChangeItsPassword(true); });
    };
}

} // namespace

class UserRulesTest : public PermissionSuite {
    Q_OBJECT

    static void addRequesterColumns()
    {
        // Rows built on these columns stream requester, setups, granted and reason, in that order.
        QTest::addColumn<qint64>("requester");
        addDecisionColumns();
    }
    // Needs a watcher constructible from requester and engine. The granted and reason columns are
    // not fetched here; only the decision is handed to checkDecision.
    template <class Watcher>
    void checkRequesterRule()
    {
        QFETCH(qint64, requester);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(Watcher(requester, m_fixture.engine())));
    }
    static void addTargetColumns()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("target");
        addDecisionColumns();
    }
    // The target is passed before the requester, although the columns hold them the other way
    // round. Both are qint64, so a swap would compile and make the "admin, another" row ask
    // whether Member may act on ActiveAdmin.
    template <class Watcher>
    void checkTargetRule()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, target);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(Watcher(target, requester, m_fixture.engine())));
    }

private slots:
    void adminAction_data()
    {
        addRequesterColumns();
        QTest::newRow("admin") << ActiveAdmin << Setups {} << true << "";
        QTest::newRow("suspended admin") << SuspendedAdmin << Setups {} << false << AdminRequired;
        QTest::newRow("member") << Member << Setups {} << false << AdminRequired;
        // An unknown requester is treated as somebody without admin rights, so the text is
        // AdminRequired and not a user-not-found message as in searchUser.
        QTest::newRow("missing") << MissingUser << Setups {} << false << AdminRequired;
    }
    void adminAction() { checkRequesterRule<AdminActionPermissionWatcher>(); }

    void searchUser_data()
    {
        addRequesterColumns();
        // Searching for users is tied to being able to create rooms, so this layer denies both
        // kinds at once. Denying a single kind, as in the "one kind of room left" row, is not
        // enough to refuse.
        const GlobalPermissions noRooms = globalLayer({{CreatePrivateRoom, D}, {CreatePublicRoom, D}});
        QTest::newRow("missing") << MissingUser << Setups {} << false << userNotFoundText(MissingUser);
        // The status check answers first: the reason speaks of the inactive account, not of
        // permissions.
        QTest::newRow("suspended admin") << SuspendedAdmin << Setups {} << false << "UserStatus must be active.";
        QTest::newRow("member") << Member << Setups {} << true << "";
        QTest::newRow("one kind of room left")
            << Member << Setups {basicGlobal(globalLayer({{CreatePrivateRoom, D}}))} << true << "";
        // The same layer that refuses everybody as the basic one has no effect as a personal one,
        // so this rule reads the common configuration and not the requester's own permissions.
        QTest::newRow("personal refusal does not count")
            << Member << Setups {personalGlobal(Member, noRooms)} << true << "";
        QTest::newRow("no rooms for anybody")
            << Member << Setups {basicGlobal(noRooms)} << false << "Denied in PermissionConfig.";
        // An active admin may search even when the configuration leaves no room to create.
        QTest::newRow("admin, no rooms for anybody") << ActiveAdmin << Setups {basicGlobal(noRooms)} << true << "";
    }
    void searchUser() { checkRequesterRule<SearchUserPermissionWatcher>(); }

    void canSeeOtherUsersPersonalDetails_data()
    {
        addRequesterColumns();
        const GlobalPermissions hidden = globalLayer({{SeeOtherUsersPersonalDetails, D}});
        QTest::newRow("member") << Member << Setups {} << true << "";
        // Here a personal denial does count, in contrast to searchUser.
        QTest::newRow("member, denied") << Member << Setups {personalGlobal(Member, hidden)} << false << "";
        QTest::newRow("admin, denied") << ActiveAdmin << Setups {basicGlobal(hidden)} << true << "";
        // The previous row exempts an active admin from the basic denial; suspension takes that
        // exemption away.
        QTest::newRow("suspended admin, denied") << SuspendedAdmin << Setups {basicGlobal(hidden)} << false << "";
    }
    void canSeeOtherUsersPersonalDetails()
    {
        checkRequesterRule<CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher>();
    }

    void updateUserProfile_data()
    {
        addTargetColumns();
        const QString deleting = QStringLiteral("User deletion is in progress.");
        QTest::newRow("own") << Member << Member << Setups {} << true << "";
        // Refused without a text, so the row expects an empty reason, unlike the refusals below
        // that name a missing user or a deletion in progress.
        QTest::newRow("another") << Member << OtherMember << Setups {} << false << "";
        QTest::newRow("admin, another") << ActiveAdmin << Member << Setups {} << true << "";
        QTest::newRow("suspended admin, another") << SuspendedAdmin << Member << Setups {} << false << "";
        QTest::newRow("missing") << ActiveAdmin << MissingUser << Setups {} << false << userNotFoundText(MissingUser);
        // A running deletion freezes the profile for its owner, and the next row shows that an
        // admin cannot get past it either.
        QTest::newRow("own, being deleted")
            << Member << Member << Setups {inStatus(Member, UserStatus::DeletionInProgress)} << false << deleting;
        QTest::newRow("admin, being deleted")
            << ActiveAdmin << Member << Setups {inStatus(Member, UserStatus::DeletionInProgress)} << false << deleting;
    }
    void updateUserProfile() { checkTargetRule<UpdateUserProfilePermissionWatcher>(); }

    void setUserPassword_data()
    {
        addTargetColumns();
        const GlobalPermissions noChange = globalLayer({{ChangePassword, D}});
        QTest::newRow("admin, another") << ActiveAdmin << Member << Setups {} << true << "";
        // Granted although the target does not exist: for an admin this rule does not depend on
        // the target being found. updateUserProfile refuses the same pair.
        QTest::newRow("admin, missing target") << ActiveAdmin << MissingUser << Setups {} << true << "";
        QTest::newRow("another") << Member << OtherMember << Setups {} << false << "";
        // The forced change is a right of the user concerned. It does not let another member set
        // that user's password.
        QTest::newRow("another, target forced")
            << Member << OtherMember << Setups {forcedToChangePassword(OtherMember)} << false << "";
        QTest::newRow("suspended admin, another") << SuspendedAdmin << Member << Setups {} << false << "";
        // Requester and target are equal, which would otherwise count as changing one's own
        // password, but an unknown user is still refused.
        QTest::newRow("missing requester") << MissingUser << MissingUser << Setups {} << false << "";
        QTest::newRow("own") << Member << Member << Setups {} << true << "";
        QTest::newRow("own, denied") << Member << Member << Setups {personalGlobal(Member, noChange)} << false << "";
        // Both setups apply to the same user, and the forced change wins over the denied
        // ChangePassword. The row above, with the denial alone, is refused.
        QTest::newRow("own, denied but forced")
            << Member << Member << Setups {personalGlobal(Member, noChange), forcedToChangePassword(Member)} << true
            << "";
    }
    void setUserPassword() { checkTargetRule<SetUserPasswordPermissionWatcher>(); }

    void setUserAdminRole_data()
    {
        addTargetColumns();
        // Added after the decision columns, so the requested role is the last value in each row,
        // behind the reason.
        QTest::addColumn<bool>("isAdmin");
        QTest::newRow("member") << Member << OtherMember << Setups {} << false << "" << true;
        QTest::newRow("suspended admin") << SuspendedAdmin << Member << Setups {} << false << "" << true;
        // Asks to take the role away, a real change for an active admin, so the refusal comes from
        // acting on oneself and not from the role being unchanged.
        QTest::newRow("oneself") << ActiveAdmin << ActiveAdmin << Setups {} << false
                                 << "You can't enable or disable the admin role for yourself." << false;
        QTest::newRow("missing") << ActiveAdmin << MissingUser << Setups {} << false << userNotFoundText(MissingUser)
                                 << true;
        // Suspension does not remove the role itself: SuspendedAdmin still counts as an admin, so
        // granting it again is refused, while the "revoke" row can take it away.
        QTest::newRow("already admin") << ActiveAdmin << SuspendedAdmin << Setups {} << false
                                       << "The user already is admin" << true;
        QTest::newRow("already not admin")
            << ActiveAdmin << Member << Setups {} << false << "The user already is not admin" << false;
        QTest::newRow("grant") << ActiveAdmin << Member << Setups {} << true << "" << true;
        QTest::newRow("revoke") << ActiveAdmin << SuspendedAdmin << Setups {} << true << "" << false;
    }
    void setUserAdminRole()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, target);
        QFETCH(bool, isAdmin);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(SetUserAdminRolePermissionWatcher(target, isAdmin, requester, m_fixture.engine())));
    }

    void setUserStatus_data()
    {
        addTargetColumns();
        // The current statuses the caller accepts. They travel as ints and are rebuilt as
        // UserStatus values in the slot.
        QTest::addColumn<QVector<int>>("allowed");
        QTest::addColumn<int>("newStatus");
        // Lets every status in the list pass the check of the current status, so that the rows
        // using it reach the other checks.
        const QVector<int> all {UserStatus::Active, UserStatus::Suspended, UserStatus::DeletionInProgress};
        const Setup deleting = inStatus(Member, UserStatus::DeletionInProgress);
        // The int cast makes the streamed value match the column exactly, since Qt Test compares
        // the value's type with the type given to addColumn.
        QTest::newRow("member") << Member << OtherMember << Setups {} << false << "" << all
                                << int(UserStatus::Suspended);
        QTest::newRow("suspended admin") << SuspendedAdmin << Member << Setups {} << false << "" << all
                                         << int(UserStatus::Suspended);
        QTest::newRow("oneself") << ActiveAdmin << ActiveAdmin << Setups {} << false
                                 << "You can't set user status for yourself." << all << int(UserStatus::Suspended);
        QTest::newRow("missing") << ActiveAdmin << MissingUser << Setups {} << false << userNotFoundText(MissingUser)
                                 << all << int(UserStatus::Suspended);
        // Member is Active but only Suspended is accepted as a starting point. The change from
        // Active to Suspended is itself valid, as a later row shows, so the list alone causes the
        // refusal.
        QTest::newRow("current status not allowed")
            << ActiveAdmin << Member << Setups {} << false << "Wrong current UserStatus: Active"
            << QVector<int> {UserStatus::Suspended} << int(UserStatus::Suspended);
        // Active is in the accepted list, so the first check passes and the transition check
        // refuses a change to the same status. The text spells Member as u4, which ties this row
        // to the id that Member has in the fixture.
        QTest::newRow("active to active")
            << ActiveAdmin << Member << Setups {} << false
            << "Wrong user status transition for user u4: from Active to Active" << all << int(UserStatus::Active);
        QTest::newRow("active to suspended")
            << ActiveAdmin << Member << Setups {} << true << "" << all << int(UserStatus::Suspended);
        QTest::newRow("suspended to active")
            << ActiveAdmin << SuspendedAdmin << Setups {} << true << "" << all << int(UserStatus::Active);
        // A deletion in progress cannot go straight back to Active, but the next row allows
        // Suspended. From there Active can be reached, as the "suspended to active" row shows.
        QTest::newRow("being deleted to active")
            << ActiveAdmin << Member << Setups {deleting} << false
            << "Wrong user status transition for user u4: from DeletionInProgress to Active" << all
            << int(UserStatus::Active);
        QTest::newRow("being deleted to suspended")
            << ActiveAdmin << Member << Setups {deleting} << true << "" << all << int(UserStatus::Suspended);
    }
    void setUserStatus()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, target);
        QFETCH(QVector<int>, allowed);
        QFETCH(int, newStatus);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        // Rebuilds the accepted list in row order. For "current status not allowed" it holds the
        // single value Suspended.
        QVector<UserStatus> statuses;
        for (int status : allowed)
            statuses.append(UserStatus::fromInt(status));
        checkDecision(decide(SetUserStatusPermissionWatcher(target, statuses, UserStatus::fromInt(newStatus), requester,
                                                            m_fixture.engine())));
    }

    void canRenewWebApiAccessToken_data()
    {
        addTargetColumns();
        const GlobalPermissions noRenewal = globalLayer({{RenewWebApiAccessToken, D}});
        // The flag is denied in the basic layer, which would also cover the admin, so the grant
        // must come from the admin rights.
        QTest::newRow("admin, another") << ActiveAdmin << Member << Setups {basicGlobal(noRenewal)} << true << "";
        // The granted flag covers one's own token only; it gives a member no say over somebody
        // else's.
        QTest::newRow("another, flag granted") << Member << OtherMember << Setups {} << false << "";
        QTest::newRow("own") << Member << Member << Setups {} << true << "";
        QTest::newRow("own, denied") << Member << Member << Setups {personalGlobal(Member, noRenewal)} << false << "";
        QTest::newRow("suspended admin, another") << SuspendedAdmin << Member << Setups {} << false << "";
    }
    void canRenewWebApiAccessToken() { checkTargetRule<CanRenewWebApiAccessTokenPermissionWatcher>(); }
};

TOLVAR_TEST_CLASS(UserRulesTest)

#include "tst_user_rules.moc"
