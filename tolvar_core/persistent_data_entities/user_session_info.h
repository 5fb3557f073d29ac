/*
 * Carries one session as a plain value with read-only accessors. A default-built record is null,
 * with a zero address and the Unknown system, so callers test isNull() before trusting the other
 * values.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/client_os_type.h"

// What other clients may know of a session.
class UserSessionInfo {
public:
    UserSessionInfo() = default;
    UserSessionInfo(const QByteArray &userSessionIdHash, qint64 userSessionCreatedUtcInMillis,
                    quint32 clientIpV4Address, ClientOsType clientOsType);

    bool isNull() const { return m_isNull; }
    // Refers to the member itself, so the reference must not outlive the record.
    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }
    qint64 userSessionCreatedUtcInMillis() const { return m_userSessionCreatedUtcInMillis; }
    // The first octet in the most significant byte.
    quint32 clientIpV4Address() const { return m_clientIpV4Address; }
    ClientOsType clientOsType() const { return m_clientOsType; }

    QString toString() const;

private:
    // Kept apart from the data because zero or empty fields do not mark a record as null.
    bool m_isNull = true;
    QByteArray m_userSessionIdHash;
    qint64 m_userSessionCreatedUtcInMillis = 0;
    quint32 m_clientIpV4Address = 0;
    ClientOsType m_clientOsType = ClientOsType::Unknown;
};

using UserSessionInfoList = QList<UserSessionInfo>;
