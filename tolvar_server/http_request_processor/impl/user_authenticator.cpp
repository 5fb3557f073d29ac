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
#include "vudov_core/byte_array_util.h"
#include "vudov_core/pool_task.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QPointer>
#include <QThread>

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
    const User user = m_engine->userEngine()->findUserByUserName(userName);
    if (user.isNull()) {
        reply(context, 401, QStringLiteral("No such user '") + userName + QLatin1Char('\''));
        return;
    }
    // The derivation takes tens of milliseconds: off the main thread, and
    // continued only while the client is still there.
    const QString stored = user.passwordHash();
    const QPointer<HttpRequestContext> guard(context);
    m_waitingChecks.enqueue([this, guard, password, stored, user, then] {
        if (guard.isNull()) {
            --m_runningChecks;
            startWaitingChecks();
            return;
        }
        PoolTask::run(
            this, [password, stored] { return PasswordHash::verify(password, stored); },
            [this, guard, user, then](bool matches) {
                --m_runningChecks;
                startWaitingChecks();
                if (guard.isNull())
                    return;
                if (!matches) {
                    reply(guard, 401, QStringLiteral("Invalid password"));
                    return;
                }
                if (isActive(guard, user))
                    then(user);
            });
    });
    startWaitingChecks();
}

int UserAuthenticator::maxConcurrentChecks()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}

void UserAuthenticator::startWaitingChecks()
{
    while (m_runningChecks < maxConcurrentChecks() && !m_waitingChecks.isEmpty()) {
        ++m_runningChecks;
        m_waitingChecks.dequeue()();
    }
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
