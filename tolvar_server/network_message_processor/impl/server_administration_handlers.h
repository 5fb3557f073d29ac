#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include "client_server_protocol/delete_server_crash_reports_request.h"
#include "client_server_protocol/delete_server_crash_reports_response.h"
#include "client_server_protocol/directory_server_options_request.h"
#include "client_server_protocol/directory_server_options_response.h"
#include "client_server_protocol/send_test_email_request.h"
#include "client_server_protocol/server_crash_reports_request.h"
#include "client_server_protocol/server_crash_reports_response.h"
#include "client_server_protocol/server_health_request.h"
#include "client_server_protocol/server_ssl_options_request.h"
#include "client_server_protocol/server_ssl_options_response.h"
#include "client_server_protocol/set_directory_server_options_request.h"
#include "client_server_protocol/set_directory_server_options_response.h"
#include "client_server_protocol/set_server_ssl_options_request.h"
#include "client_server_protocol/set_server_ssl_options_response.h"
#include "client_server_protocol/set_smtp_server_options_request.h"
#include "client_server_protocol/set_smtp_server_options_response.h"
#include "client_server_protocol/set_user_self_registration_options_request.h"
#include "client_server_protocol/set_user_self_registration_options_response.h"
#include "client_server_protocol/simulate_server_crash_request.h"
#include "client_server_protocol/smtp_server_options_request.h"
#include "client_server_protocol/smtp_server_options_response.h"
#include "client_server_protocol/user_self_registration_options_request.h"
#include "client_server_protocol/user_self_registration_options_response.h"
#include "network_message_processor/async_request_handler.h"

class Connection;
class SmtpClientError;
class TolvarServer;
class UserSession;

// The administrators' console: health, crash reports, a simulated crash, the
// server-wide options and a test mail. Only administrators get here (the
// permission check decides before). No secret goes back to a client: the
// getters blank the stored passwords and the TLS private key, and a setter
// given an empty one keeps the stored value while it still belongs to the
// same account or certificate.
namespace network_message_processor_impl {

class ServerHealthRequestHandler : public AsyncRequestHandler {
    Q_OBJECT

public:
    ServerHealthRequestHandler(const client_server_protocol::ServerHealthRequest &request, qint64 userId,
                               TolvarServer *server);
    void start() override;

private:
    client_server_protocol::ServerHealthRequest m_request;
};

struct SimulateServerCrashRequestHandler {
    // Faults as an unhandled error does: the execution monitor writes the
    // crash report and the process ends. Never returns.
    static void handle(const client_server_protocol::SimulateServerCrashRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct ServerCrashReportsRequestHandler {
    // Newest first, at most limit + 1 ("File: <path>" CR LF CR LF, then the
    // text up to its first zero byte); none for a negative limit.
    static client_server_protocol::ServerCrashReportsResponse
    handle(const client_server_protocol::ServerCrashReportsRequest &request, qint64 userId, TolvarServer *server);
};

struct DeleteServerCrashReportsRequestHandler {
    static client_server_protocol::DeleteServerCrashReportsResponse
    handle(const client_server_protocol::DeleteServerCrashReportsRequest &request, qint64 userId, TolvarServer *server);
};

struct DirectoryServerOptionsRequestHandler {
    static client_server_protocol::DirectoryServerOptionsResponse
    handle(const client_server_protocol::DirectoryServerOptionsRequest &request, qint64 userId, TolvarServer *server);
};

struct SetDirectoryServerOptionsRequestHandler {
    // The stored administrator password stays unless the request changes it.
    static client_server_protocol::SetDirectoryServerOptionsResponse
    handle(const client_server_protocol::SetDirectoryServerOptionsRequest &request, qint64 userId,
           TolvarServer *server);
};

struct ServerSslOptionsRequestHandler {
    static client_server_protocol::ServerSslOptionsResponse
    handle(const client_server_protocol::ServerSslOptionsRequest &request, qint64 userId, TolvarServer *server);
};

struct SetServerSslOptionsRequestHandler {
    // Refused in cloud mode; with the CA certificate switched on, the
    // certificate and the key must load with the password.
    static client_server_protocol::SetServerSslOptionsResponse
    handle(const client_server_protocol::SetServerSslOptionsRequest &request, qint64 userId, TolvarServer *server);
};

struct SmtpServerOptionsRequestHandler {
    static client_server_protocol::SmtpServerOptionsResponse
    handle(const client_server_protocol::SmtpServerOptionsRequest &request, qint64 userId, TolvarServer *server);
};

struct SetSmtpServerOptionsRequestHandler {
    static client_server_protocol::SetSmtpServerOptionsResponse
    handle(const client_server_protocol::SetSmtpServerOptionsRequest &request, qint64 userId, TolvarServer *server);
};

struct UserSelfRegistrationOptionsRequestHandler {
    static client_server_protocol::UserSelfRegistrationOptionsResponse
    handle(const client_server_protocol::UserSelfRegistrationOptionsRequest &request, qint64 userId,
           TolvarServer *server);
};

struct SetUserSelfRegistrationOptionsRequestHandler {
    static client_server_protocol::SetUserSelfRegistrationOptionsResponse
    handle(const client_server_protocol::SetUserSelfRegistrationOptionsRequest &request, qint64 userId,
           TolvarServer *server);
};

struct SendTestEmailRequestHandler {
    // Starts a SendTestEmailRoutine and returns at once.
    static void handle(const client_server_protocol::SendTestEmailRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

// Sends the test mail with the stored SMTP options and answers exactly once:
// an empty text when the mail went out, else why not. The answer goes only
// to a connection that still exists; then the routine deletes itself, and
// its SMTP client with it.
class SendTestEmailRoutine : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 15000;

    SendTestEmailRoutine(const client_server_protocol::SendTestEmailRequest &request, TolvarServer *server,
                         Connection *connection, int timeoutMs = DefaultTimeoutMs);
    void start();

private slots:
    void onMailMessageSendingFinished(const QString &mailTag, const SmtpClientError &error);
    void onTimeout();

private:
    void answer(const QString &errorText);

    client_server_protocol::SendTestEmailRequest m_request;
    TolvarServer *m_server;
    QPointer<Connection> m_connection;
    int m_timeoutMs;
    bool m_answered = false;
};

} // namespace network_message_processor_impl
