/*
 * Keeps server-wide settings as typed properties in the database and offers a getter and a setter
 * for each. A getter reads its property afresh through stored() and converts it; the SSL, push,
 * directory, SMTP and self-registration options go through optionsOrDefault(), which supplies a
 * default until something is stored. A setter packs its value into a ServerProperty and hands it
 * to setServerProperty(), the one place that writes and emits engineEvent. Nothing is cached in
 * the object, so a value lives only behind m_storage. The server id differs from the rest: reading
 * it can create and store it.
 */
#include "engine/impl/server_property_engine_impl.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "storage/server_property_dao.h"
#include "storage/storage.h"
#include "vudov_core/random_util.h"

engine_impl::ServerPropertyEngineImpl::ServerPropertyEngineImpl(Storage *storage, Engine *engine)
    : ServerPropertyEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// A type that was never stored comes back as a null property; setServerProperty() and
// optionsOrDefault() both rely on that to recognise a setting without a value.
ServerProperty engine_impl::ServerPropertyEngineImpl::stored(ServerPropertyType type)
{
    return m_storage->serverPropertyDao()->findServerPropertyByServerPropertyType(type);
}

void engine_impl::ServerPropertyEngineImpl::setServerProperty(const ServerProperty &property)
{
    const ServerProperty old = stored(property.type());
    // Setting an equal value ends here, without a write or an event, so listeners hear of real
    // changes only.
    if (old == property)
        return;
    // The old value decides between insert and update: a first value has no stored property that
    // an update could change.
    if (old.isNull())
        m_storage->serverPropertyDao()->insertServerProperty(property);
    else
        m_storage->serverPropertyDao()->updateServerProperty(property);
    // Emitted after the write, so a listener that reads the setting back gets the new value. On a
    // first store the old property in the event is null.
    emit engineEvent(ServerPropertyChangedEngineEvent(property, old));
}

GlobalPermissions engine_impl::ServerPropertyEngineImpl::basicGlobalPermissions()
{
    // No default is supplied here: the conversion also runs on the null property of a setting
    // never stored, so its treatment of null decides what callers get. The other getters that
    // bypass optionsOrDefault() work the same way.
    return stored(ServerPropertyType::BasicGlobalPermissions).toBasicGlobalPermissions();
}

void engine_impl::ServerPropertyEngineImpl::setBasicGlobalPermissions(const GlobalPermissions &permissions)
{
    setServerProperty(ServerProperty::fromBasicGlobalPermissions(permissions));
}

RoomPermissions engine_impl::ServerPropertyEngineImpl::basicPublicRoomPermissions()
{
    return stored(ServerPropertyType::BasicPublicRoomPermissions).toBasicPublicRoomPermissions();
}

void engine_impl::ServerPropertyEngineImpl::setBasicPublicRoomPermissions(const RoomPermissions &permissions)
{
    setServerProperty(ServerProperty::fromBasicPublicRoomPermissions(permissions));
}

RoomPermissions engine_impl::ServerPropertyEngineImpl::basicPrivateRoomPermissions()
{
    return stored(ServerPropertyType::BasicPrivateRoomPermissions).toBasicPrivateRoomPermissions();
}

void engine_impl::ServerPropertyEngineImpl::setBasicPrivateRoomPermissions(const RoomPermissions &permissions)
{
    setServerProperty(ServerProperty::fromBasicPrivateRoomPermissions(permissions));
}

WebApiAccessTokens engine_impl::ServerPropertyEngineImpl::webApiAccessTokens()
{
    return stored(ServerPropertyType::WebApiAccessTokens).toWebApiAccessTokens();
}

void engine_impl::ServerPropertyEngineImpl::setWebApiAccessTokens(const WebApiAccessTokens &tokens)
{
    setServerProperty(ServerProperty::fromWebApiAccessTokens(tokens));
}

namespace {

// The stored options, or the built-in default of a setting never stored.
template <class Options>
Options optionsOrDefault(const ServerProperty &property, Options (ServerProperty::*read)() const,
                         const Options &defaultOptions)
{
    // The reader is not called on a null property. The default is returned but not stored, so a
    // later change of the built-in default reaches each server that never set the option.
    return property.isNull() ? defaultOptions : (property.*read)();
}

} // namespace

ServerSslOptions engine_impl::ServerPropertyEngineImpl::serverSslOptions()
{
    return optionsOrDefault(stored(ServerPropertyType::ServerSslOptions), &ServerProperty::toServerSslOptions,
                            ServerSslOptions::defaultOptions());
}

void engine_impl::ServerPropertyEngineImpl::setServerSslOptions(const ServerSslOptions &options)
{
    setServerProperty(ServerProperty::fromServerSslOptions(options));
}

PushNotificationOptions engine_impl::ServerPropertyEngineImpl::pushNotificationOptions()
{
    return optionsOrDefault(stored(ServerPropertyType::PushNotificationOptions),
                            &ServerProperty::toPushNotificationOptions, PushNotificationOptions::defaultOptions());
}

void engine_impl::ServerPropertyEngineImpl::setPushNotificationOptions(const PushNotificationOptions &options)
{
    setServerProperty(ServerProperty::fromPushNotificationOptions(options));
}

DirectoryServerOptions engine_impl::ServerPropertyEngineImpl::directoryServerOptions()
{
    return optionsOrDefault(stored(ServerPropertyType::DirectoryServerOptions),
                            &ServerProperty::toDirectoryServerOptions, DirectoryServerOptions::defaultOptions());
}

void engine_impl::ServerPropertyEngineImpl::setDirectoryServerOptions(const DirectoryServerOptions &options)
{
    setServerProperty(ServerProperty::fromDirectoryServerOptions(options));
}

SmtpServerOptions engine_impl::ServerPropertyEngineImpl::smtpServerOptions()
{
    return optionsOrDefault(stored(ServerPropertyType::SmtpServerOptions), &ServerProperty::toSmtpServerOptions,
                            SmtpServerOptions::defaultOptions());
}

void engine_impl::ServerPropertyEngineImpl::setSmtpServerOptions(const SmtpServerOptions &options)
{
    setServerProperty(ServerProperty::fromSmtpServerOptions(options));
}

UserSelfRegistrationOptions engine_impl::ServerPropertyEngineImpl::userSelfRegistrationOptions()
{
    return optionsOrDefault(stored(ServerPropertyType::UserSelfRegistrationOptions),
                            &ServerProperty::toUserSelfRegistrationOptions,
                            UserSelfRegistrationOptions::defaultOptions());
}

void engine_impl::ServerPropertyEngineImpl::setUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options)
{
    setServerProperty(ServerProperty::fromUserSelfRegistrationOptions(options));
}

// The first call outside a GUI application generates the id and stores it, which also emits
// engineEvent; later calls return the same bytes. In a GUI application without a stored id the
// result is empty, and callers must be ready for that.
QByteArray engine_impl::ServerPropertyEngineImpl::tolvarServerId()
{
    const QByteArray storedId = stored(ServerPropertyType::TolvarServerId).toTolvarServerId();
    // The bytes are tested, not the property for null, so an empty id counts as absent too.
    if (!storedId.isEmpty())
        return storedId;
    // A GUI host only reads the database; the id belongs to the server.
    if (isGuiApplication())
        return QByteArray();
    const QByteArray serverId = RandomUtil::randomBytes(ServerIdSize);
    // Stored before it is returned: without this, each call would hand out a different id.
    setServerProperty(ServerProperty::fromTolvarServerId(serverId));
    return serverId;
}

// Takes the bytes as given; ServerIdSize applies only to an id generated in tolvarServerId().
void engine_impl::ServerPropertyEngineImpl::setTolvarServerId(const QByteArray &serverId)
{
    setServerProperty(ServerProperty::fromTolvarServerId(serverId));
}

SelfSignedSslCertificateOptions engine_impl::ServerPropertyEngineImpl::selfSignedSslCertificateOptions()
{
    return stored(ServerPropertyType::SelfSignedSslCertificateOptions).toSelfSignedSslCertificateOptions();
}

void engine_impl::ServerPropertyEngineImpl::setSelfSignedSslCertificateOptions(
    const SelfSignedSslCertificateOptions &options)
{
    setServerProperty(ServerProperty::fromSelfSignedSslCertificateOptions(options));
}
