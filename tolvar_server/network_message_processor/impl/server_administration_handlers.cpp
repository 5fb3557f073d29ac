/*
 * Answers the administrators' requests by reading or replacing option objects held in the engine's
 * ServerPropertyEngine, or by asking the logger, the pools and the health probe. Most handlers are
 * stateless and return their response, so a request is finished when handle() returns. The health
 * request answers through finalize() instead, and the test mail outlives its handler in a
 * self-deleting SendTestEmailRoutine that is driven by signals and a timer. Getters and setters of
 * secrets form pairs: what a getter blanks, its setter must be able to fill in again from the
 * stored options before saving.
 */
#include "network_message_processor/impl/server_administration_handlers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include "application_logger/application_logger.h"
#include "client_server_protocol/send_test_email_response.h"
#include "client_server_protocol/server_health_response.h"
#include "email_kit/mail_address.h"
#include "email_kit/mail_message.h"
#include "email_kit/smtp_client.h"
#include "email_kit/smtp_client_config.h"
#include "email_kit/smtp_client_error.h"
#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "network_message_processor/impl/session_handlers.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "persistent_data_entities/smtp_server_options.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/tolvar_server_health_probe.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_network/ssl_util.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Both texts go through QString::fromLatin1(), so they must stay within Latin-1; UTF-8 characters
// beyond ASCII would arrive garbled.
const char TestEmailSubject[] = "Test Email from Tolvar server";
const char TestEmailBody[] = "If you receive this message, it means that SMTP for Tolvar server settings are correct.";

// Copies the options with only the password exchanged. The getter uses it to blank the password
// and the setter to put the right one in, so an option added to the class has to be passed on here
// too, or both would lose it.
DirectoryServerOptions withAdminPassword(const DirectoryServerOptions &options, const QString &adminPassword)
{
    return DirectoryServerOptions(options.isDirectoryServerEnabled(), options.hostPort(), options.isSslEnabled(),
                                  options.adminDn(), adminPassword, options.baseDnForUserAuth(),
                                  options.attrNameForUserAuth(), options.isUserSyncEnabled(),
                                  options.userSyncIntervalInMillis(), options.fieldMapping());
}

// The same kind of copy for SMTP. The getter goes through it, and so does the setter when it keeps
// the stored password; the arguments are positional, so their order has to follow the constructor.
SmtpServerOptions withPassword(const SmtpServerOptions &options, const QString &password)
{
    return SmtpServerOptions(options.smtpServerHost(), options.smtpServerPort(), options.userName(), password,
                             options.senderEmail(), options.senderDisplayName(), options.useSmtpsProtocol(),
                             options.isUnencryptedSmtpConnectionAllowed());
}

// The crash report's text up to its first zero byte.
QString reportText(const QByteArray &content)
{
    // indexOf() gives -1 when there is no zero byte, and then the whole content counts. For the
    // bytes "abc", zero, zero it gives 3, and left(3) keeps "abc".
    const int end = content.indexOf('\0');
    return QString::fromUtf8(end < 0 ? content : content.left(end));
}

// A read from address 0 that must happen for real: the optimiser may not
// fold it away, and the undefined-behaviour sanitizer may not report it
// instead of the fault.
__attribute__((noinline, no_sanitize("undefined"))) int readThroughNullPointer()
{
    // The two volatiles do different work: the left one makes the read itself an access that must
    // happen, the right one makes the compiler load the pointer afresh, so it cannot conclude that
    // the address is null.
    volatile int *volatile address = nullptr;
    return *address;
}

} // namespace

// Keeps its own copy of the request, because start() runs later and still needs the request id.
ServerHealthRequestHandler::ServerHealthRequestHandler(const ServerHealthRequest &request, qint64 userId,
                                                       TolvarServer *server)
    : AsyncRequestHandler(userId, server)
    , m_request(request)
{
}

void ServerHealthRequestHandler::start()
{
    TolvarServer *tolvarServer = server();
    // The uptime is the wall clock minus the start time, so a start at 1,000 and a call at 61,000
    // give 60,000 ms, and adjusting the system clock shifts it. Connections and sessions are
    // counted separately because a session can exist without a connection.
    finalize(std::make_unique<ServerHealthResponse>(
        m_request.requestId(), tolvarServer->healthProbe()->serverHealth(), QCoreApplication::applicationVersion(),
        qint16(MinProtocolVersion), qint16(MaxProtocolVersion),
        QDateTime::currentMSecsSinceEpoch() - tolvarServer->startTimeInMillis(),
        tolvarServer->connectionPool()->connectionCount(), tolvarServer->userSessionPool()->userSessionCount()));
}

// QDebug writes its line only when the temporary is destroyed at the end of the statement. The
// read faults before that, so this text does not reach the log; streaming the result merely gives
// the read a use.
void SimulateServerCrashRequestHandler::handle(const SimulateServerCrashRequest &, TolvarServer *, UserSession *,
                                               Connection *)
{
    // A real access violation, so that the report comes from the same path
    // as any other fault.
    qDebug() << "Simulating a server crash:" << readThroughNullPointer();
}

ServerCrashReportsResponse ServerCrashReportsRequestHandler::handle(const ServerCrashReportsRequest &request, qint64,
                                                                    TolvarServer *)
{
    const QFileInfoList files = ApplicationLogger::global()->crashReportFiles();
    QStringList reports;
    // Walks the list from its end to put the newest report first. The index has to be signed: with
    // no files it starts at -1 and the loop is skipped.
    for (int i = files.size() - 1; i >= 0; --i) {
        if (reports.size() > request.limit())
            break;
        QFile file(files.at(i).absoluteFilePath());
        // A report that cannot be opened is left out without an error. As the limit is compared
        // with the reports collected, such a file takes no place in the count and an older one can
        // fill it.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        reports << QStringLiteral("File: ") + files.at(i).absoluteFilePath() + QStringLiteral("\r\n\r\n")
                       + reportText(file.readAll());
    }
    return ServerCrashReportsResponse(request.requestId(), reports);
}

DeleteServerCrashReportsResponse
DeleteServerCrashReportsRequestHandler::handle(const DeleteServerCrashReportsRequest &request, qint64, TolvarServer *)
{
    ApplicationLogger::global()->removeCrashReports();
    // A ResponseError built without arguments is the success answer throughout these handlers; one
    // built with a text is a refusal.
    return DeleteServerCrashReportsResponse(request.requestId(), ResponseError());
}

DirectoryServerOptionsResponse
DirectoryServerOptionsRequestHandler::handle(const DirectoryServerOptionsRequest &request, qint64, TolvarServer *server)
{
    const DirectoryServerOptions stored = server->engine()->serverPropertyEngine()->directoryServerOptions();
    // Null options go back untouched instead of being rebuilt from their fields, so the client
    // receives the same null value that was read.
    return DirectoryServerOptionsResponse(request.requestId(), ResponseError(),
                                          stored.isNull() ? stored : withAdminPassword(stored, QString()));
}

SetDirectoryServerOptionsResponse
SetDirectoryServerOptionsRequestHandler::handle(const SetDirectoryServerOptionsRequest &request, qint64,
                                                TolvarServer *server)
{
    ServerPropertyEngine *properties = server->engine()->serverPropertyEngine();
    // The flag decides here, not an empty text: a request with the flag set and an empty password
    // clears the stored one, while without the flag any password in the request is ignored.
    const QString adminPassword = request.changeAdminPassword() ? request.directoryServerOptions().adminPassword()
                                                                : properties->directoryServerOptions().adminPassword();
    properties->setDirectoryServerOptions(withAdminPassword(request.directoryServerOptions(), adminPassword));
    return SetDirectoryServerOptionsResponse(request.requestId(), ResponseError());
}

ServerSslOptionsResponse ServerSslOptionsRequestHandler::handle(const ServerSslOptionsRequest &request, qint64,
                                                                TolvarServer *server)
{
    const ServerSslOptions stored = server->engine()->serverPropertyEngine()->serverSslOptions();
    // The certificate is shown, but the last two arguments, the private key and its password, are
    // blank. A client can therefore send the same certificate back with an empty key, which the
    // setter takes as a wish to keep the stored key.
    const ServerSslOptions shown =
        stored.isNull()
            ? stored
            : ServerSslOptions(stored.isUseCaCertificateForSsl(), stored.caCertificateInPem(), QString(), QString());
    return ServerSslOptionsResponse(request.requestId(), ResponseError(), shown);
}

SetServerSslOptionsResponse SetServerSslOptionsRequestHandler::handle(const SetServerSslOptionsRequest &request, qint64,
                                                                      TolvarServer *server)
{
    // Tested before anything is read or compared, so a cloud server's stored options stay as they
    // are whatever the request holds.
    if (server->isCloudModeEnabled())
        return SetServerSslOptionsResponse(
            request.requestId(),
            ResponseError(QStringLiteral("Setting SSL options on a cloud server doesn't make sense")));
    ServerPropertyEngine *properties = server->engine()->serverPropertyEngine();
    const ServerSslOptions stored = properties->serverSslOptions();
    const ServerSslOptions &given = request.serverSslOptions();
    // The key's password has an explicit change flag, unlike the key itself, since an empty
    // password can be a real value for an unencrypted key.
    const QString password =
        request.changePrivateKeyPassword() ? given.privateKeyPassword() : stored.privateKeyPassword();
    // Clients never get the key back, so an empty one keeps the stored key,
    // but only for the certificate it belongs to.
    const QString key =
        given.caCertificatePrivateKey().isEmpty() && given.caCertificateInPem() == stored.caCertificateInPem()
            ? stored.caCertificatePrivateKey()
            : given.caCertificatePrivateKey();
    // The checks run on the resolved key and password, not on the request's own fields. A new
    // certificate sent with an empty key ends in "SSL Private Key is empty", whereas the stored
    // certificate with an empty key is tested with the stored key. With the switch off nothing is
    // tested, but the values are still saved; a later request that switches it on is tested then.
    if (given.isUseCaCertificateForSsl()) {
        QString error;
        if (given.caCertificateInPem().isEmpty()) {
            error = QStringLiteral("SSL Certificate is empty");
        } else if (key.isEmpty()) {
            error = QStringLiteral("SSL Private Key is empty");
        } else {
            QStringList errors;
            // A change of the password alone is also tried here, against the kept key, so a
            // password that does not open it is refused with the collected error texts.
            if (SslUtil::certificateAndKeyFromPem(given.caCertificateInPem().toUtf8(), key.toUtf8(), password.toUtf8(),
                                                  &errors)
                    .isNull())
                error = errors.join(QStringLiteral("; "));
        }
        if (!error.isEmpty())
            return SetServerSslOptionsResponse(request.requestId(), ResponseError(error));
    }
    // Reached only after the checks, and all four values are replaced in one call, so a refused
    // request leaves the previous options whole.
    properties->setServerSslOptions(
        ServerSslOptions(given.isUseCaCertificateForSsl(), given.caCertificateInPem(), key, password));
    return SetServerSslOptionsResponse(request.requestId(), ResponseError());
}

SmtpServerOptionsResponse SmtpServerOptionsRequestHandler::handle(const SmtpServerOptionsRequest &request, qint64,
                                                                  TolvarServer *server)
{
    const SmtpServerOptions stored = server->engine()->serverPropertyEngine()->smtpServerOptions();
    return SmtpServerOptionsResponse(request.requestId(), ResponseError(),
                                     stored.isNull() ? stored : withPassword(stored, QString()));
}

SetSmtpServerOptionsResponse SetSmtpServerOptionsRequestHandler::handle(const SetSmtpServerOptionsRequest &request,
                                                                        qint64, TolvarServer *server)
{
    ServerPropertyEngine *properties = server->engine()->serverPropertyEngine();
    const SmtpServerOptions stored = properties->smtpServerOptions();
    const SmtpServerOptions &given = request.smtpServerOptions();
    // Clients never get the password back, so an empty one keeps the stored
    // password; but a password must not follow its account to another user
    // name or server.
    const bool keepsStored = given.password().isEmpty() && given.userName() == stored.userName()
                             && given.smtpServerHost() == stored.smtpServerHost();
    // An empty password with a changed port or sender name keeps the stored one. With a changed
    // host or user name the request is saved as it stands, empty password included, so the
    // administrator has to enter it again.
    properties->setSmtpServerOptions(keepsStored ? withPassword(given, stored.password()) : given);
    return SetSmtpServerOptionsResponse(request.requestId(), ResponseError());
}

UserSelfRegistrationOptionsResponse
UserSelfRegistrationOptionsRequestHandler::handle(const UserSelfRegistrationOptionsRequest &request, qint64,
                                                  TolvarServer *server)
{
    // Passed on as read, without the null check and blanking of the other getters; a secret added
    // to these options would need both.
    return UserSelfRegistrationOptionsResponse(request.requestId(), ResponseError(),
                                               server->engine()->serverPropertyEngine()->userSelfRegistrationOptions());
}

SetUserSelfRegistrationOptionsResponse
SetUserSelfRegistrationOptionsRequestHandler::handle(const SetUserSelfRegistrationOptionsRequest &request, qint64,
                                                     TolvarServer *server)
{
    server->engine()->serverPropertyEngine()->setUserSelfRegistrationOptions(request.userSelfRegistrationOptions());
    return SetUserSelfRegistrationOptionsResponse(request.requestId(), ResponseError());
}

// The routine gets no parent and nobody keeps the pointer: it lives until answer() schedules its
// deletion, so each way through it has to end there.
void SendTestEmailRequestHandler::handle(const SendTestEmailRequest &request, TolvarServer *server, UserSession *,
                                         Connection *connection)
{
    (new SendTestEmailRoutine(request, server, connection))->start();
}

// Only stores its arguments; nothing is sent or timed until start(), which is meant to be called
// once. The connection is held by a QPointer because it may be destroyed while the mail is under
// way.
SendTestEmailRoutine::SendTestEmailRoutine(const SendTestEmailRequest &request, TolvarServer *server,
                                           Connection *connection, int timeoutMs)
    : m_request(request)
    , m_server(server)
    , m_connection(connection)
    , m_timeoutMs(timeoutMs)
{
}

void SendTestEmailRoutine::start()
{
    // Armed before any mail work, so the routine ends even if the client never signals. The timer
    // is bound to this object, and a shot still pending when the routine is deleted is dropped.
    QTimer::singleShot(m_timeoutMs, this, &SendTestEmailRoutine::onTimeout);
    // Read from the stored options, so new settings have to be saved before a test mail can try
    // them.
    const SmtpServerOptions options = m_server->engine()->serverPropertyEngine()->smtpServerOptions();
    const SmtpClientConfig config(options.useSmtpsProtocol() ? SmtpClientConfig::Smtps : SmtpClientConfig::Smtp,
                                  options.smtpServerHost(), options.smtpServerPort(), options.userName(),
                                  options.password(), options.isUnencryptedSmtpConnectionAllowed());
    const MailMessage mail(MailAddress(options.senderEmail(), options.senderDisplayName()),
                           {MailAddress(m_request.recipientEmailAddress(), m_request.recipientEmailAddress())},
                           QString::fromLatin1(TestEmailSubject), QString::fromLatin1(TestEmailBody),
                           MailContentType::PlainText);
    SmtpClient *client = SmtpClient::create(config, QString(), this);
    // Connected before send(), so that a result signalled from within send() is not missed.
    connect(client, &SmtpClient::mailMessageSendingFinished, this, &SendTestEmailRoutine::onMailMessageSendingFinished);
    // A false return is answered here at once. Should the signal have come as well, answer() lets
    // only the first result through.
    if (!client->send(mail, QString()))
        answer(QStringLiteral("SmtpClient::send failed"));
}

// The tag is ignored because this client sends a single mail. The error's text becomes the answer,
// with an empty text meaning success.
void SendTestEmailRoutine::onMailMessageSendingFinished(const QString &, const SmtpClientError &error)
{
    answer(error.toString());
}

void SendTestEmailRoutine::onTimeout()
{
    answer(QStringLiteral("Timeout"));
}

void SendTestEmailRoutine::answer(const QString &errorText)
{
    // Deletion waits for the event loop, so a late mail result or the timeout can still arrive
    // after the first answer; this keeps it from sending a second response.
    if (m_answered)
        return;
    m_answered = true;
    if (!m_connection.isNull())
        m_connection->sendToClient(SendTestEmailResponse(m_request.requestId(), errorText));
    // Deferred: the client's signal may be the caller.
    deleteLater();
}

} // namespace network_message_processor_impl
