/*
 * Holds the audience of a broadcast as two independent pairs, a list of ids and a send-to-all
 * flag, one for users and one for rooms. The value travels as bytes: toByteArray writes the four
 * fields by position and fromByteArray reads them back in the same order, so the two must be
 * changed together. Zero bytes stand for the null value in both directions.
 */
#include "persistent_data_entities/text_message_broadcast_recipients.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

// Makes a non-null value whatever the arguments are, even two empty lists with both flags false. A
// list and its flag are not checked against each other, so ids stay stored beside a true flag.
TextMessageBroadcastRecipients::TextMessageBroadcastRecipients(const QVector<qint64> &userIdsToSendTo,
                                                               bool isSendToAllUsers,
                                                               const QVector<qint64> &roomIdsToSendTo,
                                                               bool isSendToAllRooms)
    : m_isNull(false)
    , m_userIdsToSendTo(userIdsToSendTo)
    , m_isSendToAllUsers(isSendToAllUsers)
    , m_roomIdsToSendTo(roomIdsToSendTo)
    , m_isSendToAllRooms(isSendToAllRooms)
{
}

QByteArray TextMessageBroadcastRecipients::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    // The null flag is not written; a decoded value becomes non-null by passing through the
    // four-argument constructor.
    ArgList args;
    args.appendInt64Vector(m_userIdsToSendTo);
    args.appendBool(m_isSendToAllUsers);
    args.appendInt64Vector(m_roomIdsToSendTo);
    args.appendBool(m_isSendToAllRooms);
    return args.toByteArray();
}

TextMessageBroadcastRecipients TextMessageBroadcastRecipients::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return TextMessageBroadcastRecipients();
    ArgReader reader(bytes);
    const QVector<qint64> userIds = reader.readInt64Vector();
    const bool isSendToAllUsers = reader.readBool();
    const QVector<qint64> roomIds = reader.readInt64Vector();
    const bool isSendToAllRooms = reader.readBool();
    // The values read above are used only after this check, so a failed read never yields a
    // half-filled audience.
    if (reader.hasError()) {
        // Category only, without source position.
        QMessageLogger(nullptr, 0, nullptr).critical() << reader.errorText();
        return TextMessageBroadcastRecipients();
    }
    return TextMessageBroadcastRecipients(userIds, isSendToAllUsers, roomIds, isSendToAllRooms);
}

QString TextMessageBroadcastRecipients::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64Vector(QStringLiteral("m_userIdsToSendTo"), m_userIdsToSendTo);
    builder.addBool(QStringLiteral("m_isSendToAllUsers"), m_isSendToAllUsers);
    builder.addInt64Vector(QStringLiteral("m_roomIdsToSendTo"), m_roomIdsToSendTo);
    builder.addBool(QStringLiteral("m_isSendToAllRooms"), m_isSendToAllRooms);
    return builder.toString();
}
