/*
 * Answers the four requests by which a client without login learns the registration rules, has a
 * verification code mailed, tests that code and creates its account. The requirements and
 * code-check requests are answered within the call; the other two start a self-deleting routine,
 * since password derivation and mailing take time. The routines and handlers share one pool per
 * server: mailing puts an entry in, and the code check and the registration read it. Settings are
 * read from the engine anew at each step, so a change by an administrator takes effect even
 * between the two checks of one registration.
 */
#include "network_message_processor/impl/self_registration_handlers.h"

#include <QDateTime>
#include <QDebug>
#include <QList>

#include "client_server_protocol/check_email_address_verification_code_response.h"
#include "client_server_protocol/send_email_address_verification_code_response.h"
#include "client_server_protocol/user_self_registration_requirements_response.h"
#include "client_server_protocol/user_self_registration_response.h"
#include "email_kit/mail_address.h"
#include "email_kit/mail_message.h"
#include "email_kit/smtp_client.h"
#include "email_kit/smtp_client_config.h"
#include "email_kit/smtp_client_error.h"
#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/tolvar_user_name_input_validator.h"
#include "engine/user_engine.h"
#include "network_message_processor/impl/email_address_verification_data_pool.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_self_registration_options.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/password_input_validator.h"
#include "vudov_core/pool_task.h"
#include "vudov_network/peer_address_group.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// PasswordInputValidator's flag for Latin letters, digits and signs only.
constexpr int AsciiOnlyPassword = 1;

// Going through this one accessor, the mailing routine, the code check and the registration meet
// the same pool, so a code added by one is found by the others.
EmailAddressVerificationDataPool *verificationPool(TolvarServer *server)
{
    return EmailAddressVerificationDataPool::instance(server);
}

// A client that registers its user keeps its connection while the user
// reads the mailed code, registers and logs in: the login deadline moves on
// at each answer. Not while self-registration is off, or any client could
// hold a connection without login that way.
void holdForRegistration(TolvarServer *server, Connection *connection)
{
    // The switch is read at each call, so once registration is turned off, further answers no
    // longer move the deadline. The length of the wait comes from the pool.
    if (server->engine()->serverPropertyEngine()->userSelfRegistrationOptions().isUserSelfRegistrationEnabled())
        connection->extendLoginDeadline(verificationPool(server)->registrationWaitMs());
}

// Maps the stored mail settings to the mail client's own configuration type. The choice of
// protocol and the permission for an unencrypted connection are passed on separately; neither is
// derived from the other here.
SmtpClientConfig smtpClientConfig(const SmtpServerOptions &options)
{
    return SmtpClientConfig(options.useSmtpsProtocol() ? SmtpClientConfig::Smtps : SmtpClientConfig::Smtp,
                            options.smtpServerHost(), options.smtpServerPort(), options.userName(), options.password(),
                            options.isUnencryptedSmtpConnectionAllowed());
}

} // namespace

// Reports both switches just as they are stored: the verification flag is sent even when
// registration is off, so a client has to look at both.
void UserSelfRegistrationRequirementsRequestHandler::handle(const UserSelfRegistrationRequirementsRequest &request,
                                                            TolvarServer *server, Connection *connection)
{
    const UserSelfRegistrationOptions options = server->engine()->serverPropertyEngine()->userSelfRegistrationOptions();
    connection->sendToClient(UserSelfRegistrationRequirementsResponse(
        request.requestId(), options.isUserSelfRegistrationEnabled(), options.isEmailVerificationRequired()));
    holdForRegistration(server, connection);
}

// Looks the entry up by user name and then compares name, address and code together. The client
// gets a plain yes or no and is not told which of the three differed. Nothing is reserved by a
// yes: the registration request must bring the same three values again, and they are compared
// afresh.
void CheckEmailAddressVerificationCodeRequestHandler::handle(const CheckEmailAddressVerificationCodeRequest &request,
                                                             TolvarServer *server, Connection *connection)
{
    const EmailAddressVerificationData entry = verificationPool(server)->findByUserName(request.userName());
    connection->sendToClient(CheckEmailAddressVerificationCodeResponse(
        request.requestId(), entry.matches(request.userName(), request.emailAddress(), request.verificationCode())));
    holdForRegistration(server, connection);
}

// The routine makes the connection its parent in its constructor, so the bare new has an owner
// from the start. It may already have answered when start() returns, but it is deleted later, from
// the event loop.
void UserSelfRegistrationRequestHandler::handle(const UserSelfRegistrationRequest &request, TolvarServer *server,
                                                Connection *connection)
{
    (new UserSelfRegistrationRoutine(request, server, connection))->start();
}

// Runs twice for each registration that gets as far as derivation, so it must stay free of side
// effects on the engine and the pool. The first failing test decides the error. On a refusal for
// the switch, the name or the password, *properties is left untouched; after that it is reset
// before the code is looked at.
UserSelfRegistrationError UserSelfRegistrationRequestHandler::check(const UserSelfRegistrationRequest &request,
                                                                    TolvarServer *server, UserProperties *properties)
{
    Engine *engine = server->engine();
    const UserSelfRegistrationOptions options = engine->serverPropertyEngine()->userSelfRegistrationOptions();
    if (!options.isUserSelfRegistrationEnabled())
        return UserSelfRegistrationError::UserSelfRegistrationDisabled;
    if (!TolvarUserNameInputValidator(engine).validate(request.userName()).isValid())
        return UserSelfRegistrationError::InvalidUserName;
    if (!PasswordInputValidator(AsciiOnlyPassword).validate(request.password()).isValid())
        return UserSelfRegistrationError::InvalidPassword;
    *properties = UserProperties();
    // Without required verification the address in the request is ignored and the new user gets
    // default properties, so an unproven address is never stored from here.
    if (options.isEmailVerificationRequired()) {
        const EmailAddressVerificationData entry = verificationPool(server)->findByUserName(request.userName());
        if (!entry.matches(request.userName(), request.emailAddress(), request.verificationCode()))
            return UserSelfRegistrationError::EmailAddressVerificationFailed;
        // Taken from the pool entry, not from the request: this is the address for which the code
        // was issued.
        properties->setEmailAddress(entry.m_emailAddress);
    }
    return UserSelfRegistrationError::NoError;
}

// Expects a request that check() has just accepted, with the properties it filled in; it tests
// neither again. The password arrives only in its derived form, so the plain one from the request
// is not used here.
UserSelfRegistrationError UserSelfRegistrationRequestHandler::createUser(const UserSelfRegistrationRequest &request,
                                                                         TolvarServer *server,
                                                                         const UserProperties &properties,
                                                                         const QString &passwordHash)
{
    UserEngine *users = server->engine()->userEngine();
    const qint64 userId = users->nextUserId();
    // Read once, so that both time fields of the new user hold the same value.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    users->createUser(User(userId, request.userName(), passwordHash, UserStatus::Active, false, properties, now, now));
    // Success is judged by reading the user back under the new id: if it cannot be found, creation
    // counts as failed.
    return users->findUserByUserId(userId).isNull() ? UserSelfRegistrationError::CannotCreateUserInDatabase
                                                    : UserSelfRegistrationError::NoError;
}

// The routine has no parent to free it. It lives until answer() runs, which an early refusal, the
// mail's outcome or the time-out brings about.
void SendEmailAddressVerificationCodeRequestHandler::handle(const SendEmailAddressVerificationCodeRequest &request,
                                                            TolvarServer *server, Connection *connection)
{
    (new SendEmailAddressVerificationCodeRoutine(request, server, connection))->start();
}

// With the connection as parent, the plain m_connection pointer stays valid for as long as the
// routine exists, so the methods use it without a null test.
UserSelfRegistrationRoutine::UserSelfRegistrationRoutine(const UserSelfRegistrationRequest &request,
                                                         TolvarServer *server, Connection *connection)
    : QObject(connection)
    , m_request(request)
    , m_server(server)
    , m_connection(connection)
{
}

void UserSelfRegistrationRoutine::start()
{
    // The answer must not find the connection closed meanwhile.
    holdForRegistration(m_server, m_connection);
    UserProperties properties;
    const UserSelfRegistrationError error = UserSelfRegistrationRequestHandler::check(m_request, m_server, &properties);
    // Refused before any hashing: a bad name, password or code costs no work in the pool. The
    // properties filled in here are dropped, as the second check makes its own.
    if (error != UserSelfRegistrationError::NoError) {
        answer(error);
        return;
    }
    // Deriving takes tens of milliseconds by design: a client without login
    // must not hold the main thread that long.
    PoolTask::run(
        this,
        [normalForm = User::passwordHashFromPassword(m_request.password())] { return PasswordHash::make(normalForm); },
        [this](const QString &passwordHash) { onPasswordHashDerived(passwordHash); });
}

// Continues the registration once the hash is ready. Checking and creating follow each other in
// one call; moving anything that waits between them would reopen the gap the second check closes.
void UserSelfRegistrationRoutine::onPasswordHashDerived(const QString &passwordHash)
{
    UserProperties properties;
    UserSelfRegistrationError error = UserSelfRegistrationRequestHandler::check(m_request, m_server, &properties);
    if (error == UserSelfRegistrationError::NoError)
        error = UserSelfRegistrationRequestHandler::createUser(m_request, m_server, properties, passwordHash);
    answer(error);
}

// The single exit for refusal, failure and success. The deadline is extended in each case, so the
// user can correct the input and try again, or log in with the new account. Deletion is deferred
// because callers are still inside a method of this object.
void UserSelfRegistrationRoutine::answer(UserSelfRegistrationError error)
{
    m_connection->sendToClient(UserSelfRegistrationResponse(m_request.requestId(), error));
    holdForRegistration(m_server, m_connection);
    deleteLater();
}

// The connection is held by a QPointer, which turns null when the connection is destroyed, because
// this routine can outlive it. Each use must therefore test it first. The timer is only prepared
// here and starts with start().
SendEmailAddressVerificationCodeRoutine::SendEmailAddressVerificationCodeRoutine(
    const SendEmailAddressVerificationCodeRequest &request, TolvarServer *server, Connection *connection, int timeoutMs)
    : m_request(request)
    , m_server(server)
    , m_connection(connection)
{
    m_timeoutTimer.setSingleShot(true);
    m_timeoutTimer.setInterval(timeoutMs);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &SendEmailAddressVerificationCodeRoutine::onTimeout);
}

// The tests run from the cheapest settings to the mail allowance, and each refusal ends in
// answer(), which also stops the timer. No code is created and no mail client is made until all of
// them have passed.
void SendEmailAddressVerificationCodeRoutine::start()
{
    m_timeoutTimer.start();
    // The mail may take up to the time-out; its answer must not find the
    // connection closed meanwhile.
    if (!m_connection.isNull())
        holdForRegistration(m_server, m_connection.data());
    Engine *engine = m_server->engine();
    const UserSelfRegistrationOptions options = engine->serverPropertyEngine()->userSelfRegistrationOptions();
    if (!options.isUserSelfRegistrationEnabled())
        return answer(SendEmailAddressVerificationCodeError::UserSelfRegistrationDisabled);
    if (!options.isEmailVerificationRequired())
        return answer(SendEmailAddressVerificationCodeError::EmailAddressVerificationDisabled);
    if (!engine->userEngine()->findUserByUserName(m_request.userName()).isNull())
        return answer(SendEmailAddressVerificationCodeError::UsernameIsAlreadyInUse);
    // The address goes into RCPT TO and To: only a plain addr-spec, so a
    // peer cannot name more recipients or SMTP parameters.
    if (!MailAddress::isPlainAddrSpec(m_request.emailAddress()))
        return answer(SendEmailAddressVerificationCodeError::EmailSendingError,
                      QStringLiteral("Invalid e-mail address"));
    if (!engine->userEngine()->findUserByEmailAddress(m_request.emailAddress()).isNull())
        return answer(SendEmailAddressVerificationCodeError::EmailAddressIsAlreadyInUse);
    const SmtpServerOptions smtpOptions = engine->serverPropertyEngine()->smtpServerOptions();
    if (smtpOptions.isNull())
        return answer(SendEmailAddressVerificationCodeError::InvalidSmtpServerOptions);
    // Asked last among the tests, so that requests refused for other reasons do not count against
    // the address or the peer group. The null test must come first, as the peer address is read
    // through the connection; for a vanished connection the error is built but never sent.
    if (m_connection.isNull()
        || !verificationPool(m_server)->takeCodeMail(m_request.emailAddress(),
                                                     PeerAddressGroup::keyOf(m_connection->peerAddress())))
        return answer(SendEmailAddressVerificationCodeError::EmailSendingError,
                      QStringLiteral("Too many verification code mails"));

    const MailAddress sender(smtpOptions.senderEmail(), smtpOptions.senderDisplayName().isEmpty()
                                                            ? QStringLiteral("Tolvar Server")
                                                            : smtpOptions.senderDisplayName());
    const MailAddress recipient(m_request.emailAddress(), m_request.userName());
    // The entry is added before the mail is composed, since the mail text carries the code that
    // the pool has just issued.
    const EmailAddressVerificationData entry =
        verificationPool(m_server)->add(m_request.userName(), m_request.emailAddress());
    const MailMessage mail(sender, {recipient}, QStringLiteral("Email Address Verification Code"),
                           QStringLiteral("Your verification code is: ") + entry.m_verificationCode,
                           MailContentType::PlainText);
    // The routine is the parent of the mail client, so the client lives until the outcome arrives
    // and goes when the routine is deleted. The signal is connected before send() so that no
    // outcome can be missed.
    SmtpClient *client = SmtpClient::create(smtpClientConfig(smtpOptions), QString(), this);
    connect(client, &SmtpClient::mailMessageSendingFinished, this,
            &SendEmailAddressVerificationCodeRoutine::onMailMessageSendingFinished);
    // The kit refuses a mail it cannot send (a line break in an address):
    // the client is told rather than left waiting.
    if (!client->send(mail, QString()))
        answer(SendEmailAddressVerificationCodeError::EmailSendingError, QStringLiteral("SmtpClient::send failed"));
}

// The tag is ignored, because the routine sends a single mail and has nothing to tell apart. A
// failure is passed on by number: an error value of 3 gives the text "SmtpClient::ErrorCode: 3".
void SendEmailAddressVerificationCodeRoutine::onMailMessageSendingFinished(const QString &,
                                                                           const SmtpClientError &error)
{
    if (error.value() == SmtpClientError::NoError)
        answer(SendEmailAddressVerificationCodeError::NoError);
    else
        answer(SendEmailAddressVerificationCodeError::EmailSendingError,
               QStringLiteral("SmtpClient::ErrorCode: %1").arg(error.value()));
}

void SendEmailAddressVerificationCodeRoutine::onTimeout()
{
    answer(SendEmailAddressVerificationCodeError::TimedOut);
}

void SendEmailAddressVerificationCodeRoutine::answer(SendEmailAddressVerificationCodeError error,
                                                     const QString &errorString)
{
    // The first end wins; a mail outcome in the same pass as the time-out
    // (or the reverse) gives no second answer.
    if (m_isAnswered)
        return;
    m_isAnswered = true;
    m_timeoutTimer.stop();
    // Only schedules the deletion, so m_request and m_connection can still be used for the answer
    // below. An immediate delete would also destroy the mail client while its own signal may be
    // running.
    deleteLater();
    sendToClient(SendEmailAddressVerificationCodeResponse(m_request.requestId(), error, errorString));
}

// The deadline is extended after sending, so the user has the full wait to read the mail and come
// back with the code.
void SendEmailAddressVerificationCodeRoutine::sendToClient(const NetworkMessage &message)
{
    if (m_connection.isNull())
        return;
    m_connection->sendToClient(message);
    holdForRegistration(m_server, m_connection.data());
}

} // namespace network_message_processor_impl
