#pragma once

#include <QByteArray>
#include <QtGlobal>

// One user's web API token, kept as the SHA-1 digest of what the client holds.
class WebApiAccessToken {
public:
    static constexpr qint64 NeverExpires = -1;

    WebApiAccessToken() = default;
    WebApiAccessToken(qint64 userId, qint64 expireUtcInMillis, const QByteArray &tokenHash);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    qint64 expireUtcInMillis() const { return m_expireUtcInMillis; }
    const QByteArray &tokenHash() const { return m_tokenHash; }

    // An ArgList of Int64 user id, Int64 expiry, ByteArray digest; the null
    // token writes zero bytes.
    QByteArray toByteArray() const;
    // Unreadable bytes give the null token after one critical line.
    static WebApiAccessToken fromByteArray(const QByteArray &bytes);

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    qint64 m_expireUtcInMillis = 0;
    QByteArray m_tokenHash;
};
