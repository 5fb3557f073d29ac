/*
 * Holds one permission state for each right in a room and lets whole sets be stored, compared and
 * stacked. A set has no setters: it is filled by a constructor, by fromByteArray or by one of the
 * two shared constants, and changes afterwards only by assignment or by being the target of a
 * read. A state may be Inherited, so a single set does not always answer whether something is
 * allowed; callers put the sets into RoomPermissionsLayers and ask the set that merge returns.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "persistent_data_entities/permission_state.h"

namespace persistent_data_entities_impl {
// Only declared here, which is enough for the static array below, since a static member may be
// declared with an incomplete element type. The source file that defines the array includes the
// full template, so users of this header do not depend on it.
template <class Set>
struct PermissionField;
}

// Declared and not included, because the header of RoomPermissionsLayers includes this one and
// needs the complete RoomPermissions for its list.
class RoomPermissionsLayers;

// Twenty-four rights inside one room, most of them split into a main-thread
// and a discussion variant. Used as one layer of a stack (basic permissions of
// the room type, the room's specific ones as a restrict-only layer, the user's
// personal ones in the room).
class RoomPermissions {
public:
    // Must grow together with the members, the constructor and the rows of s_fields. It sizes the
    // table, and the key numbers run from 1 up to it.
    static constexpr int FieldCount = 24;

    // Every right Inherited.
    RoomPermissions();
    // Takes the states in member order, which is also key order: the 11th argument is
    // canChangePropertiesOfUnrelatedIssues, the 23rd canCreateIssues. Since the types do not tell
    // the arguments apart, check calls against this list.
    RoomPermissions(PermissionState canSendTextMessagesInMainThread, PermissionState canSendTextMessagesInDiscussion,
                    PermissionState canEditOrDeleteOwnTextMessagesInMainThread,
                    PermissionState canEditOrDeleteOwnTextMessagesInDiscussion,
                    PermissionState canAttachOrDeleteFilesInOwnTextMessagesInMainThread,
                    PermissionState canAttachOrDeleteFilesInOwnTextMessagesInDiscussion,
                    PermissionState canSendFilesIntoRoomInMainThread, PermissionState canSendFilesIntoRoomInDiscussion,
                    PermissionState canReactToTextMessagesWithEmojiInMainThread,
                    PermissionState canReactToTextMessagesWithEmojiInDiscussion,
                    PermissionState canChangePropertiesOfUnrelatedIssues, PermissionState canRecordMeetings,
                    PermissionState canUseIntercom, PermissionState canIntercomListen, PermissionState canIntercomTalk,
                    PermissionState canIntercomWatchVideo, PermissionState canIntercomStreamVideo,
                    PermissionState canShareScreen, PermissionState canSendNudge,
                    PermissionState uiCanSeeWhoReadTextMessageInMainThread,
                    PermissionState uiCanSeeWhoReadTextMessageInDiscussion, PermissionState uiCanSeeRoomSidebar,
                    PermissionState canCreateIssues, PermissionState canCreateMeetings);

    // The accessors return the state of this one layer, Inherited included, by reference into the
    // object. Code that must decide whether a user may act should call them on a merged set.
    const PermissionState &canSendTextMessagesInMainThread() const { return m_canSendTextMessagesInMainThread; }
    const PermissionState &canSendTextMessagesInDiscussion() const { return m_canSendTextMessagesInDiscussion; }
    const PermissionState &canEditOrDeleteOwnTextMessagesInMainThread() const
    {
        return m_canEditOrDeleteOwnTextMessagesInMainThread;
    }
    const PermissionState &canEditOrDeleteOwnTextMessagesInDiscussion() const
    {
        return m_canEditOrDeleteOwnTextMessagesInDiscussion;
    }
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessagesInMainThread() const
    {
        return m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread;
    }
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessagesInDiscussion() const
    {
        return m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion;
    }
    const PermissionState &canSendFilesIntoRoomInMainThread() const { return m_canSendFilesIntoRoomInMainThread; }
    const PermissionState &canSendFilesIntoRoomInDiscussion() const { return m_canSendFilesIntoRoomInDiscussion; }
    const PermissionState &canReactToTextMessagesWithEmojiInMainThread() const
    {
        return m_canReactToTextMessagesWithEmojiInMainThread;
    }
    const PermissionState &canReactToTextMessagesWithEmojiInDiscussion() const
    {
        return m_canReactToTextMessagesWithEmojiInDiscussion;
    }
    const PermissionState &canChangePropertiesOfUnrelatedIssues() const
    {
        return m_canChangePropertiesOfUnrelatedIssues;
    }
    const PermissionState &canRecordMeetings() const { return m_canRecordMeetings; }
    const PermissionState &canUseIntercom() const { return m_canUseIntercom; }
    const PermissionState &canIntercomListen() const { return m_canIntercomListen; }
    const PermissionState &canIntercomTalk() const { return m_canIntercomTalk; }
    const PermissionState &canIntercomWatchVideo() const { return m_canIntercomWatchVideo; }
    const PermissionState &canIntercomStreamVideo() const { return m_canIntercomStreamVideo; }
    const PermissionState &canShareScreen() const { return m_canShareScreen; }
    const PermissionState &canSendNudge() const { return m_canSendNudge; }
    const PermissionState &uiCanSeeWhoReadTextMessageInMainThread() const
    {
        return m_uiCanSeeWhoReadTextMessageInMainThread;
    }
    const PermissionState &uiCanSeeWhoReadTextMessageInDiscussion() const
    {
        return m_uiCanSeeWhoReadTextMessageInDiscussion;
    }
    const PermissionState &uiCanSeeRoomSidebar() const { return m_uiCanSeeRoomSidebar; }
    const PermissionState &canCreateIssues() const { return m_canCreateIssues; }
    const PermissionState &canCreateMeetings() const { return m_canCreateMeetings; }

    // Shared instances that live for the rest of the program; copy one to get a set of your own.
    static const RoomPermissions &allGranted();
    static const RoomPermissions &allDenied();

    // An ArgMap of keys 1 to 24 (field order), each an Int8 state number.
    QByteArray toByteArray() const;
    // False (with a critical log line) when the bytes cannot be read; `out`
    // is then left as it was.
    static bool fromByteArray(const QByteArray &bytes, RoomPermissions *out);
    // Every right Inherited when the bytes cannot be read.
    static RoomPermissions fromByteArray(const QByteArray &bytes);

    // Gives state numbers and not state names, one for each right.
    QString toString() const;

    // The main-thread or the discussion variant of a right.
    const PermissionState &canSendTextMessages(bool inDiscussion) const;
    // As with the selector above, false picks the main-thread state. The emoji and who-read rights
    // are split too but have no selector, so their callers choose between the two named accessors.
    const PermissionState &canEditOrDeleteOwnTextMessages(bool inDiscussion) const;
    const PermissionState &canAttachOrDeleteFilesInOwnTextMessages(bool inDiscussion) const;
    const PermissionState &canSendFilesIntoRoom(bool inDiscussion) const;

    // Right by right through a PermissionStateChain, so restrict-only layers
    // cannot grant.
    static RoomPermissions merge(const RoomPermissionsLayers &layers);

    // A friend because it needs the private table; two sets are equal when all twenty-four states
    // are.
    friend bool operator==(const RoomPermissions &a, const RoomPermissions &b);
    friend bool operator!=(const RoomPermissions &a, const RoomPermissions &b) { return !(a == b); }

private:
    using Field = persistent_data_entities_impl::PermissionField<RoomPermissions>;
    // The one list that the operations over all rights go through. A member added to the class but
    // not to this table would keep its state in memory, yet be left out of storing, comparing,
    // merging and the text.
    static const Field s_fields[FieldCount];

    // The order of the members matches the table and the constructor's initialiser list. Members
    // are initialised in the order they are declared here, so keeping the three alike avoids
    // compiler warnings and makes the key of a right easy to count. The stored key itself comes
    // from the row in s_fields, not from the position here.
    PermissionState m_canSendTextMessagesInMainThread;
    PermissionState m_canSendTextMessagesInDiscussion;
    PermissionState m_canEditOrDeleteOwnTextMessagesInMainThread;
    PermissionState m_canEditOrDeleteOwnTextMessagesInDiscussion;
    PermissionState m_canAttachOrDeleteFilesInOwnTextMessagesInMainThread;
    PermissionState m_canAttachOrDeleteFilesInOwnTextMessagesInDiscussion;
    PermissionState m_canSendFilesIntoRoomInMainThread;
    PermissionState m_canSendFilesIntoRoomInDiscussion;
    PermissionState m_canReactToTextMessagesWithEmojiInMainThread;
    PermissionState m_canReactToTextMessagesWithEmojiInDiscussion;
    PermissionState m_canChangePropertiesOfUnrelatedIssues;
    PermissionState m_canRecordMeetings;
    PermissionState m_canUseIntercom;
    PermissionState m_canIntercomListen;
    PermissionState m_canIntercomTalk;
    PermissionState m_canIntercomWatchVideo;
    PermissionState m_canIntercomStreamVideo;
    PermissionState m_canShareScreen;
    PermissionState m_canSendNudge;
    PermissionState m_uiCanSeeWhoReadTextMessageInMainThread;
    PermissionState m_uiCanSeeWhoReadTextMessageInDiscussion;
    PermissionState m_uiCanSeeRoomSidebar;
    // Keys 23 and 24; a further right would go after these two, as key 25.
    PermissionState m_canCreateIssues;
    PermissionState m_canCreateMeetings;
};
