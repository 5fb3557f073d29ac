#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The audience of a broadcast text message: chosen users and rooms, or all.
class TextMessageBroadcastRecipients {
public:
    TextMessageBroadcastRecipients() = default;
    TextMessageBroadcastRecipients(const QVector<qint64> &userIdsToSendTo, bool isSendToAllUsers,
                                   const QVector<qint64> &roomIdsToSendTo, bool isSendToAllRooms);

    bool isNull() const { return m_isNull; }
    const QVector<qint64> &userIdsToSendTo() const { return m_userIdsToSendTo; }
    bool isSendToAllUsers() const { return m_isSendToAllUsers; }
    const QVector<qint64> &roomIdsToSendTo() const { return m_roomIdsToSendTo; }
    bool isSendToAllRooms() const { return m_isSendToAllRooms; }

    // Zero bytes for the null value, else an ArgList of the four fields.
    QByteArray toByteArray() const;
    // Zero bytes give the null value silently; unreadable bytes give it after
    // one critical line.
    static TextMessageBroadcastRecipients fromByteArray(const QByteArray &bytes);

    QString toString() const;

private:
    bool m_isNull = true;
    QVector<qint64> m_userIdsToSendTo;
    bool m_isSendToAllUsers = false;
    QVector<qint64> m_roomIdsToSendTo;
    bool m_isSendToAllRooms = false;
};
