/*
 * Answers login requests, one at a time for a connection. A request waits in the connection's
 * LoginQueue until a guard picks the directory route or the local one. The directory route proves
 * the password by binding as the user's entry, updates the local user from that entry and hands
 * the same request to the local route, so a success is answered in one place. The routines are
 * children of the connection and schedule their own deletion. An answered login must release the
 * queue with finish(), or the connection's next login does not start; the paths that close the
 * connection leave it unreleased.
 */
#include "network_message_processor/impl/login_handlers.h"

#include <QDebug>
#include <QTimer>

#include "client_server_protocol/login_response.h"
#include "client_server_protocol/udp_crypt_key_changed_event.h"
#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/server_property_watcher.h"
#include "engine/user_engine.h"
#include "ldap/ldap_client.h"
#include "ldap/ldap_search_request.h"
#include "persistent_data_entities/directory_server_options.h"
#include "persistent_data_entities/password_hash.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/directory_server_session.h"
#include "tolvar_server_core/directory_server_user_synchronizer_util.h"
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/peer_log_bounds.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/peer_text.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Every refusal: no session, no user. The connection's next login starts;
// with none, a login deadline that passed meanwhile closes it.
void sendRefusal(const LoginRequest &request, LoginResponseStatus status, TolvarServer *server, Connection *connection)
{
    // The answer goes out before finish() releases the queue, so nothing the next login sends can
    // overtake it.
    LoginQueue *queue = LoginQueue::of(connection);
    queue->logFailure(request.userName(), connection->peerAddress(), status.name());
    // The refusal carries the request's own id, with an empty session id and user id -1 in the
    // places a success fills.
    connection->sendToClient(
        LoginResponse(request.requestId(), status, QByteArray(), -1, server->isCloudModeEnabled()));
    queue->finish();
    // Comes after finish(), because a passed deadline may close the connection only when no other
    // login has taken the turn.
    connection->onLoginAttemptAnswered();
}

// A mobile client gets back its device's session; any other a new one.
UserSession *sessionFor(const LoginRequest &request, qint64 userId, UserSessionPool *pool)
{
    // Both the OS type and the device token have to match. A user with two phones of the same OS
    // but different tokens gets two sessions, while the same phone logging in twice gets one. A
    // mobile client without a match falls through to a new session.
    if (request.clientOsType().isMobile()) {
        for (UserSession *session : pool->userSessionsByUserId(userId)) {
            if (session->clientOsType() == request.clientOsType()
                && session->clientDeviceToken() == request.clientDeviceToken()) {
                qDebug().noquote() << "UserSession found for" << request.clientOsType().name() << "mobile device";
                return session;
            }
        }
    }
    return pool->createUserSession(userId, request.clientOsType(), request.clientDeviceToken(),
                                   request.isClientSignedByProductionCertificate());
}

// Past the bound of waiting password checks the login goes unanswered and its
// connection closes, as when too many of its own logins wait.
void closeForWaitingChecks(Connection *connection)
{
    qInfo().noquote() << "Connection from" << connection->peerAddress().toString() << "closed: more than"
                      << PasswordCheckPool::maxWaitingCount() << "password checks waiting";
    // The queue is not released here, so no further login of this connection starts while it
    // closes.
    connection->closeAfterSending();
}

} // namespace

void LoginRequestHandler::handle(const LoginRequest &request, TolvarServer *server, Connection *connection)
{
    // The request is captured by value, because the queue may run this long after handle() has
    // returned and the caller's message is gone.
    const LoginQueue::Admission admission = LoginQueue::of(connection)->enqueue([request, server, connection] {
        auto *guard = new LoginRoutineGuard(request, server, connection);
        // The zero timer moves start() to a later event-loop turn. With the guard as its context,
        // the call is dropped if the connection, the guard's parent, is destroyed first.
        QTimer::singleShot(0, guard, &LoginRoutineGuard::start);
    });
    if (admission == LoginQueue::Overflowed) {
        // Once per connection, and a peer may reconnect in a loop.
        if (server->peerLogBounds()->admit(connection->peerAddress(), PeerLogBounds::LoginOverflow))
            qInfo().noquote() << "Connection from" << connection->peerAddress().toString() << "closed: more than"
                              << LoginQueue::DefaultMaxWaitingCount << "logins waiting";
        // Stands outside the log check: the connection closes even when the log line is held back.
        connection->closeAfterSending();
    }
}

LoginRoutineGuard::LoginRoutineGuard(const LoginRequest &request, TolvarServer *server, Connection *connection)
    : QObject(connection)
    , m_request(request)
    , m_server(server)
    , m_connection(connection)
{
}

void LoginRoutineGuard::start()
{
    // Only schedules the deletion, so the members stay valid for the rest of this method.
    deleteLater();
    Engine *engine = m_server->engine();
    // User and options are read when the login's turn comes, not when the request arrived, so a
    // change made while it waited counts.
    const User user = engine->userEngine()->findUserByUserName(m_request.userName());
    // With the directory enabled, an unknown name goes there too, since its entry may exist before
    // any local user does. With it disabled, even a user marked as coming from the directory is
    // checked against the local table.
    const DirectoryServerOptions options = engine->serverPropertyEngine()->directoryServerOptions();
    // A local user who does not come from the directory always logs in here.
    if (options.isDirectoryServerEnabled() && (user.isNull() || user.properties().isUserFromDirectoryServer()))
        new LoginViaDirectoryServerRoutine(m_request, m_server, m_connection);
    else
        LoginViaLocalDatabaseRoutine::handle(m_request, m_server, m_connection);
}

// The way in for both the guard and the directory routine. The new object needs no owner here: the
// connection is its parent, and it schedules its own deletion once it is done.
void LoginViaLocalDatabaseRoutine::handle(const LoginRequest &request, TolvarServer *server, Connection *connection)
{
    (new LoginViaLocalDatabaseRoutine(request, server, connection))->start();
}

LoginViaLocalDatabaseRoutine::LoginViaLocalDatabaseRoutine(const LoginRequest &request, TolvarServer *server,
                                                           Connection *connection)
    : QObject(connection)
    , m_request(request)
    , m_server(server)
    , m_connection(connection)
{
}

void LoginViaLocalDatabaseRoutine::start()
{
    const User user = m_server->engine()->userEngine()->findUserByUserName(m_request.userName());
    if (isRefused(user))
        return;
    // The id is remembered, not the name, so the lookup after the check finds the same user even
    // if it was renamed meanwhile.
    m_userId = user.userId();
    checkPassword(user.passwordHash());
}

// True means the request has been answered, the queue released and the deletion scheduled, so the
// caller must return without answering again. It is asked before the password check and once more
// after it.
bool LoginViaLocalDatabaseRoutine::isRefused(const User &user)
{
    if (user.isNull())
        refuse(LoginResponseStatus::NoSuchUserError);
    else if (user.status() != UserStatus::Active)
        refuse(LoginResponseStatus::AccountIsNotActiveError);
    else
        return false;
    return true;
}

void LoginViaLocalDatabaseRoutine::checkPassword(const QString &storedValue)
{
    // The first lambda runs on the pool, so it works on copies and touches no member of the
    // routine. Its result reaches the routine through the second lambda.
    const bool isTaken = PasswordCheckPool::run(
        m_connection->peerAddress(), this,
        [candidate = m_request.password(), storedValue] {
            PasswordCheck check;
            // Sent back with the result so that onPasswordChecked() can tell whether the stored
            // value changed during the check.
            check.checkedValue = storedValue;
            check.isMatch = PasswordHash::verify(candidate, storedValue);
            // A legacy value is the normal form itself.
            if (check.isMatch && PasswordHash::needsUpgrade(storedValue))
                check.upgradedValue = PasswordHash::make(storedValue);
            return check;
        },
        [this](const PasswordCheck &check) { onPasswordChecked(check); });
    // A check that was not taken brings no callback, so the routine has to schedule its own
    // deletion here.
    if (!isTaken) {
        deleteLater();
        closeForWaitingChecks(m_connection);
    }
}

void LoginViaLocalDatabaseRoutine::onPasswordChecked(const PasswordCheck &check)
{
    // The user may have changed while the key was derived.
    const User user = m_server->engine()->userEngine()->findUserByUserId(m_userId);
    // Comes before the result is looked at: a user deactivated during the check is refused even if
    // the password matched.
    if (isRefused(user))
        return;
    // The result counts only for the value it was made from. If A was checked and B is stored by
    // now, neither a match nor a mismatch with A says anything about B, so the check runs again
    // with B. This repeats until the value stays the same through one check.
    if (user.passwordHash() != check.checkedValue) {
        checkPassword(user.passwordHash());
        return;
    }
    if (!check.isMatch) {
        refuse(LoginResponseStatus::InvalidPasswordError);
        return;
    }
    // Reached only when the stored value is still the one that was checked, so the rewrite cannot
    // undo a password change made meanwhile.
    if (!check.upgradedValue.isEmpty())
        upgradeStoredValue(user, check.upgradedValue);
    // This user still holds the value from before the upgrade, which does no harm because logIn()
    // reads only its id.
    logIn(user);
}

void LoginViaLocalDatabaseRoutine::upgradeStoredValue(const User &user, const QString &upgradedValue)
{
    // The unchanged last-modified time tells the rewrite from a password
    // change: sessions and sync checksums stay as they are.
    m_server->engine()->userEngine()->updateUser(User(user.userId(), user.userName(), upgradedValue, user.status(),
                                                      user.isAdmin(), user.properties(), user.createdUtcMillis(),
                                                      user.lastModifiedUtcMillis()));
}

void LoginViaLocalDatabaseRoutine::logIn(const User &user)
{
    deleteLater();
    UserSession *session = sessionFor(m_request, user.userId(), m_server->userSessionPool());
    // A connection bound before moves to the new session; its old one goes
    // as if the connection had closed, unless another carries it. A mobile
    // client may get back the session it is bound to.
    if (m_connection->userSessionId() != session->userSessionId())
        m_connection->setUserSessionId(session->userSessionId());
    // Goes out ahead of the key event, so the client knows its session before it receives a key
    // for it.
    m_connection->sendToClient(LoginResponse(m_request.requestId(), LoginResponseStatus::Success,
                                             session->userSessionId(), user.userId(), m_server->isCloudModeEnabled()));
    // A new session gets its first key later, and the server core sends it then.
    if (!session->udpCryptKey().isEmpty())
        m_connection->sendToClient(UdpCryptKeyChangedEvent(session->udpCryptKey()));
    // Comes last, so both messages are sent before the connection's next login gets its turn.
    LoginQueue::of(m_connection)->finish();
}

void LoginViaLocalDatabaseRoutine::refuse(LoginResponseStatus status)
{
    deleteLater();
    sendRefusal(m_request, status, m_server, m_connection);
}

// Creating the object starts the login: the timer runs and the administrative session is opened
// here, and each later step is set off by a signal. It must be created on the heap, as end() calls
// deleteLater().
LoginViaDirectoryServerRoutine::LoginViaDirectoryServerRoutine(const LoginRequest &request, TolvarServer *server,
                                                               Connection *connection, int timeoutMs)
    : QObject(connection)
    , m_request(request)
    , m_server(server)
    , m_connection(connection)
    , m_optionsWatcher(new ServerPropertyWatcher(ServerPropertyType::DirectoryServerOptions, server->engine(), this))
    , m_timeoutTimer(new QTimer(this))
{
    m_timeoutTimer->setSingleShot(true);
    connect(m_timeoutTimer, &QTimer::timeout, this,
            [this] { finish(LoginResponseStatus::DirectoryServerUnavailableError); });
    // One timer spans the administrative bind, the search and the user's bind. With the default
    // 30000 ms, an administrative bind that takes 20 seconds leaves 10 for the other two.
    m_timeoutTimer->start(timeoutMs);
    connect(m_optionsWatcher, &ServerPropertyWatcher::serverPropertyChanged, this,
            &LoginViaDirectoryServerRoutine::onDirectoryServerOptionsChanged);
    const DirectoryServerOptions options = server->engine()->serverPropertyEngine()->directoryServerOptions();
    m_adminDirectoryServerSession =
        new DirectoryServerSession(server->engine(), options.adminDn(), options.adminPassword(), this);
    connect(m_adminDirectoryServerSession->ldapClient(), &LdapClient::stateChanged, this,
            &LoginViaDirectoryServerRoutine::onAdminClientStateChanged);
}

void LoginViaDirectoryServerRoutine::finish(LoginResponseStatus status)
{
    // Ends the routine before the refusal is sent, so that no signal raised while sending can
    // bring a second answer.
    end();
    sendRefusal(m_request, status, m_server, m_connection);
}

void LoginViaDirectoryServerRoutine::onDirectoryServerOptionsChanged()
{
    // The open session and the search may belong to settings that no longer apply, so the login is
    // ended rather than continued on them.
    finish(LoginResponseStatus::DirectoryServerUnavailableError);
}

// Shared by both state handlers, which differ in what a failed bind means: for the administrative
// account the configuration is at fault, for the user's entry the credentials. A lost connection
// gets the same status in both cases.
bool LoginViaDirectoryServerRoutine::isBound(DirectoryServerSession *session, LoginResponseStatus bindFailedStatus)
{
    switch (session->ldapClient()->state()) {
    case LdapClient::Disconnected:
    case LdapClient::Error:
        finish(LoginResponseStatus::DirectoryServerUnavailableError);
        return false;
    case LdapClient::Connected:
        // The session binds.
        return false;
    case LdapClient::BindFailed:
        finish(bindFailedStatus);
        return false;
    case LdapClient::Bound:
        break;
    }
    return true;
}

void LoginViaDirectoryServerRoutine::onAdminClientStateChanged()
{
    // On false there is nothing to do: either the login has been answered, or the client is still
    // binding and its next state change calls this again.
    if (isBound(m_adminDirectoryServerSession, LoginResponseStatus::DirectoryServerMisconfigurationError))
        searchUser();
}

void LoginViaDirectoryServerRoutine::searchUser()
{
    const DirectoryServerOptions options = m_server->engine()->serverPropertyEngine()->directoryServerOptions();
    // The name is passed as the value of an equality match, in UTF-8 as LDAP strings are, not
    // written into filter text. The 8-second search limit fits within the routine's default 30
    // seconds.
    const LdapSearchRequest request(options.baseDnForUserAuth(), LdapSearchRequest::WholeSubtree,
                                    LdapSearchRequest::DerefAlways, 0, DirectoryUserSearchTimeLimitSeconds, false,
                                    QSharedPointer<LdapSearchFilter>(new LdapSearchEqualityMatchFilter(
                                        options.attrNameForUserAuth(), m_request.userName().toUtf8())),
                                    DirectoryServerUserSynchronizerUtil::ldapAttributeNames(m_server->engine()));
    // The client sends an attribute value, but a bind needs the name of an entry. The search on
    // the administrative session supplies that name.
    m_searchResults = m_adminDirectoryServerSession->ldapClient()->search(request);
    connect(m_searchResults, &LdapSearchResults::stateChanged, this,
            &LoginViaDirectoryServerRoutine::onDirectoryServerUserSearchResultsStateChanged);
}

void LoginViaDirectoryServerRoutine::onDirectoryServerUserSearchResultsStateChanged()
{
    if (m_searchResults->state() == LdapSearchResults::InProgress)
        return;
    // Used for the log lines alone. The name comes from the peer and noquote() prints text as it
    // is, hence the escaping.
    const QString query = m_server->engine()->serverPropertyEngine()->directoryServerOptions().attrNameForUserAuth()
                          + QStringLiteral("=") + PeerText::escapedForLog(m_request.userName());
    if (m_searchResults->state() != LdapSearchResults::Finished) {
        qDebug().noquote() << "Directory Server search failure, search query: " + query;
        finish(LoginResponseStatus::DirectoryServerUserSearchError);
        return;
    }
    const QList<LdapSearchResultEntry> &entries = m_searchResults->entries();
    if (entries.isEmpty()) {
        qDebug().noquote() << "Directory Server search empty, search query: " + query;
        finish(LoginResponseStatus::NoSuchUserError);
        return;
    }
    // Taking the first of several entries would mean guessing whose password to check, so two
    // matches already refuse the login.
    if (entries.size() > 1) {
        qDebug().noquote() << "Directory Server search found duplicates, search query: " + query;
        finish(LoginResponseStatus::DirectoryServerDuplicateUsersError);
        return;
    }
    // This bind is the password check: the directory itself judges the given password against the
    // entry that was found.
    m_userDirectoryServerSession =
        new DirectoryServerSession(m_server->engine(), entries.first().objectName(), m_request.password(), this);
    connect(m_userDirectoryServerSession->ldapClient(), &LdapClient::stateChanged, this,
            &LoginViaDirectoryServerRoutine::onUserClientStateChanged);
    // Kept with the session because the attributes are needed again after the bind, when
    // syncUserAndLogIn() updates the local user.
    m_userDirectoryServerSession->setLdapAttributes(entries.first().attributes());
}

void LoginViaDirectoryServerRoutine::onUserClientStateChanged()
{
    // A refused bind is the directory refusing the password (or an empty one).
    if (isBound(m_userDirectoryServerSession, LoginResponseStatus::DirectoryServerInvalidCredentialsError))
        syncUserAndLogIn();
}

void LoginViaDirectoryServerRoutine::syncUserAndLogIn()
{
    // Nothing more from the directory matters once the password is known good.
    disconnect(m_userDirectoryServerSession->ldapClient(), nullptr, this, nullptr);
    // The limit is meant for the directory. The check that follows may wait for the pool, and that
    // delay must not be reported as an unavailable directory.
    m_timeoutTimer->stop();
    // A name not yet in the local table gives an empty stored value, which skips the comparison
    // and leads straight to a new hash.
    const User stored = m_server->engine()->userEngine()->findUserByUserName(m_request.userName());
    const bool isTaken = PasswordCheckPool::run(
        m_connection->peerAddress(), this,
        [password = m_request.password(), storedValue = stored.isNull() ? QString() : stored.passwordHash()] {
            // An unchanged password keeps its stored value, so nothing is rewritten.
            if (!storedValue.isEmpty() && PasswordHash::verify(password, storedValue))
                return storedValue;
            // make() works on the normal form, so the plain password is converted first. The
            // legacy upgrade in checkPassword() needs no such step.
            return PasswordHash::make(User::passwordHashFromPassword(password));
        },
        [this](const QString &passwordHash) {
            // The options watcher stays connected during the check, so a change of options may
            // already have refused this login. Going on would answer it twice.
            if (m_isEnded)
                return;
            // The local user has to be written before the local login starts, because that login
            // looks the name up and verifies the password against the value stored here.
            if (!DirectoryServerUserSynchronizerUtil(m_server->engine(), m_request.userName(), passwordHash,
                                                     m_userDirectoryServerSession->ldapAttributes())
                     .sync()) {
                finish(LoginResponseStatus::DirectoryServerUnsupportedUserNameError);
                return;
            }
            // Ends this routine without an answer and without finish(): the local routine inherits
            // the request together with its turn in the queue, and does both.
            end();
            // The local login makes its own checks, so a user whom the directory accepts but who
            // is not active here is still refused.
            LoginViaLocalDatabaseRoutine::handle(m_request, m_server, m_connection);
        });
    if (!isTaken) {
        end();
        closeForWaitingChecks(m_connection);
    }
}

void LoginViaDirectoryServerRoutine::end()
{
    // Needed besides the disconnects below: deleteLater() leaves the object alive for a while, and
    // the pool's callback is not one of the signals cut here.
    m_isEnded = true;
    m_timeoutTimer->stop();
    // The sessions' clients and the search keep signalling (a dropped
    // connection fails the search after the client): none of it is answered.
    disconnect(m_optionsWatcher, nullptr, this, nullptr);
    disconnect(m_adminDirectoryServerSession->ldapClient(), nullptr, this, nullptr);
    // The search and the user's session exist only from their own steps on, so a login that ends
    // during the administrative bind finds both null.
    if (m_searchResults != nullptr)
        disconnect(m_searchResults, nullptr, this, nullptr);
    if (m_userDirectoryServerSession != nullptr)
        disconnect(m_userDirectoryServerSession->ldapClient(), nullptr, this, nullptr);
    // The timer, the watcher and the directory sessions are children of the routine and are
    // deleted with it.
    deleteLater();
}

} // namespace network_message_processor_impl
