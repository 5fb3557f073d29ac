/*
 * Runs timed passes that bring the local users in line with the directory. A pass goes through
 * signals: synchronize() opens a session and arms the timer for the next pass, the Bound state
 * starts the search, and the end of the search updates, creates and suspends users.
 * m_directoryServerSession marks the running pass; once it is cleared, late signals of that
 * session find nothing to act on. The engine's options are read anew at each of these stages.
 */
#include "tolvar_server_core/directory_server_synchronizer.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "ldap/ldap_client.h"
#include "persistent_data_entities/password_hash.h"
#include "tolvar_server_core/directory_server_session.h"
#include "tolvar_server_core/directory_server_user_synchronizer_util.h"
#include "tolvar_server_core/impl/directory_attribute_names.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QMap>
#include <QTimer>

#include <limits>

namespace {

// How long the directory may take over one user search.
constexpr int SearchTimeLimitSeconds = 30;

} // namespace

DirectoryServerSynchronizer::DirectoryServerSynchronizer(Engine *engine, QObject *parent, int minUserSyncIntervalMs)
    : QObject(parent)
    , m_engine(engine)
    , m_minUserSyncIntervalMs(minUserSyncIntervalMs)
    , m_timer(new QTimer(this))
{
    // Single shot, since synchronize() arms it again on each pass that the options allow.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DirectoryServerSynchronizer::synchronize);
    connect(m_engine, &Engine::engineEvent, this, &DirectoryServerSynchronizer::onEngineEvent);
    QTimer::singleShot(0, this, &DirectoryServerSynchronizer::synchronize);
}

int DirectoryServerSynchronizer::timerIntervalMs() const
{
    return m_timer->interval();
}

bool DirectoryServerSynchronizer::isTimerActive() const
{
    return m_timer->isActive();
}

void DirectoryServerSynchronizer::synchronize()
{
    // A timeout, a change of options and a direct call all start from the same point: no countdown
    // and no session. This keeps it to one pass at a time.
    m_timer->stop();
    abortDirectoryServerSession();
    const DirectoryServerOptions options = m_engine->serverPropertyEngine()->directoryServerOptions();
    // Returns with the timer stopped, so no further pass is timed until synchronize() runs again,
    // as it does when the directory options change.
    if (!options.isDirectoryServerEnabled() || !options.isUserSyncEnabled())
        return;
    m_directoryServerSession = new DirectoryServerSession(m_engine, options.adminDn(), options.adminPassword(), this);
    // The session connected its own slot to this signal first, so on Connected it has asked for
    // the bind before the slot here runs.
    connect(m_directoryServerSession->ldapClient(), &LdapClient::stateChanged, this,
            &DirectoryServerSynchronizer::onDirectoryServerSessionStateChanged);
    // QTimer takes an int: a longer interval would wrap or be refused, and
    // synchronisation would stop for good.
    const qint64 intervalMs = qBound(qint64(m_minUserSyncIntervalMs), options.userSyncIntervalInMillis(),
                                     qint64(std::numeric_limits<int>::max()));
    // With the default minimum, an option of 10000 ms gives 30000, and one of 30 days (2592000000
    // ms) gives 2147483647, nearly 25 days. The interval counts from the start of the pass, and as
    // it is armed before any answer comes, a failed pass is still followed by another.
    m_timer->start(int(intervalMs));
}

void DirectoryServerSynchronizer::onEngineEvent(const EngineEvent &event)
{
    // Events arrive as their base type; the cast gives null for every other kind, which is then
    // ignored.
    const auto *changed = dynamic_cast<const ServerPropertyChangedEngineEvent *>(&event);
    if (changed != nullptr && changed->serverProperty().type() == ServerPropertyType::DirectoryServerOptions)
        synchronize();
}

void DirectoryServerSynchronizer::onDirectoryServerSessionStateChanged()
{
    if (m_directoryServerSession.isNull())
        return;
    LdapClient *client = m_directoryServerSession->ldapClient();
    switch (client->state()) {
    case LdapClient::Disconnected:
    case LdapClient::BindFailed:
    case LdapClient::Error:
        // Nothing is retried here: the timer armed in synchronize() brings the next pass.
        abortDirectoryServerSession();
        break;
    case LdapClient::Connected:
        break;
    case LdapClient::Bound: {
        const DirectoryServerOptions options = m_engine->serverPropertyEngine()->directoryServerOptions();
        // The presence filter matches each entry under the base DN that has the user name
        // attribute at all, and only the attributes the user update reads are asked for.
        const LdapSearchRequest request(
            options.baseDnForUserAuth(), LdapSearchRequest::WholeSubtree, LdapSearchRequest::DerefAlways, 0,
            SearchTimeLimitSeconds, false,
            QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter(options.attrNameForUserAuth())),
            DirectoryServerUserSynchronizerUtil::ldapAttributeNames(m_engine));
        LdapSearchResults *results = client->search(request);
        if (results != nullptr)
            connect(results, &LdapSearchResults::stateChanged, this,
                    &DirectoryServerSynchronizer::onDirectoryServerUsersSearchResultsStateChanged);
        break;
    }
    }
}

void DirectoryServerSynchronizer::onDirectoryServerUsersSearchResultsStateChanged()
{
    auto *results = qobject_cast<LdapSearchResults *>(sender());
    // Results of an aborted pass may still end while their session waits for
    // deletion; they belong to no pass any more.
    if (results == nullptr || m_directoryServerSession.isNull()
        || results->client() != m_directoryServerSession->ldapClient()
        || results->state() == LdapSearchResults::InProgress)
        return;
    // The results stay readable until the event loop deletes the session.
    m_directoryServerSession->deleteLater();
    // From here the pass counts as over, and a further signal of these results is turned away by
    // the check above.
    m_directoryServerSession.clear();
    // Leaves before any user is touched. The suspension below takes the entries as the full list
    // of directory users, so a search that broke off must not reach it.
    if (results->state() != LdapSearchResults::Finished) {
        qDebug() << "Directory Server search failure";
        return;
    }

    const DirectoryServerOptions options = m_engine->serverPropertyEngine()->directoryServerOptions();
    const QString userNameAttribute = options.attrNameForUserAuth();
    // Keyed by user name, so the pass runs in ascending name order.
    QMap<QString, QList<LdapAttribute>> entriesByUserName;
    for (const LdapSearchResultEntry &entry : results->entries()) {
        const QList<LdapAttribute> attributes = entry.attributes();
        const LdapAttributeValues names =
            tolvar_server_core_impl::findAttribute(attributes, userNameAttribute).values();
        if (names.isEmpty())
            continue;
        // The first value names the user. Entries named Anna and ANNA both become anna; the first
        // one met is kept and the second is logged and skipped.
        const QString userName = names.first().toString().toLower();
        if (entriesByUserName.contains(userName)) {
            qWarning().noquote() << "Found duplicate userName records when synchronizing Directory Users, "
                                    " probably you have two or more Directory Users with different letters case, "
                                    " Tolvar lower-cases all User names, duplicate userName : "
                                        + userName;
            continue;
        }
        entriesByUserName.insert(userName, attributes);
    }

    // One read of every user serves both loops: a sync touches only the user
    // of its own name, and the users the second loop suspends have none.
    UserEngine *users = m_engine->userEngine();
    const UserList storedUsers = users->selectAllUsers();
    QHash<QString, User> storedUsersByName;
    for (const User &user : storedUsers)
        storedUsersByName.insert(user.userName(), user);
    for (auto it = entriesByUserName.constBegin(); it != entriesByUserName.constEnd(); ++it) {
        // An unknown name gives a default User, whose isNull() stands for a user still to be
        // created.
        const User stored = storedUsersByName.value(it.key());
        // A new user has no password here: the directory login sets one.
        const QString passwordHash = stored.isNull() ? PasswordHash::makeUnmatchable() : stored.passwordHash();
        // Handing over the stored user and the mapping saves a lookup of each for every entry. A
        // name that sync() refuses stays in entriesByUserName, so a stored user of that name is
        // not suspended below.
        DirectoryServerUserSynchronizerUtil(m_engine, stored, it.key(), passwordHash, it.value(),
                                            options.fieldMapping())
            .sync();
    }

    for (const User &user : storedUsers) {
        // Users without the directory flag are local ones and are left alone, whether or not the
        // directory knows their name.
        if (!user.properties().isUserFromDirectoryServer() || entriesByUserName.contains(user.userName()))
            continue;
        qInfo().noquote() << "Suspending User due to not being in Directory Server, userName: " + user.userName();
        UserProperties properties = user.properties();
        // With the flag cleared, the next pass skips this user instead of suspending and logging
        // it again.
        properties.setIsUserFromDirectoryServer(false);
        users->updateUser(User(user.userId(), user.userName(), user.passwordHash(), UserStatus::Suspended,
                               user.isAdmin(), properties, user.createdUtcMillis(),
                               QDateTime::currentMSecsSinceEpoch()));
    }
}

void DirectoryServerSynchronizer::abortDirectoryServerSession()
{
    if (m_directoryServerSession.isNull())
        return;
    m_directoryServerSession->ldapClient()->disconnect();
    // Deletion waits for the event loop because this can run inside a signal of the session's own
    // client; deleting at once would destroy the client while it is still emitting.
    m_directoryServerSession->deleteLater();
    m_directoryServerSession.clear();
}
