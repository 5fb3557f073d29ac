#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include "client_server_protocol/check_email_address_verification_code_request.h"
#include "client_server_protocol/send_email_address_verification_code_error.h"
#include "client_server_protocol/send_email_address_verification_code_request.h"
#include "client_server_protocol/user_self_registration_error.h"
#include "client_server_protocol/user_self_registration_request.h"
#include "client_server_protocol/user_self_registration_requirements_request.h"
#include "persistent_data_entities/user_properties.h"

class Connection;
class SmtpClientError;
class TolvarServer;

namespace client_server_protocol {
class NetworkMessage;
}

// A client without login creates its own account when the administrators
// allow it, proving its e-mail address by a mailed code when they require it.
// All four are pre-login handlers; the answers carry the error enums only.
namespace network_message_processor_impl {

struct UserSelfRegistrationRequirementsRequestHandler {
    static void handle(const client_server_protocol::UserSelfRegistrationRequirementsRequest &request,
                       TolvarServer *server, Connection *connection);
};

struct CheckEmailAddressVerificationCodeRequestHandler {
    // The entry stays in the pool either way.
    static void handle(const client_server_protocol::CheckEmailAddressVerificationCodeRequest &request,
                       TolvarServer *server, Connection *connection);
};

struct UserSelfRegistrationRequestHandler {
    // Answered by a UserSelfRegistrationRoutine once the password is derived.
    static void handle(const client_server_protocol::UserSelfRegistrationRequest &request, TolvarServer *server,
                       Connection *connection);

    // The switches, the name, the password and the code, in this order;
    // with verification the properties get the verified address.
    static UserSelfRegistrationError check(const client_server_protocol::UserSelfRegistrationRequest &request,
                                           TolvarServer *server, UserProperties *properties);
    // Creates the checked user with the stored form of his password.
    static UserSelfRegistrationError createUser(const client_server_protocol::UserSelfRegistrationRequest &request,
                                                TolvarServer *server, const UserProperties &properties,
                                                const QString &passwordHash);
};

struct SendEmailAddressVerificationCodeRequestHandler {
    // Answered by a SendEmailAddressVerificationCodeRoutine.
    static void handle(const client_server_protocol::SendEmailAddressVerificationCodeRequest &request,
                       TolvarServer *server, Connection *connection);
};

// One registration: checks, derives the stored password form off the main
// thread, checks again (the name may have been taken meanwhile) and creates
// the user. A child of the connection: a client that goes away takes it
// along, and nothing is created.
class UserSelfRegistrationRoutine : public QObject {
    Q_OBJECT

public:
    UserSelfRegistrationRoutine(const client_server_protocol::UserSelfRegistrationRequest &request,
                                TolvarServer *server, Connection *connection);

    // Answers at once on a refusal; deletes itself after its answer.
    void start();

private:
    void onPasswordHashDerived(const QString &passwordHash);
    void answer(UserSelfRegistrationError error);

    client_server_protocol::UserSelfRegistrationRequest m_request;
    TolvarServer *m_server;
    Connection *m_connection;
};

// Mails one verification code and answers exactly once: refused early, the
// mail's outcome, or the time-out, whichever comes first; then deletes
// itself and with it its mail client. Without parent: a closed connection
// does not stop the mail, only its answer is dropped.
class SendEmailAddressVerificationCodeRoutine : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 15000;

    SendEmailAddressVerificationCodeRoutine(
        const client_server_protocol::SendEmailAddressVerificationCodeRequest &request, TolvarServer *server,
        Connection *connection, int timeoutMs = DefaultTimeoutMs);

    void start();

private:
    void onMailMessageSendingFinished(const QString &mailTag, const SmtpClientError &error);
    void onTimeout();
    void answer(SendEmailAddressVerificationCodeError error, const QString &errorString = QString());
    // Only while the connection still exists.
    void sendToClient(const client_server_protocol::NetworkMessage &message);

    client_server_protocol::SendEmailAddressVerificationCodeRequest m_request;
    TolvarServer *m_server;
    QPointer<Connection> m_connection;
    QTimer m_timeoutTimer;
    bool m_isAnswered = false;
};

} // namespace network_message_processor_impl
