#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The kind of an engine event; each name is also the class name of the event
// of that kind. 3 and 26 are named but never built.
class EngineEventType {
    Q_GADGET

public:
    enum Value : qint32 {
        UserCreatedEngineEvent = 0,
        UserUpdatedEngineEvent = 1,
        UserDeletedEngineEvent = 2,
        UserPictureCreatedEngineEvent = 3,
        UserPictureChangedEngineEvent = 4,
        UserPictureDeletedEngineEvent = 5,
        RoomCreatedEngineEvent = 6,
        RoomUpdatedEngineEvent = 7,
        RoomDeletedEngineEvent = 8,
        ChatHistoryClearedEngineEvent = 9,
        UserToRoomRelationCreatedEngineEvent = 10,
        UserToRoomRelationUpdatedEngineEvent = 11,
        UserToRoomRelationDeletedEngineEvent = 12,
        TextMessagesCreatedEngineEvent = 13,
        TextMessagesUpdatedEngineEvent = 14,
        TextMessageDeletedEngineEvent = 15,
        AttachmentCreatedEngineEvent = 16,
        AttachmentUpdatedEngineEvent = 17,
        AttachmentDeletedEngineEvent = 18,
        AttachmentUploadTaskCreatedEngineEvent = 19,
        AttachmentUploadTaskUpdatedEngineEvent = 20,
        AttachmentUploadTaskDeletedEngineEvent = 21,
        AttachmentDownloadTaskCreatedEngineEvent = 22,
        AttachmentDownloadTaskUpdatedEngineEvent = 23,
        AttachmentDownloadTaskDeletedEngineEvent = 24,
        LocalDataItemCreatedEngineEvent = 25,
        LocalDataItemUpdatedEngineEvent = 26,
        LocalDataItemDeletedEngineEvent = 27,
        ServerPropertyChangedEngineEvent = 28,
        TextMessagesMarkedAsReadEngineEvent = 29,
    };
    Q_ENUM(Value)

    constexpr EngineEventType(Value value)
        : m_value(value)
    {
    }
    // Any number, unchecked; name() reports one outside the table.
    constexpr explicit EngineEventType(qint32 value)
        : m_value(value)
    {
    }

    qint32 value() const { return m_value; }
    // The kind's name; for a number outside the table one critical line
    // "Unexpected m_value: <number>" and the number in decimal.
    QString name() const;

    bool operator==(EngineEventType other) const { return m_value == other.m_value; }
    bool operator!=(EngineEventType other) const { return m_value != other.m_value; }

private:
    qint32 m_value;
};
