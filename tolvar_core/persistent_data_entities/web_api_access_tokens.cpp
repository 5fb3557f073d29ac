/*
 * Keeps two indexes in step: user id to token, and digest to user id. Both insert and remove edit
 * the two together, and reading a blob goes through insert, so the second index need not be
 * stored. Null tokens are kept out, so each written element describes a real token.
 */
#include "persistent_data_entities/web_api_access_tokens.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/to_string_builder.h"

void WebApiAccessTokens::insert(const WebApiAccessToken &token)
{
    if (token.isNull()) {
        qCritical() << "token.isNull()";
        return;
    }
    // A renewed token must revoke the old one: drop the old digest from the index.
    const auto previous = m_userIdToTokenMap.constFind(token.userId());
    // This has to run before the new token is stored, because the old digest is known only from
    // the record about to be replaced.
    if (previous != m_userIdToTokenMap.cend()) {
        const auto indexed = m_tokenToUserIdHash.find(previous->tokenHash());
        // The owner is compared because two users may have had the same digest. If user 1 and then
        // user 2 insert digest D, D belongs to user 2, and renewing user 1's token must leave that
        // entry alone.
        if (indexed != m_tokenToUserIdHash.end() && indexed.value() == token.userId())
            m_tokenToUserIdHash.erase(indexed);
    }
    m_userIdToTokenMap.insert(token.userId(), token);
    m_tokenToUserIdHash.insert(token.tokenHash(), token.userId());
}

bool WebApiAccessTokens::remove(qint64 userId)
{
    const auto found = m_userIdToTokenMap.find(userId);
    if (found == m_userIdToTokenMap.end())
        return false;
    // The digest entry goes first: its key is read from the user's record, which is gone after the
    // erase below. The owner check is the same as in insert.
    const auto indexed = m_tokenToUserIdHash.find(found->tokenHash());
    if (indexed != m_tokenToUserIdHash.end() && indexed.value() == userId)
        m_tokenToUserIdHash.erase(indexed);
    m_userIdToTokenMap.erase(found);
    return true;
}

qint64 WebApiAccessTokens::userIdByToken(const QByteArray &tokenHash) const
{
    // The expiry plays no part in this lookup, so an expired token still finds its user.
    return m_tokenToUserIdHash.value(tokenHash, -1);
}

QByteArray WebApiAccessTokens::toByteArray() const
{
    ArgList args;
    for (const WebApiAccessToken &token : m_userIdToTokenMap)
        args.appendByteArray(token.toByteArray());
    return args.toByteArray();
}

bool WebApiAccessTokens::fromByteArray(const QByteArray &bytes, WebApiAccessTokens *out)
{
    ArgList args;
    if (!ArgList::fromByteArray(bytes, &args)) {
        qCritical() << "Wrong args";
        return false;
    }
    // Filled separately and assigned to the output only at the end, so a bad element halfway
    // leaves the caller's collection as it was.
    WebApiAccessTokens tokens;
    for (int i = 0; i < args.count(); ++i) {
        QByteArray tokenBytes;
        if (!args.getByteArray(i, &tokenBytes)) {
            qCritical() << "Wrong args";
            return false;
        }
        const WebApiAccessToken token = WebApiAccessToken::fromByteArray(tokenBytes);
        // Skipping null tokens here spares a second critical line from insert. If a user id occurs
        // twice, the later element wins.
        if (!token.isNull())
            tokens.insert(token);
    }
    *out = tokens;
    return true;
}

WebApiAccessTokens WebApiAccessTokens::fromByteArray(const QByteArray &bytes)
{
    WebApiAccessTokens tokens;
    // The result can be ignored because a failed read leaves the collection empty.
    fromByteArray(bytes, &tokens);
    return tokens;
}

QString WebApiAccessTokens::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_userIdToTokenMap.size()"), m_userIdToTokenMap.size());
    return builder.toString();
}
