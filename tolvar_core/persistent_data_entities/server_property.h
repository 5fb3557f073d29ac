#pragma once

#include <QByteArray>
#include <QString>

#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/push_notification_options.h"
#include "persistent_data_entities/room_permissions.h"
#include "persistent_data_entities/self_signed_ssl_certificate_options.h"
#include "persistent_data_entities/server_property_type.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "persistent_data_entities/web_api_access_tokens.h"

// One server-wide setting as stored: a type and its record's bytes.
class ServerProperty {
public:
    // The null property: Undefined, no data.
    ServerProperty() = default;
    ServerProperty(ServerPropertyType type, const QByteArray &data);

    bool isNull() const { return m_isNull; }
    ServerPropertyType type() const { return m_type; }
    const QByteArray &data() const { return m_data; }

    bool operator==(const ServerProperty &other) const;
    bool operator!=(const ServerProperty &other) const { return !(*this == other); }

    // The property read from a stored row: the record is read and written
    // again, so it always comes back in its current form.
    static ServerProperty fromTypeAndData(ServerPropertyType type, const QByteArray &data);

    static ServerProperty fromBasicGlobalPermissions(const GlobalPermissions &permissions);
    static ServerProperty fromWebApiAccessTokens(const WebApiAccessTokens &tokens);
    static ServerProperty fromBasicPublicRoomPermissions(const RoomPermissions &permissions);
    static ServerProperty fromBasicPrivateRoomPermissions(const RoomPermissions &permissions);
    static ServerProperty fromServerSslOptions(const ServerSslOptions &options);
    static ServerProperty fromPushNotificationOptions(const PushNotificationOptions &options);
    static ServerProperty fromDirectoryServerOptions(const DirectoryServerOptions &options);
    static ServerProperty fromSmtpServerOptions(const SmtpServerOptions &options);
    static ServerProperty fromUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options);
    static ServerProperty fromTolvarServerId(const QByteArray &serverId);
    static ServerProperty fromSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &options);

    // The permission readers give every right the stored layer leaves open as
    // Granted; the others give the record's null value for another type.
    GlobalPermissions toBasicGlobalPermissions() const;
    WebApiAccessTokens toWebApiAccessTokens() const;
    RoomPermissions toBasicPublicRoomPermissions() const;
    RoomPermissions toBasicPrivateRoomPermissions() const;
    ServerSslOptions toServerSslOptions() const;
    PushNotificationOptions toPushNotificationOptions() const;
    DirectoryServerOptions toDirectoryServerOptions() const;
    SmtpServerOptions toSmtpServerOptions() const;
    UserSelfRegistrationOptions toUserSelfRegistrationOptions() const;
    QByteArray toTolvarServerId() const;
    SelfSignedSslCertificateOptions toSelfSignedSslCertificateOptions() const;

    // Secrets only in the safe form of the records' own texts.
    QString toString() const;

private:
    RoomPermissions toBasicRoomPermissions(ServerPropertyType ownType) const;

    bool m_isNull = true;
    ServerPropertyType m_type = ServerPropertyType::Undefined;
    QByteArray m_data;
};
