#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <functional>
#include <memory>

struct ssl_ctx_st;

namespace vudov_network_impl {
class TlsTicketKeys;
}

// When a server context makes a new session-ticket key, and how long the
// keys before it still resume a session.
struct TlsTicketKeySchedule {
    static constexpr qint64 DefaultTicketKeyRotationIntervalMs = 60 * 60 * 1000;
    // OpenSSL's session lifetime for TLS, which each ticket states.
    static constexpr qint64 DefaultTicketLifetimeMs = 7200 * 1000;

    qint64 rotationIntervalMs = DefaultTicketKeyRotationIntervalMs;
    qint64 lifetimeMs = DefaultTicketLifetimeMs;
    // The clock the keys age by; the system's when empty.
    std::function<qint64()> nowUtcMillis;
};

// The server's one OpenSSL context, made from its certificate and key and
// shared by every accepted connection, so that the key is imported once and
// a returning client resumes its session (the ticket keys live here, and
// change as TlsTicketKeySchedule says) without a new signature. It offers
// the listener's suites, over TLS 1.2 or later; it holds no CA store and
// asks no client for a certificate. Connections keep it alive through shared
// ownership; making connections from it on several threads at once is safe.
class TlsServerContext {
public:
    // Null, with the reason in *errorText, when the certificate or the key
    // cannot be used.
    static std::shared_ptr<TlsServerContext> create(const QSslCertificate &certificate, const QSslKey &key,
                                                    QString *errorText = nullptr,
                                                    TlsTicketKeySchedule ticketKeySchedule = TlsTicketKeySchedule());

    ~TlsServerContext();
    TlsServerContext(const TlsServerContext &) = delete;
    TlsServerContext &operator=(const TlsServerContext &) = delete;

    ssl_ctx_st *handle() const { return m_context; }

private:
    explicit TlsServerContext(ssl_ctx_st *context);

    ssl_ctx_st *m_context;
    // Outlives m_context, whose handshakes use it.
    std::unique_ptr<vudov_network_impl::TlsTicketKeys> m_ticketKeys;
};

// The calling thread's OpenSSL errors as one line; reading empties the queue.
QString takeOpenSslErrors();
