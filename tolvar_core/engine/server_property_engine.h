#pragma once

#include <QByteArray>
#include <QObject>

#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/push_notification_options.h"
#include "persistent_data_entities/room_permissions.h"
#include "persistent_data_entities/self_signed_ssl_certificate_options.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "persistent_data_entities/web_api_access_tokens.h"

// The server-wide settings. A getter gives the built-in default of a setting
// never stored and writes nothing (but the server id); a setter writes and
// announces only a value whose bytes differ from the stored ones.
class ServerPropertyEngine : public QObject {
public:
    explicit ServerPropertyEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~ServerPropertyEngine() override = default;

    virtual GlobalPermissions basicGlobalPermissions() = 0;
    virtual void setBasicGlobalPermissions(const GlobalPermissions &permissions) = 0;
    virtual RoomPermissions basicPublicRoomPermissions() = 0;
    virtual void setBasicPublicRoomPermissions(const RoomPermissions &permissions) = 0;
    virtual RoomPermissions basicPrivateRoomPermissions() = 0;
    virtual void setBasicPrivateRoomPermissions(const RoomPermissions &permissions) = 0;
    virtual WebApiAccessTokens webApiAccessTokens() = 0;
    virtual void setWebApiAccessTokens(const WebApiAccessTokens &tokens) = 0;
    virtual ServerSslOptions serverSslOptions() = 0;
    virtual void setServerSslOptions(const ServerSslOptions &options) = 0;
    virtual PushNotificationOptions pushNotificationOptions() = 0;
    virtual void setPushNotificationOptions(const PushNotificationOptions &options) = 0;
    virtual DirectoryServerOptions directoryServerOptions() = 0;
    virtual void setDirectoryServerOptions(const DirectoryServerOptions &options) = 0;
    virtual SmtpServerOptions smtpServerOptions() = 0;
    virtual void setSmtpServerOptions(const SmtpServerOptions &options) = 0;
    virtual UserSelfRegistrationOptions userSelfRegistrationOptions() = 0;
    virtual void setUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options) = 0;
    // The server's random 16-byte id, made and stored on the first read in
    // the server (an empty stored id counts as none); empty in a GUI host.
    virtual QByteArray tolvarServerId() = 0;
    virtual void setTolvarServerId(const QByteArray &serverId) = 0;
    virtual SelfSignedSslCertificateOptions selfSignedSslCertificateOptions() = 0;
    virtual void setSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &options) = 0;
};
