/*
 * Data-driven Qt tests that ask the text message watchers whether a requester may create, update,
 * delete or react to a message or set an issue property on it. Qt Test runs a slot once for each
 * row built by the function of the same name ending in _data. The slot fetches the row, applies
 * its setups to m_fixture and then builds the watcher on that fixture's engine, so the decision is
 * taken with the row's permissions, memberships and so on in place. The result of decide goes to
 * checkDecision, while the expected outcome and refusal text stay in the row.
 */
#include "engine/engine_util.h"
#include "permission_testing/permission_fixture.h"
#include "permission_watchers/create_text_message_permission_watcher.h"
#include "permission_watchers/delete_text_message_permission_watcher.h"
#include "permission_watchers/react_to_text_message_permission_watcher.h"
#include "permission_watchers/set_issue_property_permission_watcher.h"
#include "permission_watchers/update_text_message_permission_watcher.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace permission_test;

namespace {

const PermissionState D = PermissionState::Denied;
// Shared by the update and delete rows, because both rules refuse a requester without rights over
// the message in the same words.
const QString NotOwner = QStringLiteral("Requester is not the owner of this text message");
const QString IssuesInDiscussion = QStringLiteral("Creating issues in discussion is forbidden");
const QString MeetingsInDiscussion = QStringLiteral("Creating meetings in discussion is forbidden");
const QString SameType = QStringLiteral("Text message is already has the same text message type");
// Marks an update that leaves the message type alone. updateTextMessage tests for it before
// calling TextMessageType::fromInt, so -1 is not converted to a type.
constexpr int NoNewType = -1;
// The types are held as plain int so that they fit an int test column next to NoNewType; the slots
// turn them back with TextMessageType::fromInt.
constexpr int Regular = TextMessageType::Regular;
constexpr int Issue = TextMessageType::Issue;
constexpr int Meeting = TextMessageType::Meeting;

} // namespace

// Q_OBJECT in a .cpp file requires the generated .moc to be included after the class. Helpers stay
// outside the private slots section, since Qt Test would run a slot there as a test of its own.
class TextMessageRulesTest : public MessageSuite {
    Q_OBJECT

    // The columns of a rule whose subject is one text message.
    static void addMessageColumns()
    {
        // The order of these calls fixes the order in which rows stream values: requester, message
        // id, setups, granted, reason. A column added after this helper therefore comes last in
        // the row.
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<qint64>("textMessageId");
        addDecisionColumns();
    }
    // Fits any watcher built from message id, requester and engine. The id comes before the
    // requester here, the reverse of the column order, and both are qint64, so the compiler would
    // not notice a swap.
    template <class Watcher>
    void checkMessageRule()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, textMessageId);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(Watcher(textMessageId, requester, m_fixture.engine())));
    }

private slots:
    void createTextMessage_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<bool>("isInDiscussion");
        QTest::addColumn<int>("type");
        addDecisionColumns();
        // Gives the rows typed parameters, so a bool or int of the wrong kind is converted or
        // rejected at compile time instead of failing Qt Test's check of the column type at run
        // time.
        const auto row = [](const char *name, qint64 requester, bool isInDiscussion, int type, const Setups &setups,
                            bool granted, const QString &reason) {
            QTest::newRow(name) << requester << isInDiscussion << type << setups << granted << reason;
        };
        row("member", Member, false, Regular, {}, true, "");
        row("outsider", Outsider, false, Regular, {}, false, "");
        row("issue", Member, false, Issue, {}, true, "");
        row("meeting", Member, false, Meeting, {}, true, "");
        row("issue in discussion", Member, true, Issue, {}, false, IssuesInDiscussion);
        // An active admin gets the same refusal as a member: the ban on issues in discussion is a
        // fixed rule that rights do not lift.
        row("issue in discussion, admin", ActiveAdmin, true, Issue, {}, false, IssuesInDiscussion);
        row("meeting in discussion, admin", ActiveAdmin, true, Meeting, {}, false, MeetingsInDiscussion);
        // Refused by a denied flag rather than by the discussion ban, so the row expects an empty
        // reason instead of IssuesInDiscussion.
        row("issue, own flag denied", Member, false, Issue, {specific(PublicRoom, roomLayer({{CreateIssues, D}}))},
            false, "");
        row("meeting, own flag denied", Member, false, Meeting,
            {specific(PublicRoom, roomLayer({{CreateMeetings, D}}))}, false, "");
        // Refusing to send in the main thread takes the issue right along.
        row("issue, sending denied", Member, false, Issue,
            {specific(PublicRoom, roomLayer({{SendInMainThread, D}})),
             personal(Member, PublicRoom, roomLayer({{CreateIssues, PermissionState::Granted}}))},
            false, "");
        // Together with the next row this shows that isInDiscussion selects the flag: with
        // SendInDiscussion denied, true is refused and false is still granted.
        row("discussion denied", Member, true, Regular, {specific(PublicRoom, roomLayer({{SendInDiscussion, D}}))},
            false, "");
        row("main thread of discussion denied", Member, false, Regular,
            {specific(PublicRoom, roomLayer({{SendInDiscussion, D}}))}, true, "");
    }
    void createTextMessage()
    {
        QFETCH(qint64, requester);
        QFETCH(bool, isInDiscussion);
        QFETCH(int, type);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        checkDecision(decide(CreateTextMessagePermissionWatcher(
            PublicRoom, isInDiscussion, TextMessageType::fromInt(type), requester, m_fixture.engine())));
    }

    void updateTextMessage_data()
    {
        addMessageColumns();
        QTest::addColumn<int>("newType");
        // newType is streamed last because its column is added after the decision columns, yet the
        // lambda takes it before the setups so that it can be read beside the message id.
        const auto row = [](const char *name, qint64 requester, qint64 textMessageId, int newType, const Setups &setups,
                            bool granted, const QString &reason) {
            QTest::newRow(name) << requester << textMessageId << setups << granted << reason << newType;
        };
        // Asked by an active admin, so the refusal cannot be put down to lacking rights. The
        // expected text is built from the same id that is looked up.
        row("missing", ActiveAdmin, MissingMessage, NoNewType, {}, false, textMessageNotFoundText(MissingMessage));
        row("author", Author, MainMessage, NoNewType, {}, true, "");
        row("author, edit denied", Author, MainMessage, NoNewType,
            {specific(PublicRoom, roomLayer({{EditInMainThread, D}}))}, false, "");
        // The place of the message selects the edit flag. Denying EditInDiscussion stops the
        // author on DiscussionMessage, while the next row leaves the same author free on
        // MainMessage.
        row("author in discussion, edit there denied", Author, DiscussionMessage, NoNewType,
            {specific(PublicRoom, roomLayer({{EditInDiscussion, D}}))}, false, "");
        row("author in main thread, edit in discussion denied", Author, MainMessage, NoNewType,
            {specific(PublicRoom, roomLayer({{EditInDiscussion, D}}))}, true, "");
        row("other member", OtherMember, MainMessage, NoNewType, {}, false, NotOwner);
        // A suspended admin loses the admin override and is judged like another member, hence
        // NotOwner.
        row("suspended admin", SuspendedAdmin, MainMessage, NoNewType, {}, false, NotOwner);
        row("moderator", Moderator, OtherMessage, NoNewType, {}, true, "");
        row("admin", ActiveAdmin, OtherMessage, NoNewType, {}, true, "");
        // MainMessage is already Regular, so asking for Regular changes nothing and is refused,
        // even for an admin who may edit the message.
        row("same type, admin", ActiveAdmin, MainMessage, Regular, {}, false, SameType);
        row("to issue", Author, MainMessage, Issue, {}, true, "");
        row("issue to regular", Author, IssueMessage, Regular, {}, true, "");
        // Changing the type must not become a way round the creation rules: what cannot be created
        // in a discussion cannot be converted there either, whether by an admin or by a moderator.
        row("to issue in discussion, admin", ActiveAdmin, DiscussionMessage, Issue, {}, false, IssuesInDiscussion);
        row("to meeting in discussion, moderator", Moderator, DiscussionMessage, Meeting, {}, false,
            MeetingsInDiscussion);
        // Being the author is not enough to convert; the create flag of the new type is needed as
        // well. Here editing is allowed but CreateMeetings is denied.
        row("to meeting, own flag denied", Author, MainMessage, Meeting,
            {specific(PublicRoom, roomLayer({{CreateMeetings, D}}))}, false, "");
        // The requester could create an issue, but ownership of the message still decides, so the
        // reason is NotOwner.
        row("to issue, other member", OtherMember, MainMessage, Issue, {}, false, NotOwner);
    }
    void updateTextMessage()
    {
        QFETCH(qint64, requester);
        QFETCH(qint64, textMessageId);
        QFETCH(int, newType);
        QFETCH(Setups, setups);
        m_fixture.apply(setups);
        // Selects between two constructors. The "author" row carries -1 and takes the one without
        // a type; "to issue" carries Issue and takes the one that also checks the change of type.
        if (newType == NoNewType)
            checkDecision(decide(UpdateTextMessagePermissionWatcher(textMessageId, requester, m_fixture.engine())));
        else
            checkDecision(decide(UpdateTextMessagePermissionWatcher(textMessageId, TextMessageType::fromInt(newType),
                                                                    requester, m_fixture.engine())));
    }

    void deleteTextMessage_data()
    {
        addMessageColumns();
        QTest::newRow("missing") << ActiveAdmin << MissingMessage << Setups {} << false
                                 << textMessageNotFoundText(MissingMessage);
        QTest::newRow("author") << Author << DiscussionMessage << Setups {} << true << "";
        // Deletion has no flag of its own in these rows: denying EditInDiscussion is what stops
        // the author from deleting a discussion message.
        QTest::newRow("author, delete denied")
            << Author << DiscussionMessage << Setups {specific(PublicRoom, roomLayer({{EditInDiscussion, D}}))} << false
            << "";
        QTest::newRow("moderator") << Moderator << MainMessage << Setups {} << true << "";
        QTest::newRow("admin") << ActiveAdmin << OtherMessage << Setups {} << true << "";
        QTest::newRow("other member") << OtherMember << MainMessage << Setups {} << false << NotOwner;
        // An outsider is told about ownership here, not about the missing room membership as in
        // the issue property and reaction rows.
        QTest::newRow("outsider") << Outsider << MainMessage << Setups {} << false << NotOwner;
    }
    void deleteTextMessage() { checkMessageRule<DeleteTextMessagePermissionWatcher>(); }

    void setIssueProperty_data()
    {
        addMessageColumns();
        // With this flag denied, a grant must come from some tie to the issue or from a role,
        // which is what the assignee and moderator rows rely on.
        const RoomPermissions noUnrelated = roomLayer({{ChangeUnrelatedIssues, D}});
        QTest::newRow("missing message") << Member << MissingMessage << Setups {} << false
                                         << textMessageNotFoundText(MissingMessage);
        QTest::newRow("missing user") << MissingUser << IssueMessage << Setups {} << false
                                      << userNotFoundText(MissingUser);
        QTest::newRow("outsider") << Outsider << IssueMessage << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        // The author is granted even though the message is not an issue, whereas the next row
        // refuses another member with "Issue expected". Authorship is thus settled before the
        // message type is looked at.
        QTest::newRow("author of a regular message") << Author << MainMessage << Setups {} << true << "";
        QTest::newRow("other member, regular message")
            << OtherMember << MainMessage << Setups {} << false << "Issue expected";
        // Unlike updating, setting an issue property does not depend on the author's edit flag.
        QTest::newRow("author, edit denied")
            << Author << IssueMessage << Setups {specific(PublicRoom, roomLayer({{EditInMainThread, D}}))} << true
            << "";
        QTest::newRow("assignee") << OtherMember << IssueMessage << Setups {specific(PublicRoom, noUnrelated)} << true
                                  << "";
        QTest::newRow("moderator") << Moderator << IssueMessage << Setups {specific(PublicRoom, noUnrelated)} << true
                                   << "";
        // Outsider has to join first, or the refusal for a missing room relation would hide the
        // flag under test. Once joined, the default ChangeUnrelatedIssues grants the request, and
        // denying it in the next row refuses it.
        QTest::newRow("unrelated member")
            << Outsider << IssueMessage << Setups {joins(Outsider, PublicRoom)} << true << "";
        QTest::newRow("unrelated member, denied")
            << Outsider << IssueMessage << Setups {joins(Outsider, PublicRoom), specific(PublicRoom, noUnrelated)}
            << false << "";
    }
    void setIssueProperty() { checkMessageRule<SetIssuePropertyPermissionWatcher>(); }

    void reactToTextMessage_data()
    {
        addMessageColumns();
        QTest::newRow("missing") << Member << MissingMessage << Setups {} << false
                                 << textMessageNotFoundText(MissingMessage);
        QTest::newRow("outsider") << Outsider << MainMessage << Setups {} << false
                                  << userToRoomRelationNotFoundText(Outsider, PublicRoom);
        // Admin rights do not replace membership: after leaving the room, an active admin is
        // refused with the same relation text as an outsider.
        QTest::newRow("admin, no member") << ActiveAdmin << MainMessage << Setups {leaves(ActiveAdmin, PublicRoom)}
                                          << false << userToRoomRelationNotFoundText(ActiveAdmin, PublicRoom);
        QTest::newRow("member") << OtherMember << DiscussionMessage << Setups {} << true << "";
        QTest::newRow("denied in discussion")
            << OtherMember << DiscussionMessage << Setups {specific(PublicRoom, roomLayer({{ReactInDiscussion, D}}))}
            << false << "";
        QTest::newRow("main thread, denied in discussion")
            << OtherMember << MainMessage << Setups {specific(PublicRoom, roomLayer({{ReactInDiscussion, D}}))} << true
            << "";
        // For an admin who is in the room, the denied flag is overridden. This is the counterpart
        // of the previous admin row, where membership was what was lacking.
        QTest::newRow("admin, denied in main thread")
            << ActiveAdmin << MainMessage << Setups {basicPublic(roomLayer({{ReactInMainThread, D}}))} << true << "";
    }
    void reactToTextMessage() { checkMessageRule<ReactToTextMessagePermissionWatcher>(); }
};

TOLVAR_TEST_CLASS(TextMessageRulesTest)

#include "tst_text_message_rules.moc"
