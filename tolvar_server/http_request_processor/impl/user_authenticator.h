#pragma once

#include "persistent_data_entities/user.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <functional>

class Engine;
class HttpRequestContext;

namespace http_request_processor_impl {

// Names the user of a web API request from its "Authorization" header:
// "Basic" with user name and password, or "Bearer" with the hex text of a
// web API access token. A failure is answered here with its JSON reply.
// Main thread only; keeps nothing per request (a connection's logins queue
// in the LoginQueue of its socket).
class UserAuthenticator : public QObject {
public:
    // Called with the authenticated user only, never after a failure.
    using Then = std::function<void(const User &user)>;

    UserAuthenticator(Engine *engine, QObject *parent);

    // Bearer answers at once; Basic derives the password off the main thread
    // and calls `then` later, and not at all when the context went meanwhile.
    void authenticate(HttpRequestContext *context, const Then &then);
    void authenticateBasic(HttpRequestContext *context, const QString &parameter, const Then &then);
    // The user, or the null user after the failure was answered.
    User authenticateBearer(HttpRequestContext *context, const QString &parameter);

    // Derivations at once: those of the password-check pool, one core fewer
    // than the machine has, so that the main thread never waits behind them
    // for a time slice.
    static int maxConcurrentChecks();

private:
    QRegularExpression m_headerPattern;
    Engine *m_engine;
};

} // namespace http_request_processor_impl
