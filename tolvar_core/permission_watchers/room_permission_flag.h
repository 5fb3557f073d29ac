#pragma once

// The room permission flags by their place in RoomPermissions (the stored key
// is the place + 1).
namespace permission_watchers_impl {

enum RoomPermissionFlag {
    SendInMainThread,
    SendInDiscussion,
    EditInMainThread,
    EditInDiscussion,
    AttachInMainThread,
    AttachInDiscussion,
    SendFilesInMainThread,
    SendFilesInDiscussion,
    ReactInMainThread,
    ReactInDiscussion,
    ChangeUnrelatedIssues,
    RecordMeetings,
    UseIntercom,
    IntercomListen,
    IntercomTalk,
    IntercomWatchVideo,
    IntercomStreamVideo,
    ShareScreen,
    SendNudge,
    SeeWhoReadInMainThread,
    SeeWhoReadInDiscussion,
    SeeRoomSidebar,
    CreateIssues,
    CreateMeetings,
};

} // namespace permission_watchers_impl
