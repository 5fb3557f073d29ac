#include "persistent_data_entities/server_property_type.h"

#include <QDebug>

ServerPropertyType ServerPropertyType::fromInt(int value)
{
    switch (value) {
    case Undefined:
    case BasicGlobalPermissions:
    case WebApiAccessTokens:
    case BasicPublicRoomPermissions:
    case BasicPrivateRoomPermissions:
    case ServerSslOptions:
    case PushNotificationOptions:
    case DirectoryServerOptions:
    case SmtpServerOptions:
    case UserSelfRegistrationOptions:
    case TolvarServerId:
    case SelfSignedSslCertificateOptions:
        return ServerPropertyType(static_cast<Value>(value));
    }
    qCritical() << "Unexpected value:" << value;
    return ServerPropertyType(Undefined);
}

QString ServerPropertyType::name() const
{
    switch (m_value) {
    case Undefined:
        return QStringLiteral("Undefined");
    case BasicGlobalPermissions:
        return QStringLiteral("BasicGlobalPermissions");
    case WebApiAccessTokens:
        return QStringLiteral("WebApiAccessTokens");
    case BasicPublicRoomPermissions:
        return QStringLiteral("BasicPublicRoomPermissions");
    case BasicPrivateRoomPermissions:
        return QStringLiteral("BasicPrivateRoomPermissions");
    case ServerSslOptions:
        return QStringLiteral("ServerSslOptions");
    case PushNotificationOptions:
        return QStringLiteral("PushNotificationOptions");
    case DirectoryServerOptions:
        return QStringLiteral("DirectoryServerOptions");
    case SmtpServerOptions:
        return QStringLiteral("SmtpServerOptions");
    case UserSelfRegistrationOptions:
        return QStringLiteral("UserSelfRegistrationOptions");
    case TolvarServerId:
        return QStringLiteral("TolvarServerId");
    case SelfSignedSslCertificateOptions:
        return QStringLiteral("SelfSignedSslCertificateOptions");
    }
    qCritical() << "Unexpected m_value:" << QString::number(int(m_value));
    return QString::number(int(m_value));
}
