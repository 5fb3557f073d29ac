/*
 * Reacts to a changed server property by building the matching protocol event and sending it to
 * the client sessions concerned. handle() picks the recipients through a ConnectionSelector: the
 * sessions of all users for the three sets of basic permissions, those of administrators for the
 * SSL, push notification, directory and SMTP options. SSL, directory and SMTP options pass through
 * a withoutSecrets() overload on the way, which builds a reduced copy and leaves the stored
 * options alone. The handler keeps no state between calls.
 */
#include "tolvar_server_core/server_property_changed_engine_event_handler.h"

#include "client_server_protocol/basic_global_permissions_changed_event.h"
#include "client_server_protocol/basic_private_room_permissions_changed_event.h"
#include "client_server_protocol/basic_public_room_permissions_changed_event.h"
#include "client_server_protocol/directory_server_options_changed_event.h"
#include "client_server_protocol/push_notification_options_changed_event.h"
#include "client_server_protocol/server_ssl_options_changed_event.h"
#include "client_server_protocol/smtp_server_options_changed_event.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "persistent_data_entities/user_list.h"
#include "tolvar_server_core/connection_selector.h"

using namespace client_server_protocol;

namespace {

// Each overload rebuilds its record through the constructor, with an empty string in the place of
// a secret. A field added to such a record must be passed on here as well, or administrators would
// not receive it.
ServerSslOptions withoutSecrets(const ServerSslOptions &options)
{
    // Null options go back as they are, so that unset options are not turned into a record
    // assembled from their empty fields.
    if (options.isNull())
        return options;
    return ServerSslOptions(options.isUseCaCertificateForSsl(), options.caCertificateInPem(), QString(), QString());
}

DirectoryServerOptions withoutSecrets(const DirectoryServerOptions &options)
{
    if (options.isNull())
        return options;
    // The fifth argument, right after the admin DN, is the blanked one. The arguments are matched
    // by position only, so keep their order in step with the constructor.
    return DirectoryServerOptions(options.isDirectoryServerEnabled(), options.hostPort(), options.isSslEnabled(),
                                  options.adminDn(), QString(), options.baseDnForUserAuth(),
                                  options.attrNameForUserAuth(), options.isUserSyncEnabled(),
                                  options.userSyncIntervalInMillis(), options.fieldMapping());
}

SmtpServerOptions withoutSecrets(const SmtpServerOptions &options)
{
    if (options.isNull())
        return options;
    // Only the argument after the user name is blanked; the user name itself still reaches the
    // administrators.
    return SmtpServerOptions(options.smtpServerHost(), options.smtpServerPort(), options.userName(), QString(),
                             options.senderEmail(), options.senderDisplayName(), options.useSmtpsProtocol(),
                             options.isUnencryptedSmtpConnectionAllowed());
}

} // namespace

ServerPropertyChangedEngineEventHandler::ServerPropertyChangedEngineEventHandler(UserSessionPool *userSessionPool,
                                                                                 ConnectionPool *connectionPool,
                                                                                 Engine *engine, QObject *parent)
    : QObject(parent)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
{
}

void ServerPropertyChangedEngineEventHandler::handle(const ServerPropertyChangedEngineEvent &event)
{
    Engine *engine = m_engine;
    ServerPropertyEngine *properties = engine->serverPropertyEngine();
    const ConnectionSelector selector(m_userSessionPool, m_connectionPool, m_engine);
    // Runs the user query at the moment of the call, so the admin flags count as they stand then,
    // and the permission cases do without the query.
    const auto administrators = [&] {
        return selector.byUserIds(engine->userEngine()->selectAllUsers().filterByIsAdmin(true).userIds());
    };
    switch (event.serverProperty().type().value()) {
    case ServerPropertyType::BasicGlobalPermissions:
        // The value is read from the engine here, not from the event: if the property has changed
        // again in the meantime, clients get the newer value.
        selector.ofAllUserSessions().sendToClients(
            BasicGlobalPermissionsChangedEvent(properties->basicGlobalPermissions()));
        break;
    case ServerPropertyType::BasicPublicRoomPermissions:
        selector.ofAllUserSessions().sendToClients(
            BasicPublicRoomPermissionsChangedEvent(properties->basicPublicRoomPermissions()));
        break;
    case ServerPropertyType::BasicPrivateRoomPermissions:
        selector.ofAllUserSessions().sendToClients(
            BasicPrivateRoomPermissionsChangedEvent(properties->basicPrivateRoomPermissions()));
        break;
    case ServerPropertyType::ServerSslOptions:
        administrators().sendToClients(ServerSslOptionsChangedEvent(withoutSecrets(properties->serverSslOptions())));
        break;
    case ServerPropertyType::PushNotificationOptions:
        administrators().sendToClients(PushNotificationOptionsChangedEvent(properties->pushNotificationOptions()));
        break;
    case ServerPropertyType::DirectoryServerOptions:
        administrators().sendToClients(
            DirectoryServerOptionsChangedEvent(withoutSecrets(properties->directoryServerOptions())));
        break;
    case ServerPropertyType::SmtpServerOptions:
        administrators().sendToClients(
            SmtpServerOptionsChangedEvent(withoutSecrets(event.serverProperty().toSmtpServerOptions())));
        break;
    // Other property types are dropped silently. A new type that clients must follow needs its own
    // case here.
    default:
        break;
    }
}
