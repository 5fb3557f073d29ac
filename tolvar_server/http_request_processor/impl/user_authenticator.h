#pragma once

#include "persistent_data_entities/user.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <functional>

class Engine;
class EngineEvent;
class HttpRequestContext;

namespace http_request_processor_impl {

// Names the user of a web API request from its "Authorization" header:
// "Basic" with user name and password, or "Bearer" with the hex text of a
// web API access token. A failure is answered here with its JSON reply.
// Main thread only; a connection's logins queue in the LoginQueue of its
// socket.
//
// A successful Basic check is remembered for a short while, so that a client
// sending its password with every request pays one derivation, not one per
// request: per user, a digest of the password under a random key of this
// object (never the password itself), with the stored form it matched. The
// user's password change, rename, suspension or deletion forgets it at once.
// A failed check is never remembered.
class UserAuthenticator : public QObject {
public:
    // How long a successful Basic check answers for the same password.
    static constexpr int DefaultRememberedCheckMs = 60000;

    // Called with the authenticated user only, never after a failure.
    using Then = std::function<void(const User &user)>;

    UserAuthenticator(Engine *engine, QObject *parent, int rememberedCheckMs = DefaultRememberedCheckMs);

    // Bearer answers at once; Basic derives the password off the main thread
    // and calls `then` later, and not at all when the context went meanwhile.
    void authenticate(HttpRequestContext *context, const Then &then);
    void authenticateBasic(HttpRequestContext *context, const QString &parameter, const Then &then);
    // The user, or the null user after the failure was answered.
    User authenticateBearer(HttpRequestContext *context, const QString &parameter);

    // Derivations at once: those of the password-check pool, one CPU fewer
    // than the process may run on.
    static int maxConcurrentChecks();

    // For the checks from now on.
    void setRememberedCheckMs(int rememberedCheckMs) { m_rememberedCheckMs = rememberedCheckMs; }
    // Password derivations started so far.
    int derivationCount() const { return m_derivationCount; }
    // Users whose successful check is remembered now (expired ones may count
    // until the next sweep).
    int rememberedCheckCount() const { return m_rememberedChecks.size(); }

private:
    struct RememberedCheck {
        QString userName;
        QString passwordHash;
        QByteArray passwordDigest;
        QDeadlineTimer deadline;
    };

    void onEngineEvent(const EngineEvent &event);
    QByteArray passwordDigest(const QString &password) const;
    bool isRemembered(const User &user, const QByteArray &digest);
    void remember(const User &user, const QByteArray &digest);

    QRegularExpression m_headerPattern;
    Engine *m_engine;
    int m_rememberedCheckMs;
    int m_derivationCount = 0;
    // Never leaves this object.
    QByteArray m_digestKey;
    QHash<qint64, RememberedCheck> m_rememberedChecks;
    QDeadlineTimer m_nextSweep;
};

} // namespace http_request_processor_impl
