#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/client_os_type.h"

// One text-message push for one recipient session, from where it is built to
// the push client that delivers it.
class TextMessagePushNotification {
public:
    TextMessagePushNotification() = default;
    TextMessagePushNotification(ClientOsType clientOsType, const QString &title, const QString &content,
                                const QString &deviceToken, qint32 unreadCount, const QByteArray &serverId,
                                qint64 userId, qint64 roomId, qint64 messageId, bool useProductionApns,
                                const QByteArray &encryptionKey);

    // Title, body, token and key only by their lengths.
    QString toStringForLog() const;
    // The log text, so that tests compare whole records.
    QString toString() const { return toStringForLog(); }

    ClientOsType m_clientOsType;
    QString m_title;
    QString m_content;
    QString m_deviceToken;
    qint32 m_unreadCount = 0;
    QByteArray m_serverId;
    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    qint64 m_messageId = 0;
    bool m_useProductionApns = false;
    QByteArray m_encryptionKey;
};
