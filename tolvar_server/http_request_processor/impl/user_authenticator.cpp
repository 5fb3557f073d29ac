#include "http_request_processor/impl/user_authenticator.h"

#include "engine/engine.h"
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
#include "vudov_core/pool_task.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QHostAddress>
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
    if (user.status() == UserStatus::Active)
        return true;
    reply(context, 401, QStringLiteral("User status must be active for user ") + user.userName());
    return false;
}

} // namespace

UserAuthenticator::UserAuthenticator(Engine *engine, QObject *parent)
    : QObject(parent)
    , m_headerPattern(QStringLiteral("^\\s*(\\w+)\\s+([^\\r\\n]+)$"))
    , m_engine(engine)
{
}

void UserAuthenticator::authenticate(HttpRequestContext *context, const Then &then)
{
    // Never logged: it carries a password or a token.
    const QString value = context->request()->headers().value(QStringLiteral("Authorization"));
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
    const QHostAddress peerAddress = socket->peerAddress();
    const QPointer<HttpRequestContext> guard(context);
    const LoginQueue::Admission admission = queue->enqueue([this, queue, guard, peerAddress, userName, password, then] {
        if (guard.isNull()) {
            queue->finish();
            return;
        }
        const User user = m_engine->userEngine()->findUserByUserName(userName);
        if (user.isNull()) {
            queue->logFailure(userName, peerAddress, QStringLiteral("no such user"));
            reply(guard, 401, QStringLiteral("No such user '") + userName + QLatin1Char('\''));
            queue->finish();
            return;
        }
        // The derivation takes tens of milliseconds: off the main thread, and
        // continued only while the connection is still there.
        PoolTask::runOn(
            PasswordCheckPool::instance(), queue,
            [password, stored = user.passwordHash()] { return PasswordHash::verify(password, stored); },
            [queue, guard, peerAddress, userName, user, then](bool matches) {
                queue->finish();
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
            });
    });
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
    const QByteArray digest = QCryptographicHash::hash(token, QCryptographicHash::Sha1);
    const qint64 userId = m_engine->serverPropertyEngine()->webApiAccessTokens().userIdByToken(digest);
    if (userId == -1) {
        reply(context, 400, QStringLiteral("Wrong Bearer, renew Web API Access Token in client application"));
        return User();
    }
    const User user = m_engine->userEngine()->findUserByUserId(userId);
    if (user.isNull()) {
        reply(context, 500, userNotFoundText(userId));
        return User();
    }
    return isActive(context, user) ? user : User();
}

} // namespace http_request_processor_impl
