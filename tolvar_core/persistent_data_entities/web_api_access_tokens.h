#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/web_api_access_token.h"

// Every user's web API token, looked up by user and by digest.
class WebApiAccessTokens {
public:
    WebApiAccessTokens() = default;

    // Replaces the user's earlier token in both lookup directions, so the old
    // digest no longer finds the user. A null token is refused.
    void insert(const WebApiAccessToken &token);
    // Drops the user's token from both lookup directions; false when the
    // user has none.
    bool remove(qint64 userId);
    // The owner of the digest, or -1.
    qint64 userIdByToken(const QByteArray &tokenHash) const;

    const QMap<qint64, WebApiAccessToken> &userIdToTokenMap() const { return m_userIdToTokenMap; }

    // One ByteArray element per user, ascending by id; the digest index is
    // rebuilt when reading.
    QByteArray toByteArray() const;
    // False, *out untouched, when the bytes are no list of ByteArrays; single
    // unreadable entries are dropped.
    static bool fromByteArray(const QByteArray &bytes, WebApiAccessTokens *out);
    // An empty collection when the bytes cannot be read.
    static WebApiAccessTokens fromByteArray(const QByteArray &bytes);

    // The number of users only: no token or digest.
    QString toString() const;

private:
    QMap<qint64, WebApiAccessToken> m_userIdToTokenMap;
    QHash<QByteArray, qint64> m_tokenToUserIdHash;
};
