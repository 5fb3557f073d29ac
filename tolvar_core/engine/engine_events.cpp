/*
 * Builds the text form of engine events. Each override starts from its own short class name, adds
 * labelled fields to a ToStringBuilder and returns the result; events of the same shape share a
 * helper in the unnamed namespace. The helpers take the class name as a parameter because
 * VUDOV_SHORT_CLASS_NAME has to be expanded inside the member function of the class it names.
 * Deleted attachments appear as a count, the users to notify as ids.
 */
#include "engine/engine_events.h"

#include "vudov_core/function_name.h"
#include "vudov_core/string_util.h"
#include "vudov_core/to_string_builder.h"

namespace {

// "{3,12}": the ids with no blank after the comma.
QString bracedIds(const QVector<qint64> &ids)
{
    return QLatin1Char('{') + StringUtil::joinInt64(ids, 10) + QLatin1Char('}');
}

// The name must be zero-terminated Latin-1 text, since QLatin1String wraps the pointer and
// measures it; the callers pass literals.
QString singleIdText(const QString &className, const char *name, qint64 id)
{
    ToStringBuilder builder(className);
    builder.addInt64(QLatin1String(name), id);
    return builder.toString();
}

// Both ids are qint64, so swapped arguments would compile and print under each other's label.
QString userAndRoomText(const QString &className, qint64 userId, qint64 roomId)
{
    ToStringBuilder builder(className);
    builder.addInt64(QStringLiteral("m_userId"), userId);
    builder.addInt64(QStringLiteral("m_roomId"), roomId);
    return builder.toString();
}

// The removal of a room's content: the count of the attachments that went and
// the users to tell, in the form each event prints them.
QString roomRemovalText(const QString &className, qint64 roomId, const FlatSet<qint64> &deletedAttachmentIds,
                        const FlatSet<qint64> &usersToNotify, bool blankAfterComma)
{
    ToStringBuilder builder(className);
    builder.addInt64(QStringLiteral("m_roomId"), roomId);
    // The label names the size, not the set: three deleted attachments print as 3, whatever their
    // ids.
    builder.addInt(QStringLiteral("m_deletedAttachmentIds.size()"), deletedAttachmentIds.size());
    // The two room events differ in this one field. RoomDeletedEngineEvent passes true and leaves
    // the layout to the builder; ChatHistoryClearedEngineEvent passes false, and users 3 and 12
    // are added as the ready string "{3,12}". Merging the branches would change the text of one of
    // them.
    if (blankAfterComma)
        builder.addInt64Vector(QStringLiteral("m_usersToNotify"), usersToNotify.vector());
    else
        builder.addString(QStringLiteral("m_usersToNotify"), bracedIds(usersToNotify.vector()));
    return builder.toString();
}

// The two record types are separate parameters because a pair may be mixed: a created task is
// printed with its attachment, an updated one with its former state. Each type needs only a
// toString(); the first record is printed first.
template <class Record1, class Record2>
QString recordsText(const QString &className, const char *name1, const Record1 &record1, const char *name2,
                    const Record2 &record2)
{
    ToStringBuilder builder(className);
    builder.addString(QLatin1String(name1), record1.toString());
    builder.addString(QLatin1String(name2), record2.toString());
    return builder.toString();
}

// Prints the event's own copy of the record, so a deletion can still be described after the stored
// record is gone.
template <class Record>
QString recordText(const QString &className, const char *name, const Record &record)
{
    ToStringBuilder builder(className);
    builder.addString(QLatin1String(name), record.toString());
    return builder.toString();
}

} // namespace

// Used by the classes declared with ENGINE_EVENT_BASE_TEXT. The name comes from the kind, not from
// the C++ class: kind 0 gives "UserCreatedEngineEvent[]". A number outside the table, such as 99,
// gives "99[]" and the critical line of name().
QString EngineEvent::toString() const
{
    return m_type.name() + QStringLiteral("[]");
}

// The users are already a QVector here, so they go to bracedIds directly, whereas the room events
// first unwrap a FlatSet.
QString UserDeletedEngineEvent::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addInt(QStringLiteral("m_deletedAttachmentIds.size()"), m_deletedAttachmentIds.size());
    builder.addString(QStringLiteral("m_usersToNotify"), bracedIds(m_usersToNotify));
    return builder.toString();
}

QString UserPictureChangedEngineEvent::toString() const
{
    return singleIdText(VUDOV_SHORT_CLASS_NAME, "m_userId", m_userId);
}

QString UserPictureDeletedEngineEvent::toString() const
{
    return singleIdText(VUDOV_SHORT_CLASS_NAME, "m_userId", m_userId);
}

QString RoomCreatedEngineEvent::toString() const
{
    return singleIdText(VUDOV_SHORT_CLASS_NAME, "m_roomId", m_roomId);
}

QString RoomUpdatedEngineEvent::toString() const
{
    return singleIdText(VUDOV_SHORT_CLASS_NAME, "m_roomId", m_roomId);
}

QString RoomDeletedEngineEvent::toString() const
{
    return roomRemovalText(VUDOV_SHORT_CLASS_NAME, m_roomId, m_deletedAttachmentIds, m_usersToNotify, true);
}

QString ChatHistoryClearedEngineEvent::toString() const
{
    return roomRemovalText(VUDOV_SHORT_CLASS_NAME, m_roomId, m_deletedAttachmentIds, m_usersToNotify, false);
}

QString UserToRoomRelationCreatedEngineEvent::toString() const
{
    return userAndRoomText(VUDOV_SHORT_CLASS_NAME, m_userId, m_roomId);
}

QString UserToRoomRelationUpdatedEngineEvent::toString() const
{
    return userAndRoomText(VUDOV_SHORT_CLASS_NAME, m_userId, m_roomId);
}

// Has a third field, so it cannot use userAndRoomText, but it keeps that helper's labels and
// order.
QString UserToRoomRelationDeletedEngineEvent::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addString(QStringLiteral("m_usersToNotify"), bracedIds(m_usersToNotify));
    return builder.toString();
}

// The flag is printed because the same kind announces messages with either value of it.
QString TextMessagesCreatedEngineEvent::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_textMessages.toString()"), m_textMessages.toString());
    builder.addBool(QStringLiteral("m_isNewlyCreated"), m_isNewlyCreated);
    return builder.toString();
}

// The current messages come first and the old ones second, as in the other update events that
// print their fields.
QString TextMessagesUpdatedEngineEvent::toString() const
{
    return recordsText(VUDOV_SHORT_CLASS_NAME, "m_textMessages.toString()", m_textMessages,
                       "m_oldTextMessages.toString()", m_oldTextMessages);
}

QString AttachmentUploadTaskCreatedEngineEvent::toString() const
{
    return recordsText(VUDOV_SHORT_CLASS_NAME, "m_attachmentUploadTask.toString()", m_attachmentUploadTask,
                       "m_attachment.toString()", m_attachment);
}

QString AttachmentUploadTaskUpdatedEngineEvent::toString() const
{
    return recordsText(VUDOV_SHORT_CLASS_NAME, "m_attachmentUploadTask.toString()", m_attachmentUploadTask,
                       "m_oldAttachmentUploadTask.toString()", m_oldAttachmentUploadTask);
}

QString AttachmentUploadTaskDeletedEngineEvent::toString() const
{
    return recordText(VUDOV_SHORT_CLASS_NAME, "m_deletedAttachmentUploadTask.toString()",
                      m_deletedAttachmentUploadTask);
}

QString AttachmentDownloadTaskCreatedEngineEvent::toString() const
{
    return recordsText(VUDOV_SHORT_CLASS_NAME, "m_attachmentDownloadTask.toString()", m_attachmentDownloadTask,
                       "m_attachment.toString()", m_attachment);
}

QString AttachmentDownloadTaskUpdatedEngineEvent::toString() const
{
    return recordsText(VUDOV_SHORT_CLASS_NAME, "m_attachmentDownloadTask.toString()", m_attachmentDownloadTask,
                       "m_oldAttachmentDownloadTask.toString()", m_oldAttachmentDownloadTask);
}

QString AttachmentDownloadTaskDeletedEngineEvent::toString() const
{
    return recordText(VUDOV_SHORT_CLASS_NAME, "m_deletedAttachmentDownloadTask.toString()",
                      m_deletedAttachmentDownloadTask);
}

QString LocalDataItemCreatedEngineEvent::toString() const
{
    return recordText(VUDOV_SHORT_CLASS_NAME, "m_localDataItem.toString()", m_localDataItem);
}

// The label follows the field, which has no "deleted" prefix here, unlike the one in the transfer
// task events; only the class name tells this text from that of a creation.
QString LocalDataItemDeletedEngineEvent::toString() const
{
    return recordText(VUDOV_SHORT_CLASS_NAME, "m_localDataItem.toString()", m_localDataItem);
}

// Both states go through ServerProperty::toString(); adding a raw field to the builder would
// bypass the form that the property chooses for its text.
QString ServerPropertyChangedEngineEvent::toString() const
{
    return recordsText(VUDOV_SHORT_CLASS_NAME, "m_serverProperty.toString()", m_serverProperty,
                       "m_oldServerProperty.toString()", m_oldServerProperty);
}
