/*
 * Generates the event classes from macros, one line per event. An emitter constructs an event from
 * its field values, the constructor fixes the kind, and a listener that has checked type() can
 * cast to the class of that name and read the getters. A new event needs an enumerator of the same
 * name in EngineEventType, or it does not compile, and with ENGINE_EVENT_OWN_TEXT also a toString
 * definition in engine_events.cpp, or it does not link. The macros are undefined at the end, so
 * they do not leak into the files that include this one.
 */
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

#include "engine/engine_event.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/server_property.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/user.h"

// The events of every kind but 3 and 26. Each class is declared once by its
// fields: the constructor takes them in order, each has a getter of its own
// name, and the class's kind is the enumerator of the class's name. Classes
// declared with ENGINE_EVENT_OWN_TEXT print their fields; the others print
// the base form "Name[]".

#define ENGINE_EVENT_OWN_TEXT QString toString() const override;
#define ENGINE_EVENT_BASE_TEXT

// For Class UserCreatedEngineEvent and field1 userId this yields a constructor taking userId, a
// getter userId() and a member m_userId. The member is a copy, so the event does not depend on the
// emitter's variable, but the getter returns a reference into the event, which must not be kept
// longer than the event. The constructor is explicit, so a bare id never turns into an event
// unnoticed. Text stands before "private" so that an own toString is declared public; the base
// variant expands to nothing there.
#define ENGINE_EVENT_1(Class, Type1, field1, Text) \
    class Class : public EngineEvent { \
    public: \
        explicit Class(const Type1 &field1) \
            : EngineEvent(EngineEventType::Class) \
            , m_##field1(field1) \
        { \
        } \
        const Type1 &field1() const { return m_##field1; } \
        Text private : Type1 m_##field1; \
    };

// The arguments are split at commas outside parentheses, so a type such as a map with two template
// arguments cannot be passed directly; it needs an alias. Where both fields have the same type, as
// userId and roomId or user and oldUser do, the compiler does not notice swapped arguments, and
// the emitter has to keep the declared order.
#define ENGINE_EVENT_2(Class, Type1, field1, Type2, field2, Text) \
    class Class : public EngineEvent { \
    public: \
        Class(const Type1 &field1, const Type2 &field2) \
            : EngineEvent(EngineEventType::Class) \
            , m_##field1(field1) \
            , m_##field2(field2) \
        { \
        } \
        const Type1 &field1() const { return m_##field1; } \
        const Type2 &field2() const { return m_##field2; } \
        Text private : Type1 m_##field1; \
        Type2 m_##field2; \
    };

// Members are declared in the order of the initializer list, which is also the order of
// initialization; keep the two alike when adding a field. The three-field events are the removals
// that reach other users: they carry usersToNotify with them, so a listener can take the
// recipients from the event instead of looking them up in data that has already changed.
#define ENGINE_EVENT_3(Class, Type1, field1, Type2, field2, Type3, field3, Text) \
    class Class : public EngineEvent { \
    public: \
        Class(const Type1 &field1, const Type2 &field2, const Type3 &field3) \
            : EngineEvent(EngineEventType::Class) \
            , m_##field1(field1) \
            , m_##field2(field2) \
            , m_##field3(field3) \
        { \
        } \
        const Type1 &field1() const { return m_##field1; } \
        const Type2 &field2() const { return m_##field2; } \
        const Type3 &field3() const { return m_##field3; } \
        Text private : Type1 m_##field1; \
        Type2 m_##field2; \
        Type3 m_##field3; \
    };

// Users and their pictures.
ENGINE_EVENT_1(UserCreatedEngineEvent, qint64, userId, ENGINE_EVENT_BASE_TEXT)
ENGINE_EVENT_2(UserUpdatedEngineEvent, User, user, User, oldUser, ENGINE_EVENT_BASE_TEXT)
ENGINE_EVENT_3(UserDeletedEngineEvent, qint64, userId, QVector<qint64>, deletedAttachmentIds, QVector<qint64>,
               usersToNotify, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(UserPictureChangedEngineEvent, qint64, userId, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(UserPictureDeletedEngineEvent, qint64, userId, ENGINE_EVENT_OWN_TEXT)

// Rooms and memberships.
ENGINE_EVENT_1(RoomCreatedEngineEvent, qint64, roomId, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(RoomUpdatedEngineEvent, qint64, roomId, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_3(RoomDeletedEngineEvent, qint64, roomId, FlatSet<qint64>, deletedAttachmentIds, FlatSet<qint64>,
               usersToNotify, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_3(ChatHistoryClearedEngineEvent, qint64, roomId, FlatSet<qint64>, deletedAttachmentIds, FlatSet<qint64>,
               usersToNotify, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_2(UserToRoomRelationCreatedEngineEvent, qint64, userId, qint64, roomId, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_2(UserToRoomRelationUpdatedEngineEvent, qint64, userId, qint64, roomId, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_3(UserToRoomRelationDeletedEngineEvent, qint64, userId, qint64, roomId, QVector<qint64>, usersToNotify,
               ENGINE_EVENT_OWN_TEXT)

// Text messages.
ENGINE_EVENT_2(TextMessagesCreatedEngineEvent, TextMessageList, textMessages, bool, isNewlyCreated,
               ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_2(TextMessagesUpdatedEngineEvent, TextMessageList, textMessages, TextMessageList, oldTextMessages,
               ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(TextMessageDeletedEngineEvent, TextMessage, textMessage, ENGINE_EVENT_BASE_TEXT)
ENGINE_EVENT_1(TextMessagesMarkedAsReadEngineEvent, qint64, userId, ENGINE_EVENT_BASE_TEXT)

// Attachments and their transfer tasks.
ENGINE_EVENT_1(AttachmentCreatedEngineEvent, Attachment, attachment, ENGINE_EVENT_BASE_TEXT)
ENGINE_EVENT_2(AttachmentUpdatedEngineEvent, Attachment, attachment, Attachment, oldAttachment, ENGINE_EVENT_BASE_TEXT)
ENGINE_EVENT_2(AttachmentDeletedEngineEvent, qint64, attachmentId, qint64, textMessageId, ENGINE_EVENT_BASE_TEXT)
ENGINE_EVENT_2(AttachmentUploadTaskCreatedEngineEvent, AttachmentUploadTask, attachmentUploadTask, Attachment,
               attachment, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_2(AttachmentUploadTaskUpdatedEngineEvent, AttachmentUploadTask, attachmentUploadTask, AttachmentUploadTask,
               oldAttachmentUploadTask, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(AttachmentUploadTaskDeletedEngineEvent, AttachmentUploadTask, deletedAttachmentUploadTask,
               ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_2(AttachmentDownloadTaskCreatedEngineEvent, AttachmentDownloadTask, attachmentDownloadTask, Attachment,
               attachment, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_2(AttachmentDownloadTaskUpdatedEngineEvent, AttachmentDownloadTask, attachmentDownloadTask,
               AttachmentDownloadTask, oldAttachmentDownloadTask, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(AttachmentDownloadTaskDeletedEngineEvent, AttachmentDownloadTask, deletedAttachmentDownloadTask,
               ENGINE_EVENT_OWN_TEXT)

// Local data items and server properties.
ENGINE_EVENT_1(LocalDataItemCreatedEngineEvent, LocalDataItem, localDataItem, ENGINE_EVENT_OWN_TEXT)
ENGINE_EVENT_1(LocalDataItemDeletedEngineEvent, LocalDataItem, localDataItem, ENGINE_EVENT_OWN_TEXT)
// Both properties print in their own safe form: secrets never reach the text.
ENGINE_EVENT_2(ServerPropertyChangedEngineEvent, ServerProperty, serverProperty, ServerProperty, oldServerProperty,
               ENGINE_EVENT_OWN_TEXT)

#undef ENGINE_EVENT_1
#undef ENGINE_EVENT_2
#undef ENGINE_EVENT_3
#undef ENGINE_EVENT_OWN_TEXT
#undef ENGINE_EVENT_BASE_TEXT
