/*
 * Declares the database-backed server property engine: paired getters and setters over one private
 * read, stored(), and one private write, setServerProperty(). Setters return nothing; a change is
 * made known through engineEvent, which stays silent when the new value equals the stored one.
 */
#pragma once

#include "engine/engine_event.h"
#include "engine/server_property_engine.h"
#include "persistent_data_entities/server_property.h"

// Forward declarations are enough, since only pointers to these classes appear here; the source
// file includes the full types.
class Engine;
class Storage;

namespace engine_impl {

class ServerPropertyEngineImpl : public ServerPropertyEngine {
    Q_OBJECT

public:
    // The length of a new server id, in bytes.
    static constexpr int ServerIdSize = 16;

    // The engine is the parent; neither it nor the storage is owned.
    ServerPropertyEngineImpl(Storage *storage, Engine *engine);

    GlobalPermissions basicGlobalPermissions() override;
    void setBasicGlobalPermissions(const GlobalPermissions &permissions) override;
    RoomPermissions basicPublicRoomPermissions() override;
    void setBasicPublicRoomPermissions(const RoomPermissions &permissions) override;
    RoomPermissions basicPrivateRoomPermissions() override;
    void setBasicPrivateRoomPermissions(const RoomPermissions &permissions) override;
    WebApiAccessTokens webApiAccessTokens() override;
    void setWebApiAccessTokens(const WebApiAccessTokens &tokens) override;
    // Yields the built-in default until a value is stored, as do the push, directory, SMTP and
    // self-registration getters below.
    ServerSslOptions serverSslOptions() override;
    void setServerSslOptions(const ServerSslOptions &options) override;
    PushNotificationOptions pushNotificationOptions() override;
    void setPushNotificationOptions(const PushNotificationOptions &options) override;
    DirectoryServerOptions directoryServerOptions() override;
    void setDirectoryServerOptions(const DirectoryServerOptions &options) override;
    SmtpServerOptions smtpServerOptions() override;
    void setSmtpServerOptions(const SmtpServerOptions &options) override;
    UserSelfRegistrationOptions userSelfRegistrationOptions() override;
    void setUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options) override;
    // Not a plain read: outside a GUI application, a missing id is generated and stored by this
    // call.
    QByteArray tolvarServerId() override;
    void setTolvarServerId(const QByteArray &serverId) override;
    SelfSignedSslCertificateOptions selfSignedSslCertificateOptions() override;
    void setSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &options) override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    ServerProperty stored(ServerPropertyType type);
    // Writes and announces the property unless its bytes are stored already.
    void setServerProperty(const ServerProperty &property);

    // Each read and write goes through this pointer, so the storage must stay alive as long as
    // this object is in use.
    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
