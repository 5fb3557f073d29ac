/*
 * Wraps each server-wide setting as a type number plus the bytes of its record and turns it back
 * into the typed record on request. The from... factories encode a record under its fixed type.
 * fromTypeAndData takes a type and bytes and passes the bytes through the matching record class
 * first. The to... readers check the type and decode m_data anew on every call, so nothing decoded
 * is kept between calls. A new setting type needs a case in both switches, a factory and a reader.
 */
#include "persistent_data_entities/server_property.h"

#include <QDebug>
#include <QList>

#include "persistent_data_entities/room_permissions_layers.h"
#include "vudov_core/to_string_builder.h"

// Any property built here counts as non-null, even with type Undefined and empty data. The bytes
// are taken as given; fromTypeAndData is the way in that decodes and encodes them again.
ServerProperty::ServerProperty(ServerPropertyType type, const QByteArray &data)
    : m_isNull(false)
    , m_type(type)
    , m_data(data)
{
}

// Compares the encoded bytes, not the decoded records. The null flag counts too: ServerProperty()
// differs from ServerProperty(ServerPropertyType::Undefined, QByteArray()), although type and data
// match.
bool ServerProperty::operator==(const ServerProperty &other) const
{
    return m_isNull == other.m_isNull && m_type == other.m_type && m_data == other.m_data;
}

ServerProperty ServerProperty::fromTypeAndData(ServerPropertyType type, const QByteArray &data)
{
    // value() returns a plain quint8, so the compiler does not warn here when an enumerator has no
    // case.
    switch (type.value()) {
    // The data is dropped without a log line, and the result is the null property.
    case ServerPropertyType::Undefined:
        return ServerProperty();
    case ServerPropertyType::BasicGlobalPermissions:
        return ServerProperty(type, GlobalPermissions::fromByteArray(data).toByteArray());
    case ServerPropertyType::WebApiAccessTokens:
        return ServerProperty(type, WebApiAccessTokens::fromByteArray(data).toByteArray());
    // Both room settings share one record class; the type passed on is what keeps them apart.
    case ServerPropertyType::BasicPublicRoomPermissions:
    case ServerPropertyType::BasicPrivateRoomPermissions:
        return ServerProperty(type, RoomPermissions::fromByteArray(data).toByteArray());
    // Zero or unreadable bytes log once here, and the null record is then encoded with its default
    // fields. Later reads decode those new bytes without an error and give a non-null record.
    case ServerPropertyType::ServerSslOptions:
        return ServerProperty(type, ServerSslOptions::fromByteArray(data).toByteArray());
    case ServerPropertyType::PushNotificationOptions:
        return ServerProperty(type, PushNotificationOptions::fromByteArray(data).toByteArray());
    case ServerPropertyType::DirectoryServerOptions:
        return ServerProperty(type, DirectoryServerOptions::fromByteArray(data).toByteArray());
    case ServerPropertyType::SmtpServerOptions:
        return ServerProperty(type, SmtpServerOptions::fromByteArray(data).toByteArray());
    case ServerPropertyType::UserSelfRegistrationOptions:
        return ServerProperty(type, UserSelfRegistrationOptions::fromByteArray(data).toByteArray());
    // The id is raw bytes with no record class around it, so there is nothing to decode and it is
    // kept unchanged.
    case ServerPropertyType::TolvarServerId:
        return ServerProperty(type, data);
    // Unlike the SSL and SMTP options, a null record here stays null: it writes zero bytes, and
    // zero bytes read back as null without a log line.
    case ServerPropertyType::SelfSignedSslCertificateOptions:
        return ServerProperty(type, SelfSignedSslCertificateOptions::fromByteArray(data).toByteArray());
    }
    // Reached by a value that has no case, such as 5 cast to the enumeration. Numbers that went
    // through ServerPropertyType::fromInt arrive as Undefined instead and return above.
    qCritical() << "Unhandled:" << type.name();
    return ServerProperty();
}

ServerProperty ServerProperty::fromBasicGlobalPermissions(const GlobalPermissions &permissions)
{
    return ServerProperty(ServerPropertyType::BasicGlobalPermissions, permissions.toByteArray());
}

ServerProperty ServerProperty::fromWebApiAccessTokens(const WebApiAccessTokens &tokens)
{
    return ServerProperty(ServerPropertyType::WebApiAccessTokens, tokens.toByteArray());
}

ServerProperty ServerProperty::fromBasicPublicRoomPermissions(const RoomPermissions &permissions)
{
    return ServerProperty(ServerPropertyType::BasicPublicRoomPermissions, permissions.toByteArray());
}

ServerProperty ServerProperty::fromBasicPrivateRoomPermissions(const RoomPermissions &permissions)
{
    return ServerProperty(ServerPropertyType::BasicPrivateRoomPermissions, permissions.toByteArray());
}

ServerProperty ServerProperty::fromServerSslOptions(const ServerSslOptions &options)
{
    return ServerProperty(ServerPropertyType::ServerSslOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromPushNotificationOptions(const PushNotificationOptions &options)
{
    return ServerProperty(ServerPropertyType::PushNotificationOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromDirectoryServerOptions(const DirectoryServerOptions &options)
{
    return ServerProperty(ServerPropertyType::DirectoryServerOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromSmtpServerOptions(const SmtpServerOptions &options)
{
    return ServerProperty(ServerPropertyType::SmtpServerOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options)
{
    return ServerProperty(ServerPropertyType::UserSelfRegistrationOptions, options.toByteArray());
}

// Stores the id bytes directly, and toTolvarServerId hands back the same bytes.
ServerProperty ServerProperty::fromTolvarServerId(const QByteArray &serverId)
{
    return ServerProperty(ServerPropertyType::TolvarServerId, serverId);
}

ServerProperty ServerProperty::fromSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &options)
{
    return ServerProperty(ServerPropertyType::SelfSignedSslCertificateOptions, options.toByteArray());
}

// Puts the stored permissions as a second layer over a fully granted one, so a right that the
// stored record leaves open comes out as Granted.
GlobalPermissions ServerProperty::toBasicGlobalPermissions() const
{
    if (m_isNull)
        return GlobalPermissions::allGranted();
    // Stays default-built when the property has another type; the merge then works with that empty
    // layer instead of failing.
    GlobalPermissions stored;
    if (m_type == ServerPropertyType::BasicGlobalPermissions)
        stored = GlobalPermissions::fromByteArray(m_data);
    return GlobalPermissions::merge(QList<GlobalPermissions> {GlobalPermissions::allGranted(), stored});
}

// The type check covers the null property too, because its type is Undefined. The other readers
// that return a null record or null bytes rely on the same thing.
WebApiAccessTokens ServerProperty::toWebApiAccessTokens() const
{
    if (m_type != ServerPropertyType::WebApiAccessTokens)
        return WebApiAccessTokens();
    return WebApiAccessTokens::fromByteArray(m_data);
}

// Shared by the public and the private reader. ownType is the type the caller expects: a
// BasicPublicRoomPermissions property asked for private permissions fails the check, and its bytes
// are not decoded.
RoomPermissions ServerProperty::toBasicRoomPermissions(ServerPropertyType ownType) const
{
    if (m_isNull)
        return RoomPermissions::allGranted();
    RoomPermissions stored;
    if (m_type == ownType)
        stored = RoomPermissions::fromByteArray(m_data);
    RoomPermissionsLayers layers;
    // The granted base goes in before the stored layer, the same order as in
    // toBasicGlobalPermissions.
    layers.append(RoomPermissions::allGranted(), false);
    layers.append(stored, false);
    return RoomPermissions::merge(layers);
}

RoomPermissions ServerProperty::toBasicPublicRoomPermissions() const
{
    return toBasicRoomPermissions(ServerPropertyType::BasicPublicRoomPermissions);
}

RoomPermissions ServerProperty::toBasicPrivateRoomPermissions() const
{
    return toBasicRoomPermissions(ServerPropertyType::BasicPrivateRoomPermissions);
}

ServerSslOptions ServerProperty::toServerSslOptions() const
{
    if (m_type != ServerPropertyType::ServerSslOptions)
        return ServerSslOptions();
    return ServerSslOptions::fromByteArray(m_data);
}

PushNotificationOptions ServerProperty::toPushNotificationOptions() const
{
    if (m_type != ServerPropertyType::PushNotificationOptions)
        return PushNotificationOptions();
    return PushNotificationOptions::fromByteArray(m_data);
}

DirectoryServerOptions ServerProperty::toDirectoryServerOptions() const
{
    if (m_type != ServerPropertyType::DirectoryServerOptions)
        return DirectoryServerOptions();
    return DirectoryServerOptions::fromByteArray(m_data);
}

SmtpServerOptions ServerProperty::toSmtpServerOptions() const
{
    if (m_type != ServerPropertyType::SmtpServerOptions)
        return SmtpServerOptions();
    return SmtpServerOptions::fromByteArray(m_data);
}

UserSelfRegistrationOptions ServerProperty::toUserSelfRegistrationOptions() const
{
    if (m_type != ServerPropertyType::UserSelfRegistrationOptions)
        return UserSelfRegistrationOptions();
    return UserSelfRegistrationOptions::fromByteArray(m_data);
}

// Another type gives an empty array, which compares equal to a stored empty id. Check type() where
// the difference matters.
QByteArray ServerProperty::toTolvarServerId() const
{
    if (m_type != ServerPropertyType::TolvarServerId)
        return QByteArray();
    return m_data;
}

SelfSignedSslCertificateOptions ServerProperty::toSelfSignedSslCertificateOptions() const
{
    if (m_type != ServerPropertyType::SelfSignedSslCertificateOptions)
        return SelfSignedSslCertificateOptions();
    return SelfSignedSslCertificateOptions::fromByteArray(m_data);
}

// Prints the decoded record through the matching reader. Permissions therefore appear after the
// merge with the granted layer, not as stored, and unreadable SSL or SMTP bytes log a critical
// line while the text is built.
QString ServerProperty::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addString(QStringLiteral("m_type"), m_type.name());
    switch (m_type.value()) {
    case ServerPropertyType::BasicGlobalPermissions:
        builder.addString(QStringLiteral("toBasicGlobalPermissions().toString()"),
                          toBasicGlobalPermissions().toString());
        break;
    case ServerPropertyType::WebApiAccessTokens:
        builder.addString(QStringLiteral("toWebApiAccessTokens().toString()"), toWebApiAccessTokens().toString());
        break;
    case ServerPropertyType::BasicPublicRoomPermissions:
        builder.addString(QStringLiteral("toBasicPublicRoomPermissions().toString()"),
                          toBasicPublicRoomPermissions().toString());
        break;
    case ServerPropertyType::BasicPrivateRoomPermissions:
        builder.addString(QStringLiteral("toBasicPrivateRoomPermissions().toString()"),
                          toBasicPrivateRoomPermissions().toString());
        break;
    case ServerPropertyType::ServerSslOptions:
        builder.addString(QStringLiteral("toServerSslOptions().toString()"), toServerSslOptions().toString());
        break;
    case ServerPropertyType::PushNotificationOptions:
        builder.addString(QStringLiteral("toPushNotificationOptions().toString()"),
                          toPushNotificationOptions().toString());
        break;
    case ServerPropertyType::DirectoryServerOptions:
        builder.addString(QStringLiteral("toDirectoryServerOptions().toString()"),
                          toDirectoryServerOptions().toString());
        break;
    case ServerPropertyType::SmtpServerOptions:
        builder.addString(QStringLiteral("toSmtpServerOptions().toString()"), toSmtpServerOptions().toString());
        break;
    case ServerPropertyType::UserSelfRegistrationOptions:
        builder.addString(QStringLiteral("toUserSelfRegistrationOptions().toString()"),
                          toUserSelfRegistrationOptions().toString());
        break;
    // The id is binary, so it is shown as hex digits.
    case ServerPropertyType::TolvarServerId:
        builder.addString(QStringLiteral("QString(toTolvarServerId().toHex())"),
                          QString::fromLatin1(toTolvarServerId().toHex()));
        break;
    case ServerPropertyType::SelfSignedSslCertificateOptions:
        builder.addString(QStringLiteral("toSelfSignedSslCertificateOptions().toString()"),
                          toSelfSignedSslCertificateOptions().toString());
        break;
    // Covers Undefined, and with it the null property, as well as values without a case. Just the
    // size of the data is printed, since no record class is known for the bytes.
    default:
        builder.addString(QStringLiteral("m_type.name()"), m_type.name());
        builder.addInt(QStringLiteral("m_data.size()"), m_data.size());
        break;
    }
    return builder.toString();
}
