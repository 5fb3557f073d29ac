/*
 * Ties each listed message type to one row that names its handler, the way the handler is called
 * and the rule that decides whether the requester may ask. requestRows() builds the table once,
 * and findRequestRow() reaches a row through a vector indexed by type number; PermissionChecker
 * then calls the row's rule. Simple rules are templates named in the row. Rules that combine
 * several fields, use a field with a name of its own or look at stored data first are functions in
 * the anonymous namespace, which get the requester's id, the engine and the clock from the
 * checker.
 */
#include "network_message_processor/impl/request_table.h"

#include "client_server_protocol/accept_invite_request.h"
#include "client_server_protocol/decline_invite_request.h"
#include "client_server_protocol/send_invite_request.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/impl/attachment_handlers.h"
#include "network_message_processor/impl/call_handlers.h"
#include "network_message_processor/impl/data_sync_handlers.h"
#include "network_message_processor/impl/login_handlers.h"
#include "network_message_processor/impl/permission_settings_handlers.h"
#include "network_message_processor/impl/push_handlers.h"
#include "network_message_processor/impl/room_handlers.h"
#include "network_message_processor/impl/self_registration_handlers.h"
#include "network_message_processor/impl/server_administration_handlers.h"
#include "network_message_processor/impl/session_handlers.h"
#include "network_message_processor/impl/text_message_handlers.h"
#include "network_message_processor/impl/user_account_handlers.h"
#include "permission_watchers/add_user_to_public_room_permission_watcher.h"
#include "permission_watchers/admin_action_permission_watcher.h"
#include "permission_watchers/can_call_permission_watcher.h"
#include "permission_watchers/can_renew_web_api_access_token_permission_watcher.h"
#include "permission_watchers/can_send_nudge_permission_watcher.h"
#include "permission_watchers/clone_public_room_permission_watcher.h"
#include "permission_watchers/create_attachment_for_existing_text_message_permission_watcher.h"
#include "permission_watchers/create_attachment_with_new_text_message_permission_watcher.h"
#include "permission_watchers/create_private_room_permission_watcher.h"
#include "permission_watchers/create_public_room_permission_watcher.h"
#include "permission_watchers/create_text_message_permission_watcher.h"
#include "permission_watchers/delete_room_permission_watcher.h"
#include "permission_watchers/delete_text_message_permission_watcher.h"
#include "permission_watchers/download_attachment_permission_watcher.h"
#include "permission_watchers/moderate_public_room_permission_watcher.h"
#include "permission_watchers/react_to_text_message_permission_watcher.h"
#include "permission_watchers/read_room_content_permission_watcher.h"
#include "permission_watchers/remove_user_from_public_room_permission_watcher.h"
#include "permission_watchers/rename_or_delete_attachment_permission_watcher.h"
#include "permission_watchers/search_user_permission_watcher.h"
#include "permission_watchers/set_issue_property_permission_watcher.h"
#include "permission_watchers/set_public_room_moderator_permission_watcher.h"
#include "permission_watchers/set_room_pinned_or_archived_or_muted_permission_watcher.h"
#include "permission_watchers/set_user_admin_role_permission_watcher.h"
#include "permission_watchers/set_user_password_permission_watcher.h"
#include "permission_watchers/set_user_status_permission_watcher.h"
#include "permission_watchers/share_screen_permission_watcher.h"
#include "permission_watchers/update_text_message_permission_watcher.h"
#include "permission_watchers/update_user_profile_permission_watcher.h"
#include "permission_watchers/upload_attachment_permission_watcher.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_status.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// The rules that think, each named in its row.

Permission renewWebApiAccessTokenRule(const RenewWebApiAccessTokenRequest &request, const PermissionChecker &checker)
{
    // The request names the user in targetUserId(), so the id is picked out here. decide() appends
    // the requester's id and the engine, so the watcher gets the target first and the requester
    // second.
    return checker.decide<CanRenewWebApiAccessTokenPermissionWatcher>(request.targetUserId());
}

// Decided here without a watcher: one's own sessions are open to the requester, those of others
// need the admin flag. User 7 asking about user 7 is granted; user 7 asking about user 9 is
// granted only if user 7 is an administrator.
Permission userSessionInfosRule(const UserSessionInfosRequest &request, const PermissionChecker &checker)
{
    // The admin flag alone: a suspended administrator still sees sessions.
    const User user = checker.engine()->userEngine()->findUserByUserId(checker.userId());
    // The admin flag is that of the requester, not of the user whose sessions are asked for.
    return Permission(request.userId() == checker.userId() || user.isAdmin(), QString());
}

// The wanted state is part of the subject, so that making someone a moderator and taking the role
// away reach the watcher as two different questions about the same room and user.
Permission setPublicRoomModeratorRule(const SetPublicRoomModeratorRequest &request, const PermissionChecker &checker)
{
    // decide() forwards its arguments by position, so their order must be that of the watcher's
    // constructor: here the room comes first, then the user.
    return checker.decide<SetPublicRoomModeratorPermissionWatcher>(request.roomId(), request.targetUserId(),
                                                                   request.isModerator());
}

// The user to add and the requester are separate ids. The watcher gets both and can tell a user
// who joins from one who is added by somebody else.
Permission addUserToPublicRoomRule(const AddUserToPublicRoomRequest &request, const PermissionChecker &checker)
{
    // User first, then room, the reverse of the moderator rule above. Ids are plain qint64 values
    // elsewhere in this code, so a swapped pair may well compile and then judge the wrong subject.
    return checker.decide<AddUserToPublicRoomPermissionWatcher>(request.userId(), request.roomId());
}

// The counterpart of adding, with the same order of ids. When the user to remove equals the
// requester, the question is about leaving the room; otherwise it is about removing another
// member.
Permission removeUserFromPublicRoomRule(const RemoveUserFromPublicRoomRequest &request,
                                        const PermissionChecker &checker)
{
    return checker.decide<RemoveUserFromPublicRoomPermissionWatcher>(request.userId(), request.roomId());
}

// The room that is copied is the subject, because the new room does not exist yet when the rule
// runs and has no id to judge.
Permission clonePublicRoomRule(const ClonePublicRoomRequest &request, const PermissionChecker &checker)
{
    return checker.decide<ClonePublicRoomPermissionWatcher>(request.roomIdToBeCloned());
}

// Chooses between two watchers by whether the message has text. Both also learn whether the
// message goes to a discussion, so the main thread and discussions can be judged apart.
Permission createTextMessageRule(const CreateTextMessageRequest &request, const PermissionChecker &checker)
{
    // Worked out from the parent's id because no message is stored yet that could be asked.
    // createAttachmentRule() can read the same fact from the message it finds.
    const bool isInDiscussion = TextMessage::isInDiscussionByParentId(request.parentTextMessageId());
    // A message of attachments alone is judged as sending files.
    if (request.text().isEmpty())
        return checker.decide<CreateAttachmentWithNewTextMessagePermissionWatcher>(request.roomId(), isInDiscussion);
    // Reached with at least one character of text. A single space counts, since isEmpty() looks at
    // the length alone. The type is a third subject here; typingStateRule() has none and so
    // selects another constructor of the same watcher.
    return checker.decide<CreateTextMessagePermissionWatcher>(request.roomId(), isInDiscussion,
                                                              request.textMessageType());
}

// An edit that also changes the message's type is a different question from one that keeps it. The
// request carries a type either way, so only a comparison with the stored message shows which of
// the two it is.
Permission updateTextMessageRule(const UpdateTextMessageRequest &request, const PermissionChecker &checker)
{
    const TextMessage stored =
        checker.engine()->textMessageEngine()->findTextMessageByTextMessageId(request.textMessageId());
    // Must come before the comparison below: a null message has no type of its own, so comparing
    // it would choose a branch without meaning. The refusal names the id that was asked for.
    if (stored.isNull())
        return Permission::denied(textMessageNotFoundText(request.textMessageId()));
    // With the type unchanged, the id alone is the subject, and the decision is the one for an
    // edit of the content.
    if (stored.textMessageType() == request.textMessageType())
        return checker.decide<UpdateTextMessagePermissionWatcher>(request.textMessageId());
    // The type passed is the new one from the request. The old one need not be passed, as the
    // watcher has the message's id and the engine to find it with.
    return checker.decide<UpdateTextMessagePermissionWatcher>(request.textMessageId(), request.textMessageType());
}

// Passes the type even when it equals the stored one, where updateTextMessageRule() would leave it
// out. Nothing is looked up here, so a message that does not exist is left to the watcher.
Permission setTextMessageTypeRule(const SetTextMessageTypeRequest &request, const PermissionChecker &checker)
{
    return checker.decide<UpdateTextMessagePermissionWatcher>(request.textMessageId(), request.textMessageType());
}

// Typing is judged as writing into the main thread.
Permission typingStateRule(const TypingStateBroadcast &message, const PermissionChecker &checker)
{
    // The false says that the message is not in a discussion. Nobody has sent a message yet, so
    // there is no type to pass.
    return checker.decide<CreateTextMessagePermissionWatcher>(message.roomId(), false);
}

// The message the file is for decides between the new-message and the
// existing-message rule.
Permission createAttachmentRule(const CreateAttachmentRequest &request, const PermissionChecker &checker)
{
    // -1 names the requester's own newest message in the room, the one the
    // handler attaches the file to.
    TextMessageEngine *textMessages = checker.engine()->textMessageEngine();
    // With -1 both the requester and the room of the request select the message. With any other id
    // the request's room plays no part, and what follows uses the room of the message found.
    const TextMessage message = request.textMessageId() == -1
                                    ? textMessages->lastTextMessageByUserIdAndRoomId(checker.userId(), request.roomId())
                                    : textMessages->findTextMessageByTextMessageId(request.textMessageId());
    // Covers an unknown id as well as a requester who has written nothing in the room yet; in the
    // second case the text names the id -1 as it was sent. The message's fields are read only
    // after this check.
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(request.textMessageId()));
    // Files sent with one's own message that is still being written join it
    // as a new message does; any other message is changed by them.
    const bool isBeingWritten =
        message.text().isEmpty()
        || message.createdUtcMillis() >= checker.nowUtcMillis() - PermissionChecker::NewTextMessageAttachmentWindowMs;
    // Both conditions must hold, so a file for somebody else's message goes to the other rule
    // however new that message is. With the clock at 100000 the limit is 85000: a message with
    // text created at 85000 still counts as being written, one created at 84999 does not. A
    // message without text has no time limit.
    if (message.userId() == checker.userId() && isBeingWritten)
        return checker.decide<CreateAttachmentWithNewTextMessagePermissionWatcher>(message.roomId(),
                                                                                   message.isInDiscussion());
    // The id is taken from the message found, not from the request, which may hold -1. The watcher
    // would find no message under that value.
    return checker.decide<CreateAttachmentForExistingTextMessagePermissionWatcher>(message.textMessageId());
}

// The ids are judged together in one decision, so the request is granted or refused as a whole.
// There is no partial grant that would tell the handler to leave some attachments out.
Permission attachmentsRule(const AttachmentsRequest &request, const PermissionChecker &checker)
{
    // The same watcher serves the rows for a single attachment's file info, chunks and thumbnail,
    // so a change to it affects those downloads too.
    return checker.decide<DownloadAttachmentPermissionWatcher>(request.attachmentIds());
}

// The wanted value of the flag goes along with the user's id. From the id alone the watcher could
// not tell granting the role from withdrawing it.
Permission setUserAdminRoleRule(const SetUserAdminRoleRequest &request, const PermissionChecker &checker)
{
    return checker.decide<SetUserAdminRolePermissionWatcher>(request.userId(), request.isAdmin());
}

// The subject has three parts: the user whose status is to change, the result of
// UserStatus::values() and the status asked for.
Permission setUserStatusRule(const SetUserStatusRequest &request, const PermissionChecker &checker)
{
    // The two status arguments are told apart by position, so the requested status has to stay
    // last, directly before the requester's id that decide() adds.
    return checker.decide<SetUserStatusPermissionWatcher>(request.userId(), UserStatus::values(), request.userStatus());
}

// The room and the callee are judged together with the requester, who is the caller. Ending and
// accepting a call have no such rule; their rows are Granted.
Permission startCallRule(const StartCallRequest &request, const PermissionChecker &checker)
{
    return checker.decide<CanCallPermissionWatcher>(request.roomId(), request.calleeUserId());
}

// Indexed by the type's number.
QVector<const RequestRow *> rowIndex(const QVector<RequestRow> &rows)
{
    // The first pass finds the highest type number, and the vector gets one slot more than that.
    // Types 3 and 7 alone would give size 8. An empty table gives size 0, and then every lookup
    // ends in null.
    int size = 0;
    for (const RequestRow &row : rows)
        size = qMax(size, row.type.value() + 1);
    // A slot that stays null marks a number without a row. With types 3 and 7 these are slots 0 to
    // 2 and 4 to 6.
    QVector<const RequestRow *> index(size, nullptr);
    // The loop variable must be a reference, since the address of a copy would dangle after its
    // turn. Type numbers must not be negative, as they are used as indexes. Each type should be
    // listed once: of two rows with the same type, the later one replaces the earlier without
    // notice.
    for (const RequestRow &row : rows)
        index[row.type.value()] = &row;
    // The result points into the vector passed in, so that vector must outlive the index and must
    // not change while the index is in use.
    return index;
}

} // namespace

// A new message type is connected by adding a row here; until then findRequestRow() gives null for
// it and the permission check refuses it. The order of the rows has no effect on the lookup. Rows
// that share a watcher share its decision: clearing a chat history is judged like deleting the
// room, and archiving, pinning and muting are judged alike. A change to such a watcher therefore
// reaches all of its rows.
const QVector<RequestRow> &requestRows()
{
    // Built on the first call, which C++ guarantees to happen once even when threads race for it.
    // It is const because findRequestRow() hands out addresses of its elements, and growing the
    // vector could move them. Of the rows answered before the login, IsUserNameAvailableRequest is
    // Granted while the others are NotChecked.
    static const QVector<RequestRow> rows {
        // Answered before the login, without a session.
        row<BeforeLogin<HandshakeRequest, HandshakeRequestHandler>, NotChecked>(),
        row<BeforeLogin<PingRequest, PingRequestHandler>, NotChecked>(),
        row<BeforeLogin<InitConnectionRequest, InitConnectionRequestHandler>, NotChecked>(),
        row<BeforeLogin<UserSelfRegistrationRequirementsRequest, UserSelfRegistrationRequirementsRequestHandler>,
            NotChecked>(),
        row<BeforeLogin<UserSelfRegistrationRequest, UserSelfRegistrationRequestHandler>, NotChecked>(),
        row<BeforeLogin<SendEmailAddressVerificationCodeRequest, SendEmailAddressVerificationCodeRequestHandler>,
            NotChecked>(),
        row<BeforeLogin<CheckEmailAddressVerificationCodeRequest, CheckEmailAddressVerificationCodeRequestHandler>,
            NotChecked>(),
        row<BeforeLogin<IsUserNameAvailableRequest, IsUserNameAvailableRequestHandler>, Granted>(),
        row<BeforeLogin<LoginRequest, LoginRequestHandler>, NotChecked>(),

        // Sessions and presence.
        row<OnConnection<SetUserSessionSettingsRequest, SetUserSessionSettingsRequestHandler>, Granted>(),
        row<OnConnection<SetIdleStateRequest, SetIdleStateRequestHandler>, Granted>(),
        row<OnConnection<SetPresenceStatusRequest, SetPresenceStatusRequestHandler>, Granted>(),
        row<OnConnection<LogoutRequest, LogoutRequestHandler>, Granted>(),
        row<Sync<PresenceStatusesRequest, PresenceStatusesRequestHandler>, Granted>(),
        row<Sync<PingScoresRequest, PingScoresRequestHandler>, Granted>(),
        row<Sync<PingTimesRequest, PingTimesRequestHandler>, Granted>(),
        row<Sync<RenewWebApiAccessTokenRequest, RenewWebApiAccessTokenRequestHandler>,
            Custom<&renewWebApiAccessTokenRule>>(),
        row<Sync<UserSessionInfosRequest, UserSessionInfosRequestHandler>, Custom<&userSessionInfosRule>>(),
        row<Sync<DeleteUserSessionRequest, DeleteUserSessionRequestHandler>, Granted>(),

        // Rooms and membership.
        row<Sync<RoomsByRoomIdsRequest, RoomsByRoomIdsRequestHandler>, Granted>(),
        row<Sync<CreatePublicRoomRequest, CreatePublicRoomRequestHandler>,
            ByRequester<CreatePublicRoomPermissionWatcher>>(),
        row<Sync<DeleteRoomRequest, DeleteRoomRequestHandler>, ByRoomId<DeleteRoomPermissionWatcher>>(),
        row<Sync<RenamePublicRoomRequest, RenamePublicRoomRequestHandler>,
            ByRoomId<ModeratePublicRoomPermissionWatcher>>(),
        row<Sync<CreatePrivateRoomRequest, CreatePrivateRoomRequestHandler>,
            ByUserId<CreatePrivateRoomPermissionWatcher>>(),
        row<Sync<SetRoomArchivedRequest, SetRoomArchivedRequestHandler>,
            ByRoomId<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>>(),
        row<Sync<SetPublicRoomModeratorRequest, SetPublicRoomModeratorRequestHandler>,
            Custom<&setPublicRoomModeratorRule>>(),
        row<Sync<SetRoomPinnedRequest, SetRoomPinnedRequestHandler>,
            ByRoomId<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>>(),
        row<Sync<AddUserToPublicRoomRequest, AddUserToPublicRoomRequestHandler>, Custom<&addUserToPublicRoomRule>>(),
        row<Sync<RemoveUserFromPublicRoomRequest, RemoveUserFromPublicRoomRequestHandler>,
            Custom<&removeUserFromPublicRoomRule>>(),
        row<Sync<SetRoomNotificationsMutedRequest, SetRoomNotificationsMutedRequestHandler>,
            ByRoomId<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>>(),
        row<Sync<SetAutoAddNewUsersToRoomRequest, SetAutoAddNewUsersToRoomRequestHandler>,
            ByRoomId<ModeratePublicRoomPermissionWatcher>>(),
        row<Sync<SetCanUsersSelfAddToRoomRequest, SetCanUsersSelfAddToRoomRequestHandler>,
            ByRoomId<ModeratePublicRoomPermissionWatcher>>(),
        row<Sync<SetCanUsersSelfRemoveFromRoomRequest, SetCanUsersSelfRemoveFromRoomRequestHandler>,
            ByRoomId<ModeratePublicRoomPermissionWatcher>>(),
        row<Sync<ClonePublicRoomRequest, ClonePublicRoomRequestHandler>, Custom<&clonePublicRoomRule>>(),
        // Invitations are taken and answered as unhandled.
        row<NoHandler<SendInviteRequest>, Granted>(),
        row<NoHandler<AcceptInviteRequest>, Granted>(),
        row<NoHandler<DeclineInviteRequest>, Granted>(),

        // Text messages.
        row<Sync<CreateTextMessageRequest, CreateTextMessageRequestHandler>, Custom<&createTextMessageRule>>(),
        row<Sync<UpdateTextMessageRequest, UpdateTextMessageRequestHandler>, Custom<&updateTextMessageRule>>(),
        row<Sync<DeleteTextMessageRequest, DeleteTextMessageRequestHandler>,
            ByTextMessageId<DeleteTextMessagePermissionWatcher>>(),
        row<Sync<SendNudgeRequest, SendNudgeRequestHandler>, ByRoomId<CanSendNudgePermissionWatcher>>(),
        row<Sync<SetTextMessagesReadTimestampsRequest, SetTextMessagesReadTimestampsRequestHandler>, Granted>(),
        row<Sync<SetIssueAssigneesRequest, SetIssueAssigneesRequestHandler>,
            ByTextMessageId<SetIssuePropertyPermissionWatcher>>(),
        row<Sync<SetTextMessageUserReactionRequest, SetTextMessageUserReactionRequestHandler>,
            ByTextMessageId<ReactToTextMessagePermissionWatcher>>(),
        row<Sync<SetTextMessageTypeRequest, SetTextMessageTypeRequestHandler>, Custom<&setTextMessageTypeRule>>(),
        row<Sync<SetTextMessagePriorityRequest, SetTextMessagePriorityRequestHandler>,
            ByTextMessageId<SetIssuePropertyPermissionWatcher>>(),
        row<Sync<SetIssueTypeRequest, SetIssueTypeRequestHandler>,
            ByTextMessageId<SetIssuePropertyPermissionWatcher>>(),
        row<Sync<SetIssueStatusRequest, SetIssueStatusRequestHandler>,
            ByTextMessageId<SetIssuePropertyPermissionWatcher>>(),
        row<Sync<SetMeetingDateTimeDurationRequest, SetMeetingDateTimeDurationRequestHandler>,
            ByTextMessageId<UpdateTextMessagePermissionWatcher>>(),
        row<Sync<BroadcastTextMessageRequest, BroadcastTextMessageRequestHandler>, AdminOnly>(),
        row<Sync<ClearChatHistoryRequest, ClearChatHistoryRequestHandler>, ByRoomId<DeleteRoomPermissionWatcher>>(),
        row<OnConnection<TypingStateBroadcast, TypingStateBroadcastHandler>, Custom<&typingStateRule>>(),

        // Reading and syncing; clients ask only about their own rooms.
        row<Async<TextMessagesRequest, TextMessagesRequestHandler>, Granted>(),
        row<Async<TextMessagePagesRequest, TextMessagePagesRequestHandler>,
            ByRoomId<ReadRoomContentPermissionWatcher>>(),
        row<Async<UsersToRoomsChartRequest, UsersToRoomsChartRequestHandler>, Granted>(),
        row<Async<LatestTextMessagesInRoomRequest, LatestTextMessagesInRoomRequestHandler>,
            ByRoomId<ReadRoomContentPermissionWatcher>>(),
        row<Sync<TextMessageSummaryChecksumsRequest, TextMessageSummaryChecksumsRequestHandler>, Granted>(),
        row<Sync<AttachmentSummaryChecksumsRequest, AttachmentSummaryChecksumsRequestHandler>, Granted>(),
        row<Sync<AttachmentPagesRequest, AttachmentPagesRequestHandler>, ByRoomId<ReadRoomContentPermissionWatcher>>(),
        row<Sync<TextMessageIdToLastModifiedRequest, TextMessageIdToLastModifiedRequestHandler>,
            ByRoomId<ReadRoomContentPermissionWatcher>>(),
        row<Sync<AttachmentIdToLastModifiedRequest, AttachmentIdToLastModifiedRequestHandler>,
            ByRoomId<ReadRoomContentPermissionWatcher>>(),

        // Attachments.
        row<Sync<CreateAttachmentRequest, CreateAttachmentRequestHandler>, Custom<&createAttachmentRule>>(),
        row<Sync<RenameAttachmentRequest, RenameAttachmentRequestHandler>,
            ByAttachmentId<RenameOrDeleteAttachmentPermissionWatcher>>(),
        row<Sync<DeleteAttachmentRequest, DeleteAttachmentRequestHandler>,
            ByAttachmentId<RenameOrDeleteAttachmentPermissionWatcher>>(),
        row<Sync<AttachmentsRequest, AttachmentsRequestHandler>, Custom<&attachmentsRule>>(),
        row<OnConnection<UpdateAttachmentStateRequest, UpdateAttachmentStateRequestHandler>,
            ByAttachmentId<UploadAttachmentPermissionWatcher>>(),
        row<OnConnection<SetAttachmentFileChecksumRequest, SetAttachmentFileChecksumRequestHandler>,
            ByAttachmentId<UploadAttachmentPermissionWatcher>>(),
        row<OnConnection<AppendAttachmentChunkRequest, AppendAttachmentChunkRequestHandler>,
            ByAttachmentId<UploadAttachmentPermissionWatcher>>(),
        row<OnConnection<AttachmentChecksumCalculationProgressBroadcast,
                         AttachmentChecksumCalculationProgressBroadcastHandler>,
            ByAttachmentId<UploadAttachmentPermissionWatcher>>(),
        row<OnConnection<SetAttachmentThumbnailRequest, SetAttachmentThumbnailRequestHandler>,
            ByAttachmentId<UploadAttachmentPermissionWatcher>>(),
        row<OnConnection<AttachmentFileInfoRequest, AttachmentFileInfoRequestHandler>,
            ByAttachmentId<DownloadAttachmentPermissionWatcher>>(),
        row<OnConnection<AttachmentChunkRequest, AttachmentChunkRequestHandler>,
            ByAttachmentId<DownloadAttachmentPermissionWatcher>>(),
        row<OnConnection<AttachmentThumbnailRequest, AttachmentThumbnailRequestHandler>,
            ByAttachmentId<DownloadAttachmentPermissionWatcher>>(),

        // Permission settings.
        row<Sync<BasicGlobalPermissionsRequest, BasicGlobalPermissionsRequestHandler>, Granted>(),
        row<Sync<SetBasicGlobalPermissionsRequest, SetBasicGlobalPermissionsRequestHandler>, AdminOnly>(),
        row<Sync<BasicPublicRoomPermissionsRequest, BasicPublicRoomPermissionsRequestHandler>, Granted>(),
        row<Sync<SetBasicPublicRoomPermissionsRequest, SetBasicPublicRoomPermissionsRequestHandler>, AdminOnly>(),
        row<Sync<BasicPrivateRoomPermissionsRequest, BasicPrivateRoomPermissionsRequestHandler>, Granted>(),
        row<Sync<SetBasicPrivateRoomPermissionsRequest, SetBasicPrivateRoomPermissionsRequestHandler>, AdminOnly>(),
        row<Sync<SetSpecificRoomPermissionsRequest, SetSpecificRoomPermissionsRequestHandler>,
            ByRoomId<ModeratePublicRoomPermissionWatcher>>(),
        row<Sync<SetPersonalGlobalPermissionsRequest, SetPersonalGlobalPermissionsRequestHandler>, AdminOnly>(),
        row<Sync<SetPersonalRoomPermissionsRequest, SetPersonalRoomPermissionsRequestHandler>,
            ByRoomId<ModeratePublicRoomPermissionWatcher>>(),

        // Users.
        row<Async<CreateUserRequest, CreateUserRequestHandler>, AdminOnly>(),
        row<Async<SetUserPasswordRequest, SetUserPasswordRequestHandler>, ByUserId<SetUserPasswordPermissionWatcher>>(),
        row<Async<ForceUserToChangeItsPasswordRequest, ForceUserToChangeItsPasswordRequestHandler>, AdminOnly>(),
        row<Async<ImportUsersRequest, ImportUsersRequestHandler>, AdminOnly>(),
        row<Sync<UserPicturesChecksumRequest, UserPicturesChecksumRequestHandler>, Granted>(),
        row<Sync<UserPictureRequest, UserPictureRequestHandler>, Granted>(),
        row<Sync<UsersByUserIdsRequest, UsersByUserIdsRequestHandler>, Granted>(),
        row<Sync<SetUserNameRequest, SetUserNameRequestHandler>, AdminOnly>(),
        row<Sync<SetUserProfileFieldsRequest, SetUserProfileFieldsRequestHandler>,
            ByUserId<UpdateUserProfilePermissionWatcher>>(),
        row<Sync<SetUserAdminRoleRequest, SetUserAdminRoleRequestHandler>, Custom<&setUserAdminRoleRule>>(),
        row<Sync<SetUserPictureRequest, SetUserPictureRequestHandler>, ByUserId<UpdateUserProfilePermissionWatcher>>(),
        row<Sync<SetUserStatusRequest, SetUserStatusRequestHandler>, Custom<&setUserStatusRule>>(),
        row<Sync<SearchUserRequest, SearchUserRequestHandler>, ByRequester<SearchUserPermissionWatcher>>(),
        row<OnConnection<UserThumbnailsRequest, UserThumbnailsRequestHandler>, Granted>(),

        // Calls, intercom and screen sharing.
        row<Sync<UserIntercomSummariesRequest, UserIntercomSummariesRequestHandler>, Granted>(),
        row<OnConnection<SetUserIntercomSummaryRequest, SetUserIntercomSummaryRequestHandler>, Granted>(),
        row<OnConnection<CameraSnapshotBroadcast, CameraSnapshotBroadcastHandler>, Granted>(),
        // Screen-sharing events go to the room's members, so only a member sends them.
        row<OnConnection<NotifyScreenSharingFinishedCommand, NotifyScreenSharingFinishedCommandHandler>,
            ByRoomId<ReadRoomContentPermissionWatcher>>(),
        row<OnConnection<KeyFrameForScreenSharingRequiredRequest, KeyFrameForScreenSharingRequiredRequestHandler>,
            ByRoomId<ReadRoomContentPermissionWatcher>>(),
        row<OnConnection<TransmitSvcVideoFrameRequest, TransmitSvcVideoFrameRequestHandler>, Granted>(),
        row<OnConnection<SvcVideoFrameEventConfirmationCommand, SvcVideoFrameEventConfirmationCommandHandler>,
            Granted>(),
        row<OnConnection<RemoteUserInputEvent, RemoteUserInputEventHandler>, Granted>(),
        row<OnConnection<StartCallRequest, StartCallRequestHandler>, Custom<&startCallRule>>(),
        row<OnConnection<EndCallRequest, EndCallRequestHandler>, Granted>(),
        row<OnConnection<AcceptCallRequest, AcceptCallRequestHandler>, Granted>(),
        row<OnConnection<SendScreenVideoFrameRequest, SendScreenVideoFrameRequestHandler>,
            ByRoomId<ShareScreenPermissionWatcher>>(),
        row<OnConnection<SetRemoteControlEnabledRequest, SetRemoteControlEnabledRequestHandler>, Granted>(),

        // Push notifications.
        row<OnConnection<SetVoIPDeviceTokenRequest, SetVoIPDeviceTokenRequestHandler>, Granted>(),
        row<OnConnection<SetPushNotificationEncryptionKeyRequest, SetPushNotificationEncryptionKeyRequestHandler>,
            Granted>(),
        row<Sync<PushNotificationOptionsRequest, PushNotificationOptionsRequestHandler>, AdminOnly>(),
        row<Sync<SetPushNotificationOptionsRequest, SetPushNotificationOptionsRequestHandler>, AdminOnly>(),
        row<Sync<TestPushNotificationRequest, TestPushNotificationRequestHandler>, AdminOnly>(),

        // Server administration.
        row<Async<ServerHealthRequest, ServerHealthRequestHandler>, AdminOnly>(),
        row<OnConnection<SimulateServerCrashRequest, SimulateServerCrashRequestHandler>, AdminOnly>(),
        row<Sync<ServerCrashReportsRequest, ServerCrashReportsRequestHandler>, AdminOnly>(),
        row<Sync<DeleteServerCrashReportsRequest, DeleteServerCrashReportsRequestHandler>, AdminOnly>(),
        row<Sync<DirectoryServerOptionsRequest, DirectoryServerOptionsRequestHandler>, AdminOnly>(),
        row<Sync<SetDirectoryServerOptionsRequest, SetDirectoryServerOptionsRequestHandler>, AdminOnly>(),
        row<Sync<ServerSslOptionsRequest, ServerSslOptionsRequestHandler>, AdminOnly>(),
        row<Sync<SetServerSslOptionsRequest, SetServerSslOptionsRequestHandler>, AdminOnly>(),
        row<Sync<SmtpServerOptionsRequest, SmtpServerOptionsRequestHandler>, AdminOnly>(),
        row<Sync<SetSmtpServerOptionsRequest, SetSmtpServerOptionsRequestHandler>, AdminOnly>(),
        row<OnConnection<SendTestEmailRequest, SendTestEmailRequestHandler>, AdminOnly>(),
        row<Sync<UserSelfRegistrationOptionsRequest, UserSelfRegistrationOptionsRequestHandler>, AdminOnly>(),
        row<Sync<SetUserSelfRegistrationOptionsRequest, SetUserSelfRegistrationOptionsRequestHandler>, AdminOnly>(),
    };
    // Returned by reference, so the index is made from the addresses of these very rows and not
    // from those of a temporary copy.
    return rows;
}

// Finds the row in constant time, without searching the table. The result is null for a type that
// has no row, and callers have to expect that. Otherwise it points into the static table, so it
// stays valid while the program runs and must not be deleted.
const RequestRow *findRequestRow(NetworkMessageType type)
{
    // Calling requestRows() in the initializer completes the table before the index. Statics are
    // destroyed in reverse order, so the table also outlives the pointers to it. As the vector is
    // const, reading an element does not make QVector detach a copy.
    static const QVector<const RequestRow *> index = rowIndex(requestRows());
    const int value = type.value();
    // Both bounds are checked because QVector's operator[] does not return null for an index out
    // of range. With an index of size 8, number 7 is looked up, while 8 and -1 give null. A number
    // within the range can give null as well, when it falls into a gap between the listed types.
    return value >= 0 && value < index.size() ? index[value] : nullptr;
}

} // namespace network_message_processor_impl
