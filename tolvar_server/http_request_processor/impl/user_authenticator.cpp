/*
 * Turns the Authorization header of a request into a User and hands that user to the caller's
 * continuation, or answers the request with a JSON error. A Bearer token is looked up by its
 * digest and settled within the call. A Basic login waits for its turn in the LoginQueue of its
 * socket, tries the remembered checks, and on a miss has the password derived in
 * PasswordCheckPool. Its result comes back to fill the remembered checks, which the engine's user
 * events empty again. Each path of an admitted login must call finish() on the queue, or the
 * connection's next login would be held up.
 */
#include "http_request_processor/impl/user_authenticator.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "http_request_processor/impl/json_reply.h"
#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/web_api_access_tokens.h"
#include "tolvar_server_core/login_queue.h"
#include "tolvar_server_core/password_check_pool.h"
#include "vudov_core/byte_array_util.h"
#include "vudov_core/random_util.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QTcpSocket>

namespace http_request_processor_impl {

namespace {

void reply(HttpRequestContext *context, int statusCode, const QString &errorText)
{
    JsonReply(statusCode, errorText).writeTo(context->response());
}

// False, and the 401 sent, for a user who may not sign in now.
bool isActive(HttpRequestContext *context, const User &user)
{
    // The Basic path asks this only after the password matched, so a suspended user with a wrong
    // password reads "Invalid password" and not his status.
    if (user.status() == UserStatus::Active)
        return true;
    reply(context, 401, QStringLiteral("User status must be active for user ") + user.userName());
    return false;
}

// In bytes: as long as the 32-byte SHA-256 result that passwordDigest() makes with it.
constexpr int DigestKeySize = 32;

// Digests of equal length; the time taken says nothing of where they differ.
bool digestsEqual(const QByteArray &a, const QByteArray &b)
{
    // Both digests come from passwordDigest() and have 32 bytes, so this exit tells nothing about
    // a password.
    if (a.size() != b.size())
        return false;
    // Differing bits pile up and are not cleared by later equal bytes: 0x41 against 0x43 leaves
    // 0x02, and the result stays nonzero to the end of the loop.
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

// The pattern splits "  basic abc" into the scheme "basic" and the parameter "abc"; "Basic" alone,
// or with a single blank after it, does not match. The digest key is drawn anew for each object,
// so digests made by one authenticator match nothing in another.
UserAuthenticator::UserAuthenticator(Engine *engine, QObject *parent, int rememberedCheckMs)
    : QObject(parent)
    , m_headerPattern(QStringLiteral("^\\s*(\\w+)\\s+([^\\r\\n]+)$"))
    , m_engine(engine)
    , m_rememberedCheckMs(rememberedCheckMs)
    , m_digestKey(RandomUtil::randomBytes(DigestKeySize))
    , m_nextSweep(rememberedCheckMs)
{
    connect(engine, &Engine::engineEvent, this, &UserAuthenticator::onEngineEvent);
}

void UserAuthenticator::onEngineEvent(const EngineEvent &event)
{
    // The changes that end the user's sessions end his remembered check.
    if (event.type().value() == EngineEventType::UserUpdatedEngineEvent) {
        // The cast rests on the type value tested just before.
        const auto &updated = static_cast<const UserUpdatedEngineEvent &>(event);
        const User &user = updated.user();
        const User &oldUser = updated.oldUser();
        // A change of the admin role alone passes this test and keeps the check. The new status
        // counts by itself, so a suspended user who becomes active again with the same stored form
        // still has to be derived once more.
        if (user.userName() != oldUser.userName() || user.passwordHash() != oldUser.passwordHash()
            || user.status() != UserStatus::Active)
            m_rememberedChecks.remove(user.userId());
    } else if (event.type().value() == EngineEventType::UserDeletedEngineEvent) {
        m_rememberedChecks.remove(static_cast<const UserDeletedEngineEvent &>(event).userId());
    }
}

// One keyed hash, cheap beside the derivation, so it can run on the main thread for each Basic
// login of a known user.
QByteArray UserAuthenticator::passwordDigest(const QString &password) const
{
    return QMessageAuthenticationCode::hash(password.toUtf8(), m_digestKey, QCryptographicHash::Sha256);
}

bool UserAuthenticator::isRemembered(const User &user, const QByteArray &digest)
{
    const auto found = m_rememberedChecks.constFind(user.userId());
    if (found == m_rememberedChecks.constEnd())
        return false;
    // An expired entry goes at the lookup, without waiting for the sweep in remember(). A hit
    // leaves the deadline where it was, so a client that keeps asking is derived again once the
    // time is over.
    if (found->deadline.hasExpired()) {
        m_rememberedChecks.erase(found);
        return false;
    }
    // The stored form and the name it was checked with are still the user's.
    return found->userName == user.userName() && found->passwordHash == user.passwordHash()
           && digestsEqual(found->passwordDigest, digest);
}

void UserAuthenticator::remember(const User &user, const QByteArray &digest)
{
    // Expired checks hold digests no longer of use: dropped now and then.
    if (m_nextSweep.hasExpired()) {
        // erase() returns the following entry, so the iterator advances by hand only when the
        // entry stays.
        for (auto it = m_rememberedChecks.begin(); it != m_rememberedChecks.end();) {
            if (it->deadline.hasExpired())
                it = m_rememberedChecks.erase(it);
            else
                ++it;
        }
        m_nextSweep.setRemainingTime(m_rememberedCheckMs);
    }
    // Only when the user stored now is still the one the derivation checked:
    // a change meanwhile was announced before the check ended.
    const User current = m_engine->userEngine()->findUserByUserId(user.userId());
    if (current.userName() != user.userName() || current.passwordHash() != user.passwordHash()
        || current.status() != UserStatus::Active)
        return;
    // There is one entry per user id: a new check replaces the older one and starts its own
    // deadline, 60000 ms ahead by default.
    m_rememberedChecks.insert(user.userId(), RememberedCheck {user.userName(), user.passwordHash(), digest,
                                                              QDeadlineTimer(m_rememberedCheckMs)});
}

void UserAuthenticator::authenticate(HttpRequestContext *context, const Then &then)
{
    // Never logged: it carries a password or a token.
    const QString value = context->request()->headers().value(QStringLiteral("Authorization"));
    // A missing header and an empty one end here alike.
    if (value.isEmpty()) {
        reply(context, 400, QStringLiteral("The Authorization HTTP-header not found"));
        return;
    }
    const QRegularExpressionMatch match = m_headerPattern.match(value);
    if (!match.hasMatch()) {
        reply(context, 400, QStringLiteral("Wrong the Authorization HTTP-header value"));
        return;
    }
    const QString scheme = match.captured(1);
    const QString parameter = match.captured(2);
    if (scheme.compare(QLatin1String("Bearer"), Qt::CaseInsensitive) == 0) {
        // The null user means that the error reply is already written, so nothing more may be
        // sent.
        const User user = authenticateBearer(context, parameter);
        if (!user.isNull())
            then(user);
        return;
    }
    if (scheme.compare(QLatin1String("Basic"), Qt::CaseInsensitive) == 0) {
        authenticateBasic(context, parameter, then);
        return;
    }
    reply(context, 400, QStringLiteral("Unsupported Authorization scheme"));
}

void UserAuthenticator::authenticateBasic(HttpRequestContext *context, const QString &parameter, const Then &then)
{
    // Exactly two fields are taken: "u1:" gives a name and an empty password and goes on to the
    // check, while "u1" gives one field and "u1:a:b" three.
    const QList<QByteArray> fields = QByteArray::fromBase64(parameter.toUtf8()).split(':');
    if (fields.size() != 2) {
        reply(context, 400, QStringLiteral("Invalid authentication parameters"));
        return;
    }
    const QString userName = QString::fromUtf8(fields.at(0));
    const QString password = QString::fromUtf8(fields.at(1));
    // One check at a time per connection, as on the binary port; the kit
    // answers a connection's requests one after another, so none waits today.
    QTcpSocket *socket = context->request()->socket();
    const QPointer<LoginQueue> queue(LoginQueue::of(socket));
    // Read now, while the connection stands; the failure log may need it after the client has
    // gone.
    const QHostAddress peerAddress = socket->peerAddress();
    const QPointer<HttpRequestContext> guard(context);
    const LoginQueue::Admission admission = queue->enqueue([this, queue, guard, peerAddress, userName, password, then] {
        if (guard.isNull()) {
            queue->finish();
            return;
        }
        // Looked up when the login's turn comes, so a change made while it waited is seen.
        const User user = m_engine->userEngine()->findUserByUserName(userName);
        if (user.isNull()) {
            queue->logFailure(userName, peerAddress, QStringLiteral("no such user"));
            reply(guard, 401, QStringLiteral("No such user '") + userName + QLatin1Char('\''));
            queue->finish();
            return;
        }
        // Shared by the remembered and the derived result. The context is tested again because it
        // may have gone during the derivation.
        const auto answer = [queue, guard, peerAddress, userName, user, then](bool matches) {
            if (guard.isNull())
                return;
            if (!matches) {
                queue->logFailure(userName, peerAddress, QStringLiteral("invalid password"));
                reply(guard, 401, QStringLiteral("Invalid password"));
                return;
            }
            if (user.status() != UserStatus::Active)
                queue->logFailure(userName, peerAddress, QStringLiteral("user not active"));
            if (isActive(guard, user))
                then(user);
        };
        const QByteArray digest = passwordDigest(password);
        if (isRemembered(user, digest)) {
            queue->finish();
            answer(true);
            return;
        }
        // The derivation takes milliseconds: off the main thread, in the
        // turn of the peer's group, and continued only while the connection
        // is still there.
        const bool isTaken = PasswordCheckPool::run(
            peerAddress, queue,
            [password, stored = user.passwordHash()] { return PasswordHash::verify(password, stored); },
            [this, queue, user, digest, answer](bool matches) {
                queue->finish();
                // Stored before the answer goes out, so that the client's next request can already
                // find the check.
                if (matches && user.status() == UserStatus::Active)
                    remember(user, digest);
                answer(matches);
            });
        // A check not taken brings no result later, so the turn is ended and the request answered
        // here.
        if (!isTaken) {
            queue->finish();
            reply(guard, 503, QStringLiteral("Too many password checks waiting"));
            return;
        }
        ++m_derivationCount;
    });
    // A login that was not admitted does not run, so its answer has to come from here.
    if (admission != LoginQueue::Admitted)
        reply(context, 503, QStringLiteral("Too many logins waiting on this connection"));
}

int UserAuthenticator::maxConcurrentChecks()
{
    return PasswordCheckPool::maxThreadCount();
}

User UserAuthenticator::authenticateBearer(HttpRequestContext *context, const QString &parameter)
{
    QByteArray token;
    if (!ByteArrayUtil::fromHex(parameter.toUtf8(), &token)) {
        reply(context, 400, QStringLiteral("The Bearer must be in hex format"));
        return User();
    }
    // The lookup goes by the SHA-1 of the decoded bytes, so upper-case and lower-case hex name the
    // same token.
    const QByteArray digest = QCryptographicHash::hash(token, QCryptographicHash::Sha1);
    const qint64 userId = m_engine->serverPropertyEngine()->webApiAccessTokens().userIdByToken(digest);
    if (userId == -1) {
        reply(context, 400, QStringLiteral("Wrong Bearer, renew Web API Access Token in client application"));
        return User();
    }
    const User user = m_engine->userEngine()->findUserByUserId(userId);
    // The token table can still name a user the engine no longer has; that is answered with 500,
    // not as a wrong token.
    if (user.isNull()) {
        reply(context, 500, userNotFoundText(userId));
        return User();
    }
    return isActive(context, user) ? user : User();
}

} // namespace http_request_processor_impl
