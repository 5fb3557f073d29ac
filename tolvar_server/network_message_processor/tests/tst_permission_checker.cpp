/*
 * Runs PermissionChecker over protocol messages against a prepared fixture and compares its grants
 * and refusal texts. One data-driven test walks the whole list of message types, takes a hand-made
 * message where the rule reads fields and a default-built one otherwise, and judges it for a plain
 * member and an active administrator. The other picks single cases with their own requester,
 * fixture setups and clock time, for rules that turn on ownership, room membership, denied rights
 * or a message's age. Both go through check(), which builds a new checker on the fixture's engine.
 * Texts are compared exactly, so new wording in the checker must be repeated here.
 */
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/network_message_type.h"
#include "client_server_protocol_generated/all_message_headers.h"
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "network_message_processor/impl/permission_checker.h"
#include "permission_testing/permission_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QTest>
#include <QVector>

#include <functional>
#include <type_traits>

using namespace client_server_protocol;
using namespace network_message_processor_impl;
using namespace permission_test;

namespace client_server_protocol {
// Declares a class for each row of the type table, including rows that are a name without a class.
// Such a name stays an incomplete type, which is enough to pass it as a template argument below.
#define TOLVAR_DECLARE_MESSAGE_CLASS(number, name, kind, errorResponse) class name;
TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_DECLARE_MESSAGE_CLASS)
#undef TOLVAR_DECLARE_MESSAGE_CLASS
} // namespace client_server_protocol

namespace {

using Message = QSharedPointer<NetworkMessage>;
using Type = NetworkMessageType;

const PermissionState D = PermissionState::Denied;
// These texts are matched whole against denialReason(), so they must equal the checker's wording
// to the letter, odd grammar included.
const QString AdminRequired = QStringLiteral("Admin rights required");
const QString NotOwner = QStringLiteral("Requester is not the owner of this text message");
const QString NotAttachmentOwner = QStringLiteral("The requester user is not the owner of this attachment");
const QString NoUpdateNoAttachment = QStringLiteral(
    "Since there is no permission to update a text message, there is no permission to add an attachment to it.");
// Serves three uses: a part of the expected refusal text, the filter that finds the warnings in
// the captured log, and the start of the logged line itself.
const QString UnexpectedPrefix = QStringLiteral("Unexpected NetworkMessage: ");

// The enumerators must be spelled as in the kind column of the type table, since the macro below
// pastes that column after Kind::. Received and SentOnly are handled alike here; NameOnly is the
// one that changes the result.
enum class Kind { Received, SentOnly, NameOnly };

// The null message of a registry row, built as the factory builds its
// classes; none for a name without a class.
template <Kind kind, class T>
NetworkMessage *nullMessageOf()
{
    // Has to be if constexpr: the branch not taken is not instantiated, so new T() is never
    // compiled for a name whose class is declared but not defined. A plain if would not build.
    if constexpr (kind == Kind::NameOnly)
        return nullptr;
    else
        return new T();
}

// Turns a type number into a default-constructed message of the matching class. The result is a
// null pointer for a NameOnly row, and callers must check for that before dereferencing it.
Message nullMessage(Type type)
{
    switch (type.value()) {
// Makes one case per table row. The parameter called kind is replaced by the row's word, so
// Kind::kind becomes, for instance, Kind::NameOnly, and nullMessageOf then yields a null pointer
// to wrap.
#define TOLVAR_NULL_MESSAGE_CASE(number, name, kind, errorResponse) \
    case number: \
        return Message(nullMessageOf<Kind::kind, name>());
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_NULL_MESSAGE_CASE)
#undef TOLVAR_NULL_MESSAGE_CASE
    }
    // Reached for a number that has no row in the table; the caller sees the same null message as
    // for a NameOnly row.
    return Message();
}

// Builds a concrete message and hands it back as a pointer to the base class, so that messages of
// different classes fit in one map or column.
template <class T, class... Args>
Message make(Args &&...args)
{
    return Message(new T(std::forward<Args>(args)...));
}

// What a plain member and an active administrator are told.
struct Outcome {
    // An empty reason does not mean granted: several rules refuse without a text, so the flag and
    // the reason are checked separately.
    bool memberGranted;
    QString memberReason;
    bool adminGranted;
    QString adminReason;
    // The default lets the four-value initialisers leave this out; the Unexpected constant is the
    // one that sets it.
    bool isUnexpected = false;
};

const Outcome BothGranted {true, "", true, ""};
// Refused to the member with no text at all, unlike the types in AdminActions, whose refusal
// carries AdminRequired.
const Outcome AdminOnly {false, "", true, ""};
// Refused with the message's own text; the reasons are filled in per row.
const Outcome Unexpected {false, "", false, "", true};

// For rules that do not look at the requester's role, such as a missing entity, where the
// administrator gets the same answer as the member.
Outcome both(bool granted, const QString &reason)
{
    return Outcome {granted, reason, granted, reason};
}

// The types whose rule reads a field, each with a message over the fixture.
QMap<int, std::pair<Message, Outcome>> messagesWithFields()
{
    // Keyed by type number, so there is room for one row per type. A second message of the same
    // type would silently replace the first; further cases of a type belong in decisions_data().
    QMap<int, std::pair<Message, Outcome>> rows;
    const auto add = [&rows](const Message &message, const Outcome &outcome) {
        rows.insert(message->type().value(), {message, outcome});
    };
    // Ownership outcomes: the member is refused with the ownership text while the administrator
    // passes. In the rows below the member may write to MainAttachment but gets this refusal on
    // OtherAttachment.
    const Outcome notAttachmentOwner {false, NotAttachmentOwner, true, ""};
    const Outcome notOwner {false, NotOwner, true, ""};
    // Attachments.
    add(make<AppendAttachmentChunkRequest>(1, MainAttachment, 0, QByteArray("x")), BothGranted);
    add(make<UpdateAttachmentStateRequest>(1, OtherAttachment, AttachmentState::UploadFromClientToServerInProgress),
        notAttachmentOwner);
    add(make<SetAttachmentFileChecksumRequest>(1, OtherAttachment, QByteArray("sum")), notAttachmentOwner);
    add(make<SetAttachmentThumbnailRequest>(1, OtherAttachment, QByteArray("png")), notAttachmentOwner);
    add(make<AttachmentChecksumCalculationProgressBroadcast>(OtherAttachment, 1), notAttachmentOwner);
    // Reading is not tied to ownership: the member may fetch chunks of the same OtherAttachment
    // that the rows above refuse to let him change.
    add(make<AttachmentChunkRequest>(1, OtherAttachment, 0, 1024), BothGranted);
    // A missing attachment is refused for the administrator too, because no role makes up for an
    // absent entity.
    add(make<AttachmentThumbnailRequest>(1, MissingAttachment), both(false, attachmentNotFoundText(MissingAttachment)));
    add(make<AttachmentFileInfoRequest>(1, MainAttachment), BothGranted);
    add(make<AttachmentsRequest>(1, QVector<qint64> {MainAttachment, OtherAttachment}), BothGranted);
    add(make<RenameAttachmentRequest>(1, OtherAttachment, QStringLiteral("new")), notAttachmentOwner);
    add(make<DeleteAttachmentRequest>(1, MainAttachment), BothGranted);
    add(make<CreateAttachmentRequest>(1, PublicRoom, OtherMessage, QStringLiteral("f"), 1), notOwner);
    // Text messages.
    add(make<TypingStateBroadcast>(Member, PrivateRoom, true, -1), BothGranted);
    // Passing MainMessage as the third argument places the new issue in that message's discussion.
    // The createIssue helper in decisions_data() passes 0 there and so avoids this refusal.
    add(make<CreateTextMessageRequest>(1, PublicRoom, MainMessage, TextMessageType::Issue, TextMarkupType::TextPlain,
                                       QStringLiteral("t"), QByteArray()),
        both(false, "Creating issues in discussion is forbidden"));
    add(make<UpdateTextMessageRequest>(1, OtherMessage, TextMessageType::Regular, TextMarkupType::TextPlain,
                                       QStringLiteral("t"), QByteArray()),
        notOwner);
    add(make<DeleteTextMessageRequest>(1, MainMessage), BothGranted);
    add(make<SetIssueAssigneesRequest>(1, IssueMessage, QVector<qint64> {Member}), BothGranted);
    // OtherMessage is not an issue. The member is stopped by that, yet the administrator is
    // granted the same request, so the type check does not bind him.
    add(make<SetTextMessagePriorityRequest>(1, OtherMessage, TextMessagePriority()),
        Outcome {false, "Issue expected", true, ""});
    add(make<SetIssueTypeRequest>(1, IssueMessage, IssueType()), BothGranted);
    add(make<SetIssueStatusRequest>(1, MissingMessage, IssueStatus()),
        both(false, textMessageNotFoundText(MissingMessage)));
    // Setting the type a message already has is an error for this request, for both requesters.
    // UpdateTextMessageRequest differs: there an unchanged type is accepted, as the row "200 same
    // type" shows.
    add(make<SetTextMessageTypeRequest>(1, MainMessage, TextMessageType::Regular),
        both(false, "Text message is already has the same text message type"));
    add(make<SetMeetingDateTimeDurationRequest>(1, OtherMessage, DateTimeDuration()), notOwner);
    add(make<SetTextMessageUserReactionRequest>(1, OtherMessage, QStringLiteral("+1")), BothGranted);
    // Reading rooms.
    add(make<AttachmentPagesRequest>(1, PublicRoom, 10), BothGranted);
    add(make<LatestTextMessagesInRoomRequest>(1, PrivateRoom, 0, 10), BothGranted);
    add(make<TextMessagePagesRequest>(1, PublicRoom, 10), BothGranted);
    add(make<TextMessageIdToLastModifiedRequest>(1, PublicRoom, EntityIdRange()), BothGranted);
    // The text names the requester as well as the room, so the two reasons differ and both()
    // cannot be used here.
    add(make<AttachmentIdToLastModifiedRequest>(1, MissingRoom, EntityIdRange()),
        Outcome {false, userToRoomRelationNotFoundText(Member, MissingRoom), false,
                 userToRoomRelationNotFoundText(ActiveAdmin, MissingRoom)});
    add(make<NotifyScreenSharingFinishedCommand>(PublicRoom), BothGranted);
    add(make<KeyFrameForScreenSharingRequiredRequest>(1, PublicRoom, Moderator), BothGranted);
    // Rooms.
    add(make<ClonePublicRoomRequest>(1, PrivateRoom, QStringLiteral("c")),
        both(false, "Only Public room can be cloned"));
    add(make<DeleteRoomRequest>(1, PublicRoom), AdminOnly);
    add(make<ClearChatHistoryRequest>(1, PrivateRoom, -1, TimeRange()), BothGranted);
    const Outcome moderates {false, "Moderator or admin rights required", true, ""};
    add(make<RenamePublicRoomRequest>(1, PublicRoom, QStringLiteral("n")), moderates);
    // The room's kind is judged even for the administrator: a private room is not a meeting room,
    // so he is refused as well.
    add(make<SetSpecificRoomPermissionsRequest>(1, PrivateRoom, RoomPermissions()),
        both(false, "The meeting room type expected."));
    add(make<SetPersonalRoomPermissionsRequest>(1, Member, PublicRoom, RoomPermissions()), moderates);
    add(make<SetAutoAddNewUsersToRoomRequest>(1, PublicRoom, true), moderates);
    add(make<SetCanUsersSelfAddToRoomRequest>(1, PublicRoom, true), moderates);
    add(make<SetCanUsersSelfRemoveFromRoomRequest>(1, PublicRoom, true), moderates);
    add(make<CreatePrivateRoomRequest>(1, Outsider), BothGranted);
    add(make<SetRoomArchivedRequest>(1, PublicRoom, true), BothGranted);
    add(make<SetRoomPinnedRequest>(1, PrivateRoom, true), BothGranted);
    // A missing room gives an empty reason here, not the relation-not-found text that the reading
    // requests return.
    add(make<SetRoomNotificationsMutedRequest>(1, MissingRoom, true), both(false, ""));
    add(make<SetPublicRoomModeratorRequest>(1, PublicRoom, Member, true),
        Outcome {false, "Room moderator or Admin privilege required", true, ""});
    add(make<AddUserToPublicRoomRequest>(1, Outsider, PublicRoom), AdminOnly);
    add(make<RemoveUserFromPublicRoomRequest>(1, OtherMember, PublicRoom), AdminOnly);
    // Users.
    add(make<SetUserPasswordRequest>(1, Member, QStringLiteral("old"), QStringLiteral("new")), BothGranted);
    add(make<SetUserProfileFieldsRequest>(1, OtherMember, UserProperties()), AdminOnly);
    add(make<SetUserPictureRequest>(1, Member, QByteArray("png"), UserPictureProperties()), BothGranted);
    add(make<SetUserAdminRoleRequest>(1, OtherMember, true), AdminOnly);
    // The member fails before the transition is looked at and gets no text. The administrator gets
    // past that point and is then stopped by the transition from Active to Active. The user name
    // in the text comes from the fixture.
    add(make<SetUserStatusRequest>(1, Member, UserStatus::Active),
        Outcome {false, "", false, "Wrong user status transition for user u4: from Active to Active"});
    add(make<RenewWebApiAccessTokenRequest>(1, OtherMember, 0), AdminOnly);
    add(make<UserSessionInfosRequest>(1, OtherMember), AdminOnly);
    // Calls.
    add(make<StartCallRequest>(1, QByteArray("call"), PrivateRoom, OtherMember), BothGranted);
    add(make<SendNudgeRequest>(1, PublicRoom, QVector<qint64> {Moderator}), BothGranted);
    add(make<SendScreenVideoFrameRequest>(1, PublicRoom, QByteArray("frame")), BothGranted);
    // An event the server sends, with its key kept out of every text.
    add(make<UdpCryptKeyChangedEvent>(QByteArray("secret-key")), Unexpected);
    return rows;
}

// The types whose rule reads no field.
const QSet<int> AlwaysGranted {
    Type::SetUserSessionSettingsRequest, Type::PresenceStatusesRequest, Type::UserPicturesChecksumRequest,
    Type::UserPictureRequest, Type::CameraSnapshotBroadcast, Type::TextMessageSummaryChecksumsRequest,
    Type::AttachmentSummaryChecksumsRequest, Type::UsersToRoomsChartRequest, Type::RoomsByRoomIdsRequest,
    Type::UsersByUserIdsRequest, Type::TextMessagesRequest, Type::UserIntercomSummariesRequest, Type::PingScoresRequest,
    Type::PingTimesRequest, Type::LogoutRequest, Type::TransmitSvcVideoFrameRequest,
    Type::SvcVideoFrameEventConfirmationCommand, Type::RemoteUserInputEvent, Type::UserThumbnailsRequest,
    Type::IsUserNameAvailableRequest, Type::EndCallRequest, Type::AcceptCallRequest, Type::SetVoIPDeviceTokenRequest,
    Type::SetTextMessagesReadTimestampsRequest, Type::SetPushNotificationEncryptionKeyRequest,
    Type::BasicGlobalPermissionsRequest, Type::SendInviteRequest, Type::AcceptInviteRequest, Type::DeclineInviteRequest,
    Type::SetRemoteControlEnabledRequest, Type::SetIdleStateRequest, Type::SetPresenceStatusRequest,
    Type::SetUserIntercomSummaryRequest, Type::DeleteUserSessionRequest, Type::BasicPublicRoomPermissionsRequest,
    Type::BasicPrivateRoomPermissionsRequest,
    // Watchers without a subject.
    Type::CreatePublicRoomRequest, Type::SearchUserRequest};
// Refused to the member with the AdminRequired text and granted to the administrator, judged on a
// default-built message. A type listed here must not also be in AlwaysGranted, which is looked up
// first and would win.
const QSet<int> AdminActions {Type::CreateUserRequest,
                              Type::SetUserNameRequest,
                              Type::ServerHealthRequest,
                              Type::SimulateServerCrashRequest,
                              Type::SetBasicGlobalPermissionsRequest,
                              Type::ServerCrashReportsRequest,
                              Type::DeleteServerCrashReportsRequest,
                              Type::SetBasicPublicRoomPermissionsRequest,
                              Type::SetPersonalGlobalPermissionsRequest,
                              Type::ForceUserToChangeItsPasswordRequest,
                              Type::SetBasicPrivateRoomPermissionsRequest,
                              Type::DirectoryServerOptionsRequest,
                              Type::SetDirectoryServerOptionsRequest,
                              Type::ServerSslOptionsRequest,
                              Type::SetServerSslOptionsRequest,
                              Type::PushNotificationOptionsRequest,
                              Type::SetPushNotificationOptionsRequest,
                              Type::TestPushNotificationRequest,
                              Type::SmtpServerOptionsRequest,
                              Type::SetSmtpServerOptionsRequest,
                              Type::SendTestEmailRequest,
                              Type::UserSelfRegistrationOptionsRequest,
                              Type::SetUserSelfRegistrationOptionsRequest,
                              Type::BroadcastTextMessageRequest,
                              Type::ImportUsersRequest};

// Rebuilds the expected refusal from the message's own toString(), so the row follows the text of
// each class and needs no literal.
QString unexpectedReason(const NetworkMessage &message)
{
    return QStringLiteral("PermissionManager: ") + UnexpectedPrefix + message.toString();
}

// The warning lines of unexpected messages among the captured ones.
int unexpectedWarnings(const test_support::LogCapture &log)
{
    int count = 0;
    // Adds 1 for a warning and 0 for a record of another severity, so a matching debug line does
    // not count.
    for (const test_support::CapturedLog &record : log.matching(UnexpectedPrefix))
        count += record.type == QtWarningMsg;
    return count;
}

} // namespace

// Lets QTest store the shared pointer in a data column and fetch it again. It has to stand at
// global scope and before the first addColumn<Message>.
Q_DECLARE_METATYPE(Message)

class PermissionCheckerTest : public MessageSuite {
    Q_OBJECT

    Permission check(qint64 requester, const NetworkMessage &message,
                     const PermissionChecker::Clock &clock = PermissionChecker::Clock())
    {
        // The checker is bound to one requester, so a new one is made per call; this lets one
        // message be judged for two people in a row.
        return PermissionChecker(requester, m_fixture.engine(), clock).checkPermission(message);
    }

private slots:
    // One row per message type with a class; the unexpected ones refuse
    // with their own text and one warning line.
    void everyType_data()
    {
        // Names and types of the columns must agree with the QFETCH lines in everyType(), and
        // their order with the values streamed at the end of the loop.
        QTest::addColumn<Message>("message");
        QTest::addColumn<bool>("memberGranted");
        QTest::addColumn<QString>("memberReason");
        QTest::addColumn<bool>("adminGranted");
        QTest::addColumn<QString>("adminReason");
        QTest::addColumn<bool>("isUnexpected");
        const QMap<int, std::pair<Message, Outcome>> withFields = messagesWithFields();
        for (const NetworkMessageType type : NetworkMessageType::allValues()) {
            // For a type without a row, value() yields a default pair whose message is null; the
            // default-built message then takes its place and the outcome is set further down.
            Message message = withFields.value(type.value()).first;
            Outcome outcome = withFields.value(type.value()).second;
            if (!message)
                message = nullMessage(type);
            if (!message) {
                // Three types are accepted as having no class. Any other type that yields no
                // message fails here, so a name added to the table without a class cannot be
                // skipped unnoticed.
                QVERIFY2(QSet<int>({Type::Unknown, Type::SetTextMessageReadTimestampsRequest,
                                    Type::SetTextMessageReadTimestampsResponse})
                             .contains(type.value()),
                         qPrintable(type.name()));
                continue;
            }
            // The sets are consulted before the map's outcome is kept, so a type in both keeps its
            // hand-made message but loses its hand-made outcome. A type listed nowhere is expected
            // to be refused as unexpected, which makes a newly handled type fail until it is added
            // to one of the lists.
            if (AlwaysGranted.contains(type.value()))
                outcome = BothGranted;
            else if (AdminActions.contains(type.value()))
                outcome = Outcome {false, AdminRequired, true, ""};
            else if (!withFields.contains(type.value()))
                outcome = Unexpected;
            // Saved before the next step, because both() returns a new Outcome in which the flag
            // is false again.
            const bool isUnexpected = outcome.isUnexpected;
            if (isUnexpected)
                outcome = both(false, unexpectedReason(*message));
            // The type number leads the row name and keeps the names distinct; the rows of
            // decisions_data() begin with the number in the same way.
            QTest::addRow("%d %s", int(type.value()), qPrintable(type.name()))
                << message << outcome.memberGranted << outcome.memberReason << outcome.adminGranted
                << outcome.adminReason << isUnexpected;
        }
    }
    void everyType()
    {
        QFETCH(Message, message);
        QFETCH(bool, memberGranted);
        QFETCH(QString, memberReason);
        QFETCH(bool, adminGranted);
        QFETCH(QString, adminReason);
        QFETCH(bool, isUnexpected);
        // Must exist before the two checks, so that the warnings of both are captured.
        test_support::LogCapture log;
        const Permission member = check(Member, *message);
        // The reason is compared before the flag, since a failed comparison ends the test function
        // and the text tells more about what went wrong.
        QCOMPARE(member.denialReason(), memberReason);
        QCOMPARE(member.isGranted(), memberGranted);
        const Permission admin = check(ActiveAdmin, *message);
        QCOMPARE(admin.denialReason(), adminReason);
        QCOMPARE(admin.isGranted(), adminGranted);
        // One warning per check, and there are two checks, hence 2. For other types the count must
        // be 0, so a handled type may not log this warning.
        QCOMPARE(unexpectedWarnings(log), isUnexpected ? 2 : 0);
        if (isUnexpected) {
            // Calling first() needs a non-empty list, which the count of 2 just above ensures. As
            // the logged line equals the prefix plus toString(), the search for the key covers
            // toString() as well.
            QCOMPARE(log.matching(UnexpectedPrefix).first().message, UnexpectedPrefix + message->toString());
            QVERIFY(!log.anyContains(QStringLiteral("secret-key")));
        }
    }

    // The mended rows, the checker's own decisions and the type 112 rule, for
    // any requester at a set time.
    void decisions_data()
    {
        QTest::addColumn<qint64>("requester");
        QTest::addColumn<Message>("message");
        QTest::addColumn<qint64>("nowUtcMillis");
        // Adds the columns for setups, granted and reason, which row() streams after the three
        // added here; the order must stay the same.
        addDecisionColumns();
        // The base for the times in this table: a message's age is the row's time minus this
        // value.
        const qint64 created = MessagesCreatedUtcMillis;
        const auto row = [](const QString &name, qint64 requester, const Message &message, qint64 now,
                            const Setups &setups, bool granted, const QString &reason) {
            QTest::newRow(qPrintable(name)) << requester << message << now << setups << granted << reason;
        };
        const QString outsiderText = userToRoomRelationNotFoundText(Outsider, PublicRoom);

        // Reactions.
        const Message react = make<SetTextMessageUserReactionRequest>(1, DiscussionMessage, QStringLiteral("+1"));
        row("274 outsider", Outsider, react, created, {}, false, outsiderText);
        // The reaction goes to a message in a discussion, so denying ReactInDiscussion for the
        // room is enough to refuse it, without a text.
        row("274 denied in discussion", Member, react, created,
            {specific(PublicRoom, roomLayer({{ReactInDiscussion, D}}))}, false, "");
        row("274 missing message", Member, make<SetTextMessageUserReactionRequest>(1, MissingMessage, QString()),
            created, {}, false, textMessageNotFoundText(MissingMessage));

        // Upload side requests on the author's attachment, for another member
        // who may send files, the author, a moderator and an administrator.
        const Setups sendFilesOnly {specific(PublicRoom, roomLayer({{AttachInMainThread, D}}))};
        // Five messages, each judged for four requesters, give 20 rows. The setup denies
        // AttachInMainThread, yet the author is still granted, so ownership decides here and not
        // the right to attach.
        const QVector<std::pair<QString, Message>> uploads {
            {QStringLiteral("137"), make<SetAttachmentThumbnailRequest>(1, MainAttachment, QByteArray("png"))},
            {QStringLiteral("46"), make<AttachmentChecksumCalculationProgressBroadcast>(MainAttachment, 1)},
            {QStringLiteral("39"), make<AppendAttachmentChunkRequest>(1, MainAttachment, 0, QByteArray("x"))},
            {QStringLiteral("74"), make<UpdateAttachmentStateRequest>(
                                       1, MainAttachment, AttachmentState::UploadFromClientToServerInProgress)},
            {QStringLiteral("266"), make<SetAttachmentFileChecksumRequest>(1, MainAttachment, QByteArray("sum"))},
        };
        for (const auto &upload : uploads) {
            row(upload.first + " other member", OtherMember, upload.second, created, sendFilesOnly, false,
                NotAttachmentOwner);
            row(upload.first + " author", Author, upload.second, created, sendFilesOnly, true, "");
            row(upload.first + " moderator", Moderator, upload.second, created, sendFilesOnly, true, "");
            row(upload.first + " admin", ActiveAdmin, upload.second, created, sendFilesOnly, true, "");
        }

        // Reading a room's content, by a non-member.
        row("76 outsider", Outsider, make<AttachmentFileInfoRequest>(1, MainAttachment), created, {}, false,
            outsiderText);
        row("57 outsider", Outsider, make<TextMessagePagesRequest>(1, PublicRoom, 10), created, {}, false,
            outsiderText);
        row("59 outsider", Outsider, make<TextMessageIdToLastModifiedRequest>(1, PublicRoom, EntityIdRange(1, 9)),
            created, {}, false, outsiderText);
        row("65 outsider", Outsider, make<AttachmentIdToLastModifiedRequest>(1, PublicRoom, EntityIdRange(1, 9)),
            created, {}, false, outsiderText);
        row("135 outsider", Outsider, make<NotifyScreenSharingFinishedCommand>(PublicRoom), created, {}, false,
            outsiderText);
        row("311 outsider", Outsider, make<KeyFrameForScreenSharingRequiredRequest>(1, PublicRoom, Moderator), created,
            {}, false, outsiderText);

        // Type 112: sending files is left, editing one's own messages is not,
        // so the new-message rule grants and the existing-message rule refuses.
        const Setups noEditing {specific(PublicRoom, roomLayer({{EditInMainThread, D}}))};
        // Attaches to the given message in PublicRoom; with -1 the requester's own newest message
        // in the room is meant.
        const auto attach = [](qint64 textMessageId) {
            return make<CreateAttachmentRequest>(1, PublicRoom, textMessageId, QStringLiteral("f"), 1);
        };
        // The limit is inclusive: at an age of exactly 15000 ms the message still counts as new
        // and the denied editing does not matter, while one millisecond more brings the refusal.
        row("112 own, 15000 ms old", Author, attach(MainMessage), created + 15000, noEditing, true, "");
        row("112 own, 15001 ms old", Author, attach(MainMessage), created + 15001, noEditing, false,
            NoUpdateNoAttachment);
        // A creation time ahead of the clock gives an age of -20000 ms, which is below the limit
        // and so counts as new.
        row("112 own, in the future", Author, attach(MainMessage), created - 20000, noEditing, true, "");
        // Creates a message with no text under an id just below MissingMessage, so the id used for
        // missing-message rows stays free.
        const Setup emptyMessage = [](PermissionFixture &f) {
            f.engine()->textMessageEngine()->createTextMessage(TextMessage(
                MissingMessage - 1, Author, PublicRoom, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                QString(), TextMessageProperties(), MessagesCreatedUtcMillis, MessagesCreatedUtcMillis));
        };
        // At 60000 ms the message is far past the limit and editing is denied, yet the request is
        // granted: a message without text still counts as one being written.
        row("112 own without text, old", Author, attach(MissingMessage - 1), created + 60000,
            {emptyMessage, noEditing.first()}, true, "");
        // Being recent does not help with someone else's message: at 1000 ms the member is still
        // refused for ownership.
        row("112 another's, 1 s old", Member, attach(OtherMessage), created + 1000, {}, false, NotOwner);
        row("112 another's, moderator", Moderator, attach(OtherMessage), created + 1000, noEditing, true, "");
        row("112 missing", Member, attach(MissingMessage), created, {}, false, textMessageNotFoundText(MissingMessage));
        // The moderator wrote nothing in the room, others did.
        row("112 -1, only others' messages", Moderator, attach(-1), created, {}, false, textMessageNotFoundText(-1));
        // The author's newest is the issue, the room's newest the other
        // member's message.
        row("112 -1, own newest being written", Author, attach(-1), created + 1000, noEditing, true, "");
        // The author's newest message is 20000 ms old, over the 15000 ms limit, so it is judged as
        // an edit, which the setup denies. At 1000 ms the same request was granted.
        row("112 -1, own newest old", Author, attach(-1), created + 20000, noEditing, false, NoUpdateNoAttachment);

        // Decided by the checker itself.
        const auto update = [](qint64 textMessageId, TextMessageType type) {
            return make<UpdateTextMessageRequest>(1, textMessageId, type, TextMarkupType::TextPlain,
                                                  QStringLiteral("t"), QByteArray());
        };
        // The text is written out in full, so this row pins both the wording and the value 9999 of
        // MissingMessage. The administrator gets it too.
        row("200 missing", ActiveAdmin, update(MissingMessage, TextMessageType::Regular), created, {}, false,
            "TextMessage not found by textMessageId=9999.");
        row("200 new type judged", ActiveAdmin, update(DiscussionMessage, TextMessageType::Meeting), created, {}, false,
            "Creating meetings in discussion is forbidden");
        // Creating issues is denied, yet saving an issue as an issue is granted: the right to
        // create a type is asked for when the type changes.
        row("200 same type", Author, update(IssueMessage, TextMessageType::Issue), created,
            {specific(PublicRoom, roomLayer({{CreateIssues, D}}))}, true, "");
        // An issue where issues are refused tells the text rule from the files rule.
        const auto createIssue = [](const QString &text) {
            return make<CreateTextMessageRequest>(1, PublicRoom, 0, TextMessageType::Issue, TextMarkupType::TextPlain,
                                                  text, QByteArray());
        };
        const Setups noFiles {specific(PublicRoom, roomLayer({{SendFilesInMainThread, D}}))};
        const Setups noIssues {specific(PublicRoom, roomLayer({{CreateIssues, D}}))};
        // The four rows cross empty and non-empty text with a denied right. With empty text the
        // files right decides and the issue right is ignored; with text it is the other way round.
        row("198 empty, no files", Member, createIssue(QString()), created, noFiles, false, "");
        row("198 empty, no issues", Member, createIssue(QString()), created, noIssues, true, "");
        row("198 text, no files", Member, createIssue(QStringLiteral("t")), created, noFiles, true, "");
        row("198 text, no issues", Member, createIssue(QStringLiteral("t")), created, noIssues, false, "");
        // Typing is judged as writing into the main thread.
        const Message typing = make<TypingStateBroadcast>(Member, PublicRoom, true, -1);
        row("52 main thread denied", Member, typing, created,
            {specific(PublicRoom, roomLayer({{SendInMainThread, D}}))}, false, "");
        row("52 discussion denied", Member, typing, created, {specific(PublicRoom, roomLayer({{SendInDiscussion, D}}))},
            true, "");
        row("286 oneself", Member, make<UserSessionInfosRequest>(1, Member), created, {}, true, "");
        // The administrator role still counts while the account is suspended, unlike the plain
        // user in the next row, who is refused without a text.
        row("286 another, suspended admin", SuspendedAdmin, make<UserSessionInfosRequest>(1, Member), created, {}, true,
            "");
        row("286 another, plain user", Member, make<UserSessionInfosRequest>(1, OtherMember), created, {}, false, "");
        row("288 another's session", Member, nullMessage(Type::DeleteUserSessionRequest), created, {}, true, "");
        // The requester belongs to the private room but the callee does not, so the text names the
        // callee, Moderator, and not the requester.
        row("214 callee outside", Member, make<StartCallRequest>(1, QByteArray("call"), PrivateRoom, Moderator),
            created, {}, false, userToRoomRelationNotFoundText(Moderator, PrivateRoom));
        // The setup first puts the member into DeletionInProgress, since the transition is judged
        // from the current status; leaving that state for Suspended is allowed.
        row("178 from deletion to suspended", ActiveAdmin, make<SetUserStatusRequest>(1, Member, UserStatus::Suspended),
            created, {inStatus(Member, UserStatus::DeletionInProgress)}, true, "");
    }
    void decisions()
    {
        QFETCH(qint64, requester);
        QFETCH(Message, message);
        QFETCH(qint64, nowUtcMillis);
        QFETCH(Setups, setups);
        QFETCH(bool, granted);
        QFETCH(QString, reason);
        // The setups change the engine that check() reads, so they must be applied before it is
        // called.
        m_fixture.apply(setups);
        // The clock returns the row's fixed time, which makes ages exact to the millisecond; with
        // real time the 15000 and 15001 ms rows could not be told apart.
        const Permission permission = check(requester, *message, [nowUtcMillis] { return nowUtcMillis; });
        QCOMPARE(permission.denialReason(), reason);
        QCOMPARE(permission.isGranted(), granted);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code that way; its name must follow the name of this source file.
TOLVAR_TEST_CLASS(PermissionCheckerTest)

#include "tst_permission_checker.moc"
