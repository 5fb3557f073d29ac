#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/client_os_type.h"

namespace client_server_protocol {

// A client's login: user name and password (clear text or its 40-hex SHA-1,
// carried as sent), then the client's system, push device token and signing
// flag. Old clients send three or four elements, newer ones five or six.
class LoginRequest : public Request {
    // Clients too old to send the flag are taken as production-signed.
#define LOGIN_REQUEST_FIELDS(F) \
    F(userName, "m_userName", wire::String) \
    F(password, "m_password", wire::Secret<wire::String>) \
    F(clientOsType, "m_clientOsType.name()", wire::Optional<wire::Int8Enum<ClientOsType>, wire::IfCountAtLeast<5>>) \
    F(clientDeviceToken, "m_clientDeviceToken", wire::Optional<wire::String, wire::IfCountAtLeast<5>>) \
    F(isClientSignedByProductionCertificate, "m_isClientSignedByProductionCertificate", \
      wire::Optional<wire::Bool, wire::IfCountAtLeast<6>, wire::Fixed<true>>)
    TOLVAR_REQUEST(LoginRequest, LOGIN_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
