/*
 * Turns one token record into an ArgList blob and back. The expiry is carried as a bare number and
 * is not compared with the clock here.
 */
#include "persistent_data_entities/web_api_access_token.h"

#include <QDebug>

#include "vudov_core/arg_list.h"

WebApiAccessToken::WebApiAccessToken(qint64 userId, qint64 expireUtcInMillis, const QByteArray &tokenHash)
    : m_isNull(false)
    , m_userId(userId)
    , m_expireUtcInMillis(expireUtcInMillis)
    , m_tokenHash(tokenHash)
{
}

QByteArray WebApiAccessToken::toByteArray() const
{
    // A null token must not be written as a list, since user id 0 with an empty digest would read
    // back as a real token.
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendInt64(m_userId);
    args.appendInt64(m_expireUtcInMillis);
    args.appendByteArray(m_tokenHash);
    return args.toByteArray();
}

WebApiAccessToken WebApiAccessToken::fromByteArray(const QByteArray &bytes)
{
    ArgList args;
    qint64 userId = 0;
    qint64 expireUtcInMillis = 0;
    QByteArray tokenHash;
    // The values go into locals first, so a failure at any element yields a null token and not a
    // half-filled one.
    if (!ArgList::fromByteArray(bytes, &args) || !args.getInt64(0, &userId) || !args.getInt64(1, &expireUtcInMillis)
        || !args.getByteArray(2, &tokenHash)) {
        qCritical() << "Wrong args";
        return WebApiAccessToken();
    }
    return WebApiAccessToken(userId, expireUtcInMillis, tokenHash);
}
