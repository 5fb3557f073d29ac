#pragma once

// Sample entities and their byte forms built by hand from the field tables,
// for the serializer and message tests; never through the serializers.

#include <QByteArray>
#include <QString>

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_picture.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "vudov_core/arg_list.h"

namespace protocol_samples {

inline QByteArray payload(quint16 type, const ArgList &args)
{
    QByteArray bytes;
    bytes.append(char(type & 0xFF));
    bytes.append(char(type >> 8));
    return bytes + args.toByteArray();
}

inline TextMessage textMessage(qint64 id, const QString &text = QStringLiteral("hello"), qint64 roomId = 7)
{
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(1700000000500);
    return TextMessage(id, 3, roomId, 0, TextMessageType::Issue, TextMarkupType::TextMarkdown, text, properties,
                       1700000000000 + id, 1700000000900 + id);
}

inline QByteArray textMessageForm(const TextMessage &m)
{
    ArgList args;
    args.appendInt64(m.textMessageId());
    args.appendInt64(m.userId());
    args.appendInt64(m.roomId());
    args.appendInt64(m.parentTextMessageId());
    args.appendInt16(m.textMessageType().value());
    args.appendInt8(m.textMarkupType().value());
    args.appendString(m.text());
    args.appendByteArray(m.properties().toByteArray());
    args.appendInt64(m.createdUtcMillis());
    args.appendInt64(m.lastModifiedUtcMillis());
    return args.toByteArray();
}

inline Attachment attachment(qint64 id, qint64 textMessageId, qint64 roomId = 7)
{
    AttachmentProperties properties;
    properties.setHasThumbnail(true);
    return Attachment(id, textMessageId, roomId, AttachmentState::ReadyForDownloadFromServerToClient,
                      QStringLiteral("plan-%1.pdf").arg(id), 4096 + id, QByteArray::fromHex("c0ffee"), properties,
                      1700000001000 + id, 1700000002000 + id);
}

inline QByteArray attachmentForm(const Attachment &a)
{
    ArgList args;
    args.appendInt64(a.attachmentId());
    args.appendInt64(a.textMessageId());
    args.appendInt64(a.roomId());
    args.appendInt8(qint8(a.attachmentState().value()));
    args.appendString(a.fileName());
    args.appendInt64(a.fileSize());
    args.appendByteArray(a.fileChecksum());
    args.appendByteArray(a.properties().toByteArray());
    args.appendInt64(a.createdUtcMillis());
    args.appendInt64(a.lastModifiedUtcMillis());
    return args.toByteArray();
}

inline User user(const QString &passwordHash)
{
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Ines"));
    properties.setNickname(QStringLiteral("ines"));
    return User(41, QStringLiteral("ines.k"), passwordHash, UserStatus::Suspended, true, properties, 1600000000000,
                1600000009000);
}

// The table's form with the hash element as the writer must put it: empty.
inline QByteArray userForm(const User &u)
{
    ArgList args;
    args.appendInt64(u.userId());
    args.appendString(u.userName());
    args.appendString(QString());
    args.appendInt8(u.status().value());
    args.appendBool(u.isAdmin());
    args.appendByteArray(u.properties().toByteArray());
    args.appendInt64(u.createdUtcMillis());
    args.appendInt64(u.lastModifiedUtcMillis());
    return args.toByteArray();
}

inline Room room(qint64 id)
{
    RoomProperties properties;
    properties.setAutoAddNewUsersToThisRoom(true);
    return Room(id, RoomType::Public, QStringLiteral("Room %1").arg(id), properties, 1500000000000 + id,
                1500000000500 + id);
}

inline QByteArray roomForm(const Room &r)
{
    ArgList args;
    args.appendInt64(r.roomId());
    args.appendInt8(r.roomType().value());
    args.appendString(r.roomName());
    args.appendByteArray(r.properties().toByteArray());
    args.appendInt64(r.createdUtcMillis());
    args.appendInt64(r.lastModifiedUtcMillis());
    return args.toByteArray();
}

inline UserPicture userPicture()
{
    return UserPicture(41, QByteArray::fromHex("89504e470d0a1a0a"), UserPictureProperties(), 1400000000000,
                       1400000000700);
}

inline QByteArray userPictureForm(const UserPicture &p)
{
    ArgList args;
    args.appendInt64(p.userId());
    args.appendByteArray(p.imageData());
    args.appendByteArray(QByteArray());
    args.appendInt64(p.createdUtcMillis());
    args.appendInt64(p.lastModifiedUtcMillis());
    return args.toByteArray();
}

// The list form: one ByteArray element per entity form.
inline QByteArray listForm(const QList<QByteArray> &entityForms)
{
    ArgList args;
    for (const QByteArray &form : entityForms)
        args.appendByteArray(form);
    return args.toByteArray();
}

// A moderator's pinned membership.
inline UserToRoomRelation relation(qint64 userId, qint64 roomId)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(true);
    properties.setIsPinned(true);
    return UserToRoomRelation(userId, roomId, properties);
}

inline QByteArray relationForm(const UserToRoomRelation &r)
{
    ArgList args;
    args.appendInt64(r.userId());
    args.appendInt64(r.roomId());
    args.appendByteArray(r.properties().toByteArray());
    return args.toByteArray();
}

inline QByteArray pageForm(qint64 firstId, qint64 lastId, const QByteArray &checksum)
{
    ArgList args;
    args.appendInt64(firstId);
    args.appendInt64(lastId);
    args.appendByteArray(checksum);
    return args.toByteArray();
}

} // namespace protocol_samples
