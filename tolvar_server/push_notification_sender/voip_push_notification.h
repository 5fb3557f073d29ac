/*
 * Carries the data of one call push as a plain record with public fields, set together by the
 * constructor or one by one, and can describe itself for the log.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/client_os_type.h"

// One incoming-call push for the callee's session.
class VoIpPushNotification {
public:
    VoIpPushNotification() = default;
    VoIpPushNotification(ClientOsType clientOsType, const QByteArray &callId, const QByteArray &serverId,
                         const QString &voIpDeviceToken, const QString &callerUserName, qint64 callerUserId,
                         qint64 calleeUserId, qint64 roomId, bool useProductionApns, const QByteArray &encryptionKey);

    // The VoIP token and the key only by their lengths.
    QString toString() const;

    ClientOsType m_clientOsType;
    // Raw bytes, as is the server id; toString shows both only up to their first zero byte.
    QByteArray m_callId;
    QByteArray m_serverId;
    QString m_voIpDeviceToken;
    // Written out in full by toString, unlike the token and the key.
    QString m_callerUserName;
    qint64 m_callerUserId = 0;
    qint64 m_calleeUserId = 0;
    qint64 m_roomId = 0;
    bool m_useProductionApns = false;
    QByteArray m_encryptionKey;
};
