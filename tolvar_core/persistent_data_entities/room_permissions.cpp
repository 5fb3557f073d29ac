/*
 * Implements the set of room rights on top of one table, s_fields, which pairs each member with
 * its name. Filling, writing, reading, comparing and merging all pass that table to shared
 * helpers, and toString walks it directly, so a right missing from the table would be skipped by
 * all of them without an error. Layers are built or read one by one, collected in a
 * RoomPermissionsLayers and combined by merge into a new set; the layers themselves stay
 * unchanged.
 */
#include "persistent_data_entities/room_permissions.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/to_string_builder.h"

#include "persistent_data_entities/impl/permission_fields.h"
#include "persistent_data_entities/room_permissions_layers.h"

// The row order is the field order that numbers the stored keys: m_canSendTextMessagesInMainThread
// is key 1, m_canRecordMeetings key 12 and m_canCreateMeetings key 24. Moving or inserting a row
// would make blobs already stored read into the wrong rights, so a new right belongs at the end.
// More rows than FieldCount do not compile, but fewer do, and would leave trailing entries that
// name no member here.
const RoomPermissions::Field RoomPermissions::s_fields[RoomPermissions::FieldCount] = {
    {&RoomPermissions::m_canSendTextMessagesInMainThread, "m_canSendTextMessagesInMainThread"},
    {&RoomPermissions::m_canSendTextMessagesInDiscussion, "m_canSendTextMessagesInDiscussion"},
    {&RoomPermissions::m_canEditOrDeleteOwnTextMessagesInMainThread, "m_canEditOrDeleteOwnTextMessagesInMainThread"},
    {&RoomPermissions::m_canEditOrDeleteOwnTextMessagesInDiscussion, "m_canEditOrDeleteOwnTextMessagesInDiscussion"},
    {&RoomPermissions::m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread,
     "m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread"},
    {&RoomPermissions::m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion,
     "m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion"},
    {&RoomPermissions::m_canSendFilesIntoRoomInMainThread, "m_canSendFilesIntoRoomInMainThread"},
    {&RoomPermissions::m_canSendFilesIntoRoomInDiscussion, "m_canSendFilesIntoRoomInDiscussion"},
    {&RoomPermissions::m_canReactToTextMessagesWithEmojiInMainThread, "m_canReactToTextMessagesWithEmojiInMainThread"},
    {&RoomPermissions::m_canReactToTextMessagesWithEmojiInDiscussion, "m_canReactToTextMessagesWithEmojiInDiscussion"},
    {&RoomPermissions::m_canChangePropertiesOfUnrelatedIssues, "m_canChangePropertiesOfUnrelatedIssues"},
    {&RoomPermissions::m_canRecordMeetings, "m_canRecordMeetings"},
    {&RoomPermissions::m_canUseIntercom, "m_canUseIntercom"},
    {&RoomPermissions::m_canIntercomListen, "m_canIntercomListen"},
    {&RoomPermissions::m_canIntercomTalk, "m_canIntercomTalk"},
    {&RoomPermissions::m_canIntercomWatchVideo, "m_canIntercomWatchVideo"},
    {&RoomPermissions::m_canIntercomStreamVideo, "m_canIntercomStreamVideo"},
    {&RoomPermissions::m_canShareScreen, "m_canShareScreen"},
    {&RoomPermissions::m_canSendNudge, "m_canSendNudge"},
    {&RoomPermissions::m_uiCanSeeWhoReadTextMessageInMainThread, "m_uiCanSeeWhoReadTextMessageInMainThread"},
    {&RoomPermissions::m_uiCanSeeWhoReadTextMessageInDiscussion, "m_uiCanSeeWhoReadTextMessageInDiscussion"},
    {&RoomPermissions::m_uiCanSeeRoomSidebar, "m_uiCanSeeRoomSidebar"},
    {&RoomPermissions::m_canCreateIssues, "m_canCreateIssues"},
    {&RoomPermissions::m_canCreateMeetings, "m_canCreateMeetings"},
};

// Each member gets its state from PermissionState's own default constructor; the one-argument
// fromByteArray relies on this for its fallback.
RoomPermissions::RoomPermissions() = default;

// The parameters follow the order of the members and of s_fields. They all have the same type, so
// two arguments swapped in a call compile without complaint and exchange two rights, for example
// the main-thread and the discussion variant.
RoomPermissions::RoomPermissions(
    PermissionState canSendTextMessagesInMainThread, PermissionState canSendTextMessagesInDiscussion,
    PermissionState canEditOrDeleteOwnTextMessagesInMainThread,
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

const RoomPermissions &RoomPermissions::allGranted()
{
    // Built on the first call and shared by later ones; C++ makes the initialisation of a local
    // static run once even when threads race for it. The reference stays valid until the program's
    // statics are destroyed.
    static const RoomPermissions instance =
        persistent_data_entities_impl::filledWith(s_fields, PermissionState::Granted);
    return instance;
}

const RoomPermissions &RoomPermissions::allDenied()
{
    // Denied is an explicit state in every field, unlike the Inherited of a default-constructed
    // set.
    static const RoomPermissions instance =
        persistent_data_entities_impl::filledWith(s_fields, PermissionState::Denied);
    return instance;
}

QByteArray RoomPermissions::toByteArray() const
{
    // All fields go through the table, whatever their state, so Inherited is passed on for writing
    // like the other states.
    return persistent_data_entities_impl::toByteArray(s_fields, *this);
}

// This overload lets a caller tell unreadable bytes from a set that really is all Inherited, which
// the one returning a set cannot.
bool RoomPermissions::fromByteArray(const QByteArray &bytes, RoomPermissions *out)
{
    return persistent_data_entities_impl::readMap(s_fields, bytes, out);
}

RoomPermissions RoomPermissions::fromByteArray(const QByteArray &bytes)
{
    RoomPermissions result;
    // The returned flag can be ignored because a failed read leaves result untouched, and result
    // starts with every right Inherited. Such a layer states nothing of its own.
    fromByteArray(bytes, &result);
    return result;
}

QString RoomPermissions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    // Each right appears as the number of its state under its member name, in table order. The
    // member pointer in the row picks the field of this object.
    for (const Field &field : s_fields)
        builder.addInt(QLatin1String(field.name), (this->*field.member).value());
    return builder.toString();
}

// Compares the states as stored in the two sets, not what they come to after merging: Inherited
// and Granted differ here even where a stack would resolve both alike.
bool operator==(const RoomPermissions &a, const RoomPermissions &b)
{
    return persistent_data_entities_impl::equal(RoomPermissions::s_fields, a, b);
}

// The four selectors from here on return a reference to a member, so the result lives only as long
// as this object and follows later assignments to it. Copy the state when calling on a temporary
// set.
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
    // The two lists run in parallel: the flag at index i belongs to the layer at index i, which
    // holds because RoomPermissionsLayers::append adds to both at once. A basic layer followed by
    // the room's own one, for instance, gives the flags false, true. Swapping the layers would
    // change which one is the general base.
    return persistent_data_entities_impl::merge(s_fields, layers.layers(), layers.restrictOnlyFlags());
}
