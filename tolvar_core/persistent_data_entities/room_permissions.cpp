#include "persistent_data_entities/room_permissions.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

#include "persistent_data_entities/permission_state_chain.h"
#include "persistent_data_entities/room_permissions_layers.h"

const RoomPermissions::Field RoomPermissions::s_fields[RoomPermissions::FieldCount] = {
    { &RoomPermissions::m_canSendTextMessagesInMainThread, "m_canSendTextMessagesInMainThread" },
    { &RoomPermissions::m_canSendTextMessagesInDiscussion, "m_canSendTextMessagesInDiscussion" },
    { &RoomPermissions::m_canEditOrDeleteOwnTextMessagesInMainThread, "m_canEditOrDeleteOwnTextMessagesInMainThread" },
    { &RoomPermissions::m_canEditOrDeleteOwnTextMessagesInDiscussion, "m_canEditOrDeleteOwnTextMessagesInDiscussion" },
    { &RoomPermissions::m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread,
        "m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread" },
    { &RoomPermissions::m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion,
        "m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion" },
    { &RoomPermissions::m_canSendFilesIntoRoomInMainThread, "m_canSendFilesIntoRoomInMainThread" },
    { &RoomPermissions::m_canSendFilesIntoRoomInDiscussion, "m_canSendFilesIntoRoomInDiscussion" },
    { &RoomPermissions::m_canReactToTextMessagesWithEmojiInMainThread,
        "m_canReactToTextMessagesWithEmojiInMainThread" },
    { &RoomPermissions::m_canReactToTextMessagesWithEmojiInDiscussion,
        "m_canReactToTextMessagesWithEmojiInDiscussion" },
    { &RoomPermissions::m_canChangePropertiesOfUnrelatedIssues, "m_canChangePropertiesOfUnrelatedIssues" },
    { &RoomPermissions::m_canRecordMeetings, "m_canRecordMeetings" },
    { &RoomPermissions::m_canUseIntercom, "m_canUseIntercom" },
    { &RoomPermissions::m_canIntercomListen, "m_canIntercomListen" },
    { &RoomPermissions::m_canIntercomTalk, "m_canIntercomTalk" },
    { &RoomPermissions::m_canIntercomWatchVideo, "m_canIntercomWatchVideo" },
    { &RoomPermissions::m_canIntercomStreamVideo, "m_canIntercomStreamVideo" },
    { &RoomPermissions::m_canShareScreen, "m_canShareScreen" },
    { &RoomPermissions::m_canSendNudge, "m_canSendNudge" },
    { &RoomPermissions::m_uiCanSeeWhoReadTextMessageInMainThread, "m_uiCanSeeWhoReadTextMessageInMainThread" },
    { &RoomPermissions::m_uiCanSeeWhoReadTextMessageInDiscussion, "m_uiCanSeeWhoReadTextMessageInDiscussion" },
    { &RoomPermissions::m_uiCanSeeRoomSidebar, "m_uiCanSeeRoomSidebar" },
    { &RoomPermissions::m_canCreateIssues, "m_canCreateIssues" },
    { &RoomPermissions::m_canCreateMeetings, "m_canCreateMeetings" },
};

RoomPermissions::RoomPermissions() = default;

RoomPermissions::RoomPermissions(PermissionState canSendTextMessagesInMainThread,
    PermissionState canSendTextMessagesInDiscussion, PermissionState canEditOrDeleteOwnTextMessagesInMainThread,
    PermissionState canEditOrDeleteOwnTextMessagesInDiscussion,
    PermissionState canAttachOrDeleteFilesInOwnTextMessagesInMainThread,
    PermissionState canAttachOrDeleteFilesInOwnTextMessagesInDiscussion,
    PermissionState canSendFilesIntoRoomInMainThread, PermissionState canSendFilesIntoRoomInDiscussion,
    PermissionState canReactToTextMessagesWithEmojiInMainThread,
    PermissionState canReactToTextMessagesWithEmojiInDiscussion, PermissionState canChangePropertiesOfUnrelatedIssues,
    PermissionState canRecordMeetings, PermissionState canUseIntercom, PermissionState canIntercomListen,
    PermissionState canIntercomTalk, PermissionState canIntercomWatchVideo, PermissionState canIntercomStreamVideo,
    PermissionState canShareScreen, PermissionState canSendNudge,
    PermissionState uiCanSeeWhoReadTextMessageInMainThread, PermissionState uiCanSeeWhoReadTextMessageInDiscussion,
    PermissionState uiCanSeeRoomSidebar, PermissionState canCreateIssues, PermissionState canCreateMeetings)
    : m_canSendTextMessagesInMainThread(canSendTextMessagesInMainThread)
    , m_canSendTextMessagesInDiscussion(canSendTextMessagesInDiscussion)
    , m_canEditOrDeleteOwnTextMessagesInMainThread(canEditOrDeleteOwnTextMessagesInMainThread)
    , m_canEditOrDeleteOwnTextMessagesInDiscussion(canEditOrDeleteOwnTextMessagesInDiscussion)
    , m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread(canAttachOrDeleteFilesInOwnTextMessagesInMainThread)
    , m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion(canAttachOrDeleteFilesInOwnTextMessagesInDiscussion)
    , m_canSendFilesIntoRoomInMainThread(canSendFilesIntoRoomInMainThread)
    , m_canSendFilesIntoRoomInDiscussion(canSendFilesIntoRoomInDiscussion)
    , m_canReactToTextMessagesWithEmojiInMainThread(canReactToTextMessagesWithEmojiInMainThread)
    , m_canReactToTextMessagesWithEmojiInDiscussion(canReactToTextMessagesWithEmojiInDiscussion)
    , m_canChangePropertiesOfUnrelatedIssues(canChangePropertiesOfUnrelatedIssues)
    , m_canRecordMeetings(canRecordMeetings)
    , m_canUseIntercom(canUseIntercom)
    , m_canIntercomListen(canIntercomListen)
    , m_canIntercomTalk(canIntercomTalk)
    , m_canIntercomWatchVideo(canIntercomWatchVideo)
    , m_canIntercomStreamVideo(canIntercomStreamVideo)
    , m_canShareScreen(canShareScreen)
    , m_canSendNudge(canSendNudge)
    , m_uiCanSeeWhoReadTextMessageInMainThread(uiCanSeeWhoReadTextMessageInMainThread)
    , m_uiCanSeeWhoReadTextMessageInDiscussion(uiCanSeeWhoReadTextMessageInDiscussion)
    , m_uiCanSeeRoomSidebar(uiCanSeeRoomSidebar)
    , m_canCreateIssues(canCreateIssues)
    , m_canCreateMeetings(canCreateMeetings)
{
}

RoomPermissions RoomPermissions::filledWith(PermissionState state)
{
    RoomPermissions result;
    for (const Field &field : s_fields)
        result.*field.member = state;
    return result;
}

const RoomPermissions &RoomPermissions::allGranted()
{
    static const RoomPermissions instance = filledWith(PermissionState::Granted);
    return instance;
}

const RoomPermissions &RoomPermissions::allDenied()
{
    static const RoomPermissions instance = filledWith(PermissionState::Denied);
    return instance;
}

QByteArray RoomPermissions::toByteArray() const
{
    ArgMap map;
    for (int i = 0; i < FieldCount; ++i)
        map.setInt8(qint16(i + 1), (this->*s_fields[i].member).value());
    return map.toByteArray();
}

bool RoomPermissions::readMap(const QByteArray &bytes)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map)) {
        qCritical() << "ArgMap::fromByteArray failed";
        return false;
    }
    *this = RoomPermissions();
    for (int i = 0; i < FieldCount; ++i)
        this->*s_fields[i].member = PermissionState::fromInt(map.getInt8(qint16(i + 1), PermissionState::Inherited));
    return true;
}

bool RoomPermissions::fromByteArray(const QByteArray &bytes, RoomPermissions *out)
{
    RoomPermissions read;
    if (!read.readMap(bytes))
        return false;
    *out = read;
    return true;
}

RoomPermissions RoomPermissions::fromByteArray(const QByteArray &bytes)
{
    RoomPermissions result;
    fromByteArray(bytes, &result);
    return result;
}

QString RoomPermissions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    for (const Field &field : s_fields)
        builder.addInt(QLatin1String(field.name), (this->*field.member).value());
    return builder.toString();
}

bool operator==(const RoomPermissions &a, const RoomPermissions &b)
{
    return a.m_canSendTextMessagesInMainThread == b.m_canSendTextMessagesInMainThread
        && a.m_canSendTextMessagesInDiscussion == b.m_canSendTextMessagesInDiscussion
        && a.m_canEditOrDeleteOwnTextMessagesInMainThread == b.m_canEditOrDeleteOwnTextMessagesInMainThread
        && a.m_canEditOrDeleteOwnTextMessagesInDiscussion == b.m_canEditOrDeleteOwnTextMessagesInDiscussion
        && a.m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread
        == b.m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread
        && a.m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion
        == b.m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion
        && a.m_canSendFilesIntoRoomInMainThread == b.m_canSendFilesIntoRoomInMainThread
        && a.m_canSendFilesIntoRoomInDiscussion == b.m_canSendFilesIntoRoomInDiscussion
        && a.m_canReactToTextMessagesWithEmojiInMainThread == b.m_canReactToTextMessagesWithEmojiInMainThread
        && a.m_canReactToTextMessagesWithEmojiInDiscussion == b.m_canReactToTextMessagesWithEmojiInDiscussion
        && a.m_canChangePropertiesOfUnrelatedIssues == b.m_canChangePropertiesOfUnrelatedIssues
        && a.m_canRecordMeetings == b.m_canRecordMeetings && a.m_canUseIntercom == b.m_canUseIntercom
        && a.m_canIntercomListen == b.m_canIntercomListen && a.m_canIntercomTalk == b.m_canIntercomTalk
        && a.m_canIntercomWatchVideo == b.m_canIntercomWatchVideo
        && a.m_canIntercomStreamVideo == b.m_canIntercomStreamVideo && a.m_canShareScreen == b.m_canShareScreen
        && a.m_canSendNudge == b.m_canSendNudge
        && a.m_uiCanSeeWhoReadTextMessageInMainThread == b.m_uiCanSeeWhoReadTextMessageInMainThread
        && a.m_uiCanSeeWhoReadTextMessageInDiscussion == b.m_uiCanSeeWhoReadTextMessageInDiscussion
        && a.m_uiCanSeeRoomSidebar == b.m_uiCanSeeRoomSidebar && a.m_canCreateIssues == b.m_canCreateIssues
        && a.m_canCreateMeetings == b.m_canCreateMeetings;
}

const PermissionState &RoomPermissions::canSendTextMessages(bool inDiscussion) const
{
    return inDiscussion ? m_canSendTextMessagesInDiscussion : m_canSendTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canEditOrDeleteOwnTextMessages(bool inDiscussion) const
{
    return inDiscussion ? m_canEditOrDeleteOwnTextMessagesInDiscussion : m_canEditOrDeleteOwnTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canAttachOrDeleteFilesInOwnTextMessages(bool inDiscussion) const
{
    return inDiscussion ? m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion
                        : m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread;
}

const PermissionState &RoomPermissions::canSendFilesIntoRoom(bool inDiscussion) const
{
    return inDiscussion ? m_canSendFilesIntoRoomInDiscussion : m_canSendFilesIntoRoomInMainThread;
}

RoomPermissions RoomPermissions::merge(const RoomPermissionsLayers &layers)
{
    RoomPermissions result;
    for (const Field &field : s_fields) {
        PermissionStateChain chain;
        for (int i = 0; i < layers.layers().size(); ++i)
            chain.append(layers.layers().at(i).*field.member, layers.restrictOnlyFlags().value(i));
        result.*field.member = chain.result();
    }
    return result;
}
