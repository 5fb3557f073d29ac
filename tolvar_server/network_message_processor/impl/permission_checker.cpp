#include "network_message_processor/impl/permission_checker.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include "client_server_protocol/add_user_to_public_room_request.h"
#include "client_server_protocol/append_attachment_chunk_request.h"
#include "client_server_protocol/attachment_checksum_calculation_progress_broadcast.h"
#include "client_server_protocol/attachment_chunk_request.h"
#include "client_server_protocol/attachment_file_info_request.h"
#include "client_server_protocol/attachment_id_to_last_modified_request.h"
#include "client_server_protocol/attachment_pages_request.h"
#include "client_server_protocol/attachment_thumbnail_request.h"
#include "client_server_protocol/attachments_request.h"
#include "client_server_protocol/clear_chat_history_request.h"
#include "client_server_protocol/clone_public_room_request.h"
#include "client_server_protocol/create_attachment_request.h"
#include "client_server_protocol/create_private_room_request.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/delete_attachment_request.h"
#include "client_server_protocol/delete_room_request.h"
#include "client_server_protocol/delete_text_message_request.h"
#include "client_server_protocol/key_frame_for_screen_sharing_required_request.h"
#include "client_server_protocol/latest_text_messages_in_room_request.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/notify_screen_sharing_finished_command.h"
#include "client_server_protocol/remove_user_from_public_room_request.h"
#include "client_server_protocol/rename_attachment_request.h"
#include "client_server_protocol/rename_public_room_request.h"
#include "client_server_protocol/renew_web_api_access_token_request.h"
#include "client_server_protocol/send_nudge_request.h"
#include "client_server_protocol/send_screen_video_frame_request.h"
#include "client_server_protocol/set_attachment_file_checksum_request.h"
#include "client_server_protocol/set_attachment_thumbnail_request.h"
#include "client_server_protocol/set_auto_add_new_users_to_room_request.h"
#include "client_server_protocol/set_can_users_self_add_to_room_request.h"
#include "client_server_protocol/set_can_users_self_remove_from_room_request.h"
#include "client_server_protocol/set_issue_assignees_request.h"
#include "client_server_protocol/set_issue_status_request.h"
#include "client_server_protocol/set_issue_type_request.h"
#include "client_server_protocol/set_meeting_date_time_duration_request.h"
#include "client_server_protocol/set_personal_room_permissions_request.h"
#include "client_server_protocol/set_public_room_moderator_request.h"
#include "client_server_protocol/set_room_archived_request.h"
#include "client_server_protocol/set_room_notifications_muted_request.h"
#include "client_server_protocol/set_room_pinned_request.h"
#include "client_server_protocol/set_specific_room_permissions_request.h"
#include "client_server_protocol/set_text_message_priority_request.h"
#include "client_server_protocol/set_text_message_type_request.h"
#include "client_server_protocol/set_text_message_user_reaction_request.h"
#include "client_server_protocol/set_user_admin_role_request.h"
#include "client_server_protocol/set_user_password_request.h"
#include "client_server_protocol/set_user_picture_request.h"
#include "client_server_protocol/set_user_profile_fields_request.h"
#include "client_server_protocol/set_user_status_request.h"
#include "client_server_protocol/start_call_request.h"
#include "client_server_protocol/text_message_id_to_last_modified_request.h"
#include "client_server_protocol/text_message_pages_request.h"
#include "client_server_protocol/typing_state_broadcast.h"
#include "client_server_protocol/update_attachment_state_request.h"
#include "client_server_protocol/update_text_message_request.h"
#include "client_server_protocol/user_session_infos_request.h"
#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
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
#include "vudov_core/peer_text.h"

using namespace client_server_protocol;

namespace {

// The message as the class its type names; every class sets its own type.
template <class Message>
const Message &as(const NetworkMessage &message)
{
    return static_cast<const Message &>(message);
}

} // namespace

network_message_processor_impl::PermissionChecker::PermissionChecker(qint64 userId, Engine *engine, const Clock &clock)
    : m_userId(userId)
    , m_engine(engine)
    , m_clock(clock ? clock : Clock(&QDateTime::currentMSecsSinceEpoch))
{
}

template <class Watcher, class... Subject>
Permission network_message_processor_impl::PermissionChecker::decide(const Subject &...subject) const
{
    return Watcher(subject..., m_userId, m_engine).permission();
}

Permission network_message_processor_impl::PermissionChecker::checkPermission(const NetworkMessage &message) const
{
    using Type = NetworkMessageType;
    switch (message.type().value()) {
    // The handler decides, or nothing needs deciding.
    case Type::SetUserSessionSettingsRequest:
    case Type::PresenceStatusesRequest:
    case Type::UserPicturesChecksumRequest:
    case Type::UserPictureRequest:
    case Type::CameraSnapshotBroadcast:
    case Type::TextMessageSummaryChecksumsRequest:
    case Type::AttachmentSummaryChecksumsRequest:
    case Type::UsersToRoomsChartRequest:
    case Type::RoomsByRoomIdsRequest:
    case Type::UsersByUserIdsRequest:
    case Type::TextMessagesRequest:
    case Type::UserIntercomSummariesRequest:
    case Type::PingScoresRequest:
    case Type::PingTimesRequest:
    case Type::LogoutRequest:
    case Type::TransmitSvcVideoFrameRequest:
    case Type::SvcVideoFrameEventConfirmationCommand:
    case Type::RemoteUserInputEvent:
    case Type::UserThumbnailsRequest:
    case Type::IsUserNameAvailableRequest:
    case Type::EndCallRequest:
    case Type::AcceptCallRequest:
    case Type::SetVoIPDeviceTokenRequest:
    case Type::SetTextMessagesReadTimestampsRequest:
    case Type::SetPushNotificationEncryptionKeyRequest:
    case Type::BasicGlobalPermissionsRequest:
    case Type::SendInviteRequest:
    case Type::AcceptInviteRequest:
    case Type::DeclineInviteRequest:
    case Type::SetRemoteControlEnabledRequest:
    case Type::SetIdleStateRequest:
    case Type::SetPresenceStatusRequest:
    case Type::SetUserIntercomSummaryRequest:
    case Type::DeleteUserSessionRequest:
    case Type::BasicPublicRoomPermissionsRequest:
    case Type::BasicPrivateRoomPermissionsRequest:
        return Permission::granted();

    case Type::CreateUserRequest:
    case Type::SetUserNameRequest:
    case Type::ServerHealthRequest:
    case Type::SimulateServerCrashRequest:
    case Type::SetBasicGlobalPermissionsRequest:
    case Type::ServerCrashReportsRequest:
    case Type::DeleteServerCrashReportsRequest:
    case Type::SetBasicPublicRoomPermissionsRequest:
    case Type::SetPersonalGlobalPermissionsRequest:
    case Type::ForceUserToChangeItsPasswordRequest:
    case Type::SetBasicPrivateRoomPermissionsRequest:
    case Type::DirectoryServerOptionsRequest:
    case Type::SetDirectoryServerOptionsRequest:
    case Type::ServerSslOptionsRequest:
    case Type::SetServerSslOptionsRequest:
    case Type::PushNotificationOptionsRequest:
    case Type::SetPushNotificationOptionsRequest:
    case Type::TestPushNotificationRequest:
    case Type::SmtpServerOptionsRequest:
    case Type::SetSmtpServerOptionsRequest:
    case Type::SendTestEmailRequest:
    case Type::UserSelfRegistrationOptionsRequest:
    case Type::SetUserSelfRegistrationOptionsRequest:
    case Type::BroadcastTextMessageRequest:
    case Type::ImportUsersRequest:
        return decide<AdminActionPermissionWatcher>();

    case Type::UserSessionInfosRequest: {
        // The admin flag alone: a suspended administrator still sees sessions.
        const User user = m_engine->userEngine()->findUserByUserId(m_userId);
        return Permission(as<UserSessionInfosRequest>(message).userId() == m_userId || user.isAdmin(), QString());
    }

    // Attachments.
    case Type::AppendAttachmentChunkRequest:
        return decide<UploadAttachmentPermissionWatcher>(as<AppendAttachmentChunkRequest>(message).attachmentId());
    case Type::UpdateAttachmentStateRequest:
        return decide<UploadAttachmentPermissionWatcher>(as<UpdateAttachmentStateRequest>(message).attachmentId());
    case Type::SetAttachmentFileChecksumRequest:
        return decide<UploadAttachmentPermissionWatcher>(as<SetAttachmentFileChecksumRequest>(message).attachmentId());
    case Type::SetAttachmentThumbnailRequest:
        return decide<UploadAttachmentPermissionWatcher>(as<SetAttachmentThumbnailRequest>(message).attachmentId());
    case Type::AttachmentChecksumCalculationProgressBroadcast:
        return decide<UploadAttachmentPermissionWatcher>(
            as<AttachmentChecksumCalculationProgressBroadcast>(message).attachmentId());
    case Type::AttachmentChunkRequest:
        return decide<DownloadAttachmentPermissionWatcher>(as<AttachmentChunkRequest>(message).attachmentId());
    case Type::AttachmentThumbnailRequest:
        return decide<DownloadAttachmentPermissionWatcher>(as<AttachmentThumbnailRequest>(message).attachmentId());
    case Type::AttachmentFileInfoRequest:
        return decide<DownloadAttachmentPermissionWatcher>(as<AttachmentFileInfoRequest>(message).attachmentId());
    case Type::AttachmentsRequest:
        return decide<DownloadAttachmentPermissionWatcher>(as<AttachmentsRequest>(message).attachmentIds());
    case Type::RenameAttachmentRequest:
        return decide<RenameOrDeleteAttachmentPermissionWatcher>(as<RenameAttachmentRequest>(message).attachmentId());
    case Type::DeleteAttachmentRequest:
        return decide<RenameOrDeleteAttachmentPermissionWatcher>(as<DeleteAttachmentRequest>(message).attachmentId());
    case Type::CreateAttachmentRequest:
        return createAttachmentPermission(as<CreateAttachmentRequest>(message));

    // Text messages.
    case Type::TypingStateBroadcast:
        return decide<CreateTextMessagePermissionWatcher>(as<TypingStateBroadcast>(message).roomId(), false);
    case Type::CreateTextMessageRequest: {
        const auto &request = as<CreateTextMessageRequest>(message);
        const bool isInDiscussion = TextMessage::isInDiscussionByParentId(request.parentTextMessageId());
        // A message of attachments alone is judged as sending files.
        if (request.text().isEmpty())
            return decide<CreateAttachmentWithNewTextMessagePermissionWatcher>(request.roomId(), isInDiscussion);
        return decide<CreateTextMessagePermissionWatcher>(request.roomId(), isInDiscussion, request.textMessageType());
    }
    case Type::UpdateTextMessageRequest: {
        const auto &request = as<UpdateTextMessageRequest>(message);
        const TextMessage stored =
            m_engine->textMessageEngine()->findTextMessageByTextMessageId(request.textMessageId());
        if (stored.isNull())
            return Permission::denied(textMessageNotFoundText(request.textMessageId()));
        if (stored.textMessageType() == request.textMessageType())
            return decide<UpdateTextMessagePermissionWatcher>(request.textMessageId());
        return decide<UpdateTextMessagePermissionWatcher>(request.textMessageId(), request.textMessageType());
    }
    case Type::DeleteTextMessageRequest:
        return decide<DeleteTextMessagePermissionWatcher>(as<DeleteTextMessageRequest>(message).textMessageId());
    case Type::SetIssueAssigneesRequest:
        return decide<SetIssuePropertyPermissionWatcher>(as<SetIssueAssigneesRequest>(message).textMessageId());
    case Type::SetTextMessagePriorityRequest:
        return decide<SetIssuePropertyPermissionWatcher>(as<SetTextMessagePriorityRequest>(message).textMessageId());
    case Type::SetIssueTypeRequest:
        return decide<SetIssuePropertyPermissionWatcher>(as<SetIssueTypeRequest>(message).textMessageId());
    case Type::SetIssueStatusRequest:
        return decide<SetIssuePropertyPermissionWatcher>(as<SetIssueStatusRequest>(message).textMessageId());
    case Type::SetTextMessageTypeRequest: {
        const auto &request = as<SetTextMessageTypeRequest>(message);
        return decide<UpdateTextMessagePermissionWatcher>(request.textMessageId(), request.textMessageType());
    }
    case Type::SetMeetingDateTimeDurationRequest:
        return decide<UpdateTextMessagePermissionWatcher>(
            as<SetMeetingDateTimeDurationRequest>(message).textMessageId());
    case Type::SetTextMessageUserReactionRequest:
        return decide<ReactToTextMessagePermissionWatcher>(
            as<SetTextMessageUserReactionRequest>(message).textMessageId());

    // Reading a room's content; clients ask only about their own rooms.
    case Type::AttachmentPagesRequest:
        return decide<ReadRoomContentPermissionWatcher>(as<AttachmentPagesRequest>(message).roomId());
    case Type::LatestTextMessagesInRoomRequest:
        return decide<ReadRoomContentPermissionWatcher>(as<LatestTextMessagesInRoomRequest>(message).roomId());
    case Type::TextMessagePagesRequest:
        return decide<ReadRoomContentPermissionWatcher>(as<TextMessagePagesRequest>(message).roomId());
    case Type::TextMessageIdToLastModifiedRequest:
        return decide<ReadRoomContentPermissionWatcher>(as<TextMessageIdToLastModifiedRequest>(message).roomId());
    case Type::AttachmentIdToLastModifiedRequest:
        return decide<ReadRoomContentPermissionWatcher>(as<AttachmentIdToLastModifiedRequest>(message).roomId());
    // Screen-sharing events go to the room's members, so only a member sends them.
    case Type::NotifyScreenSharingFinishedCommand:
        return decide<ReadRoomContentPermissionWatcher>(as<NotifyScreenSharingFinishedCommand>(message).roomId());
    case Type::KeyFrameForScreenSharingRequiredRequest:
        return decide<ReadRoomContentPermissionWatcher>(as<KeyFrameForScreenSharingRequiredRequest>(message).roomId());

    // Rooms and membership.
    case Type::CreatePublicRoomRequest:
        return decide<CreatePublicRoomPermissionWatcher>();
    case Type::ClonePublicRoomRequest:
        return decide<ClonePublicRoomPermissionWatcher>(as<ClonePublicRoomRequest>(message).roomIdToBeCloned());
    case Type::DeleteRoomRequest:
        return decide<DeleteRoomPermissionWatcher>(as<DeleteRoomRequest>(message).roomId());
    case Type::ClearChatHistoryRequest:
        return decide<DeleteRoomPermissionWatcher>(as<ClearChatHistoryRequest>(message).roomId());
    case Type::RenamePublicRoomRequest:
        return decide<ModeratePublicRoomPermissionWatcher>(as<RenamePublicRoomRequest>(message).roomId());
    case Type::SetSpecificRoomPermissionsRequest:
        return decide<ModeratePublicRoomPermissionWatcher>(as<SetSpecificRoomPermissionsRequest>(message).roomId());
    case Type::SetPersonalRoomPermissionsRequest:
        return decide<ModeratePublicRoomPermissionWatcher>(as<SetPersonalRoomPermissionsRequest>(message).roomId());
    case Type::SetAutoAddNewUsersToRoomRequest:
        return decide<ModeratePublicRoomPermissionWatcher>(as<SetAutoAddNewUsersToRoomRequest>(message).roomId());
    case Type::SetCanUsersSelfAddToRoomRequest:
        return decide<ModeratePublicRoomPermissionWatcher>(as<SetCanUsersSelfAddToRoomRequest>(message).roomId());
    case Type::SetCanUsersSelfRemoveFromRoomRequest:
        return decide<ModeratePublicRoomPermissionWatcher>(as<SetCanUsersSelfRemoveFromRoomRequest>(message).roomId());
    case Type::CreatePrivateRoomRequest:
        return decide<CreatePrivateRoomPermissionWatcher>(as<CreatePrivateRoomRequest>(message).userId());
    case Type::SetRoomArchivedRequest:
        return decide<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>(as<SetRoomArchivedRequest>(message).roomId());
    case Type::SetRoomPinnedRequest:
        return decide<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>(as<SetRoomPinnedRequest>(message).roomId());
    case Type::SetRoomNotificationsMutedRequest:
        return decide<SetRoomPinnedOrArchivedOrMutedPermissionWatcher>(
            as<SetRoomNotificationsMutedRequest>(message).roomId());
    case Type::SetPublicRoomModeratorRequest: {
        const auto &request = as<SetPublicRoomModeratorRequest>(message);
        return decide<SetPublicRoomModeratorPermissionWatcher>(request.roomId(), request.targetUserId(),
                                                               request.isModerator());
    }
    case Type::AddUserToPublicRoomRequest: {
        const auto &request = as<AddUserToPublicRoomRequest>(message);
        return decide<AddUserToPublicRoomPermissionWatcher>(request.userId(), request.roomId());
    }
    case Type::RemoveUserFromPublicRoomRequest: {
        const auto &request = as<RemoveUserFromPublicRoomRequest>(message);
        return decide<RemoveUserFromPublicRoomPermissionWatcher>(request.userId(), request.roomId());
    }

    // Users.
    case Type::SetUserPasswordRequest:
        return decide<SetUserPasswordPermissionWatcher>(as<SetUserPasswordRequest>(message).userId());
    case Type::SetUserProfileFieldsRequest:
        return decide<UpdateUserProfilePermissionWatcher>(as<SetUserProfileFieldsRequest>(message).userId());
    case Type::SetUserPictureRequest:
        return decide<UpdateUserProfilePermissionWatcher>(as<SetUserPictureRequest>(message).userId());
    case Type::SetUserAdminRoleRequest: {
        const auto &request = as<SetUserAdminRoleRequest>(message);
        return decide<SetUserAdminRolePermissionWatcher>(request.userId(), request.isAdmin());
    }
    case Type::SetUserStatusRequest: {
        const auto &request = as<SetUserStatusRequest>(message);
        return decide<SetUserStatusPermissionWatcher>(request.userId(), UserStatus::values(), request.userStatus());
    }
    case Type::SearchUserRequest:
        return decide<SearchUserPermissionWatcher>();
    case Type::RenewWebApiAccessTokenRequest:
        return decide<CanRenewWebApiAccessTokenPermissionWatcher>(
            as<RenewWebApiAccessTokenRequest>(message).targetUserId());

    // Calls, nudges and screen sharing.
    case Type::StartCallRequest: {
        const auto &request = as<StartCallRequest>(message);
        return decide<CanCallPermissionWatcher>(request.roomId(), request.calleeUserId());
    }
    case Type::SendNudgeRequest:
        return decide<CanSendNudgePermissionWatcher>(as<SendNudgeRequest>(message).roomId());
    case Type::SendScreenVideoFrameRequest:
        return decide<ShareScreenPermissionWatcher>(as<SendScreenVideoFrameRequest>(message).roomId());

    default:
        break;
    }
    // The message's fields are the peer's text.
    const QString text = QStringLiteral("Unexpected NetworkMessage: ") + PeerText::escapedForLog(message.toString());
    qWarning().noquote() << text;
    return Permission::denied(QStringLiteral("PermissionManager: ") + text);
}

Permission network_message_processor_impl::PermissionChecker::createAttachmentPermission(
    const CreateAttachmentRequest &request) const
{
    // -1 names the requester's own newest message in the room, the one the
    // handler attaches the file to.
    TextMessageEngine *textMessages = m_engine->textMessageEngine();
    const TextMessage message = request.textMessageId() == -1
                                    ? textMessages->lastTextMessageByUserIdAndRoomId(m_userId, request.roomId())
                                    : textMessages->findTextMessageByTextMessageId(request.textMessageId());
    if (message.isNull())
        return Permission::denied(textMessageNotFoundText(request.textMessageId()));
    // Files sent with one's own message that is still being written join it
    // as a new message does; any other message is changed by them.
    const bool isBeingWritten =
        message.text().isEmpty() || message.createdUtcMillis() >= m_clock() - NewTextMessageAttachmentWindowMs;
    if (message.userId() == m_userId && isBeingWritten)
        return decide<CreateAttachmentWithNewTextMessagePermissionWatcher>(message.roomId(), message.isInDiscussion());
    return decide<CreateAttachmentForExistingTextMessagePermissionWatcher>(message.textMessageId());
}
