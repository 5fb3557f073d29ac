#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The kinds of server-wide settings. The numbers are the stored type column:
// they must not change; 5 is not a value.
class ServerPropertyType {
    Q_GADGET

public:
    enum Value : quint8 {
        Undefined = 0,
        BasicGlobalPermissions = 1,
        WebApiAccessTokens = 2,
        BasicPublicRoomPermissions = 3,
        BasicPrivateRoomPermissions = 4,
        ServerSslOptions = 6,
        PushNotificationOptions = 7,
        DirectoryServerOptions = 8,
        SmtpServerOptions = 9,
        UserSelfRegistrationOptions = 10,
        TolvarServerId = 11,
        SelfSignedSslCertificateOptions = 12,
    };
    Q_ENUM(Value)

    constexpr ServerPropertyType(Value value = Undefined)
        : m_value(value)
    {
    }

    // Any number outside the table gives Undefined after one critical line.
    static ServerPropertyType fromInt(int value);

    quint8 value() const { return m_value; }
    QString name() const;

    bool operator==(ServerPropertyType other) const { return m_value == other.m_value; }
    bool operator!=(ServerPropertyType other) const { return m_value != other.m_value; }

private:
    Value m_value;
};
