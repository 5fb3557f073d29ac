#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response_status.h"
#include "persistent_data_entities/user.h"

class Connection;
class DirectoryServerSession;
class LdapSearchResults;
class QTimer;
class ServerPropertyWatcher;
class TolvarServer;

// The login: against the local user table, or against the configured
// directory server, which then hands over to the local login. Every object
// here is a child of the connection: a connection that goes first takes the
// pending login with it, and nobody is answered.
namespace network_message_processor_impl {

// The directory's limit on one user search.
constexpr int DirectoryUserSearchTimeLimitSeconds = 8;

struct LoginRequestHandler {
    // Parks the request; the answer comes in a later event-loop turn. A
    // connection's logins run one at a time, answered in the order sent
    // (LoginQueue); one more than its waiting limit closes the connection.
    static void handle(const client_server_protocol::LoginRequest &request, TolvarServer *server,
                       Connection *connection);
};

// Chooses between the two routines once the handler's turn is over.
class LoginRoutineGuard : public QObject {
    Q_OBJECT

public:
    LoginRoutineGuard(const client_server_protocol::LoginRequest &request, TolvarServer *server,
                      Connection *connection);

public slots:
    void start();

private:
    client_server_protocol::LoginRequest m_request;
    TolvarServer *m_server;
    Connection *m_connection;
};

// The login against the local user table. The password check derives a key
// (tens of milliseconds), so it runs on the password-check pool while the
// main thread goes on; the routine waits for it as an object and deletes
// itself once it has answered. Refusals are logged (LoginQueue::logFailure).
class LoginViaLocalDatabaseRoutine : public QObject {
    Q_OBJECT

public:
    // Starts the login; the routine answers on the connection unless the
    // connection is gone by then.
    static void handle(const client_server_protocol::LoginRequest &request, TolvarServer *server,
                       Connection *connection);

private:
    // What the pool task found, on copies of the candidate and stored value.
    struct PasswordCheck {
        QString checkedValue;
        bool isMatch = false;
        // The current form of a legacy value that matched; empty otherwise.
        QString upgradedValue;
    };

    LoginViaLocalDatabaseRoutine(const client_server_protocol::LoginRequest &request, TolvarServer *server,
                                 Connection *connection);

    void start();
    // Refuses a user who is gone or not active.
    bool isRefused(const User &user);
    void checkPassword(const QString &storedValue);
    void onPasswordChecked(const PasswordCheck &check);
    // Rewrites a legacy value in the current form, keeping every other field.
    void upgradeStoredValue(const User &user, const QString &upgradedValue);
    void logIn(const User &user);
    void refuse(LoginResponseStatus status);

    client_server_protocol::LoginRequest m_request;
    TolvarServer *m_server;
    Connection *m_connection;
    qint64 m_userId = -1;
};

// The login against the directory: an administrative bind, a search for the
// user's entry, a bind as that entry with the given password; then the entry
// updates the local user and the local login answers.
class LoginViaDirectoryServerRoutine : public QObject {
    Q_OBJECT

public:
    // How long the directory may take from the routine's start to the
    // user's bind; a directory that accepts and never answers ends the login
    // with DirectoryServerUnavailableError then.
    static constexpr int DefaultTimeoutMs = 30000;

    LoginViaDirectoryServerRoutine(const client_server_protocol::LoginRequest &request, TolvarServer *server,
                                   Connection *connection, int timeoutMs = DefaultTimeoutMs);

    // Answers a failed login and ends the routine.
    void finish(LoginResponseStatus status);

private slots:
    void onDirectoryServerOptionsChanged();
    void onAdminClientStateChanged();
    void onDirectoryServerUserSearchResultsStateChanged();
    void onUserClientStateChanged();

private:
    // False, after ending the login or while the bind is under way, unless
    // the session's client is bound.
    bool isBound(DirectoryServerSession *session, LoginResponseStatus bindFailedStatus);
    void searchUser();
    // The value the local user stores: the one it has when the password
    // verifies against it (nothing is rewritten), else a new one.
    void syncUserAndLogIn();
    // The routine answers once: nothing that arrives after its end reaches it.
    void end();

    client_server_protocol::LoginRequest m_request;
    TolvarServer *m_server;
    Connection *m_connection;
    ServerPropertyWatcher *m_optionsWatcher;
    DirectoryServerSession *m_adminDirectoryServerSession;
    DirectoryServerSession *m_userDirectoryServerSession = nullptr;
    LdapSearchResults *m_searchResults = nullptr;
    QTimer *m_timeoutTimer;
    bool m_isEnded = false;
};

} // namespace network_message_processor_impl
