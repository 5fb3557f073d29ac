#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>

struct ssl_ctx_st;

// The server's one OpenSSL context, made from its certificate and key and
// shared by every accepted connection, so that the key is imported once and
// a returning client resumes its session (the ticket keys live here) without
// a new signature. It offers the listener's suites, over TLS 1.2 or later;
// it holds no CA store and asks no client for a certificate. Connections
// keep it alive through shared ownership; making connections from it on
// several threads at once is safe.
class TlsServerContext {
public:
    // Null, with the reason in *errorText, when the certificate or the key
    // cannot be used.
    static std::shared_ptr<TlsServerContext> create(const QSslCertificate &certificate, const QSslKey &key,
                                                    QString *errorText = nullptr);

    ~TlsServerContext();
    TlsServerContext(const TlsServerContext &) = delete;
    TlsServerContext &operator=(const TlsServerContext &) = delete;

    ssl_ctx_st *handle() const { return m_context; }

private:
    explicit TlsServerContext(ssl_ctx_st *context)
        : m_context(context)
    {
    }

    ssl_ctx_st *m_context;
};

// The calling thread's OpenSSL errors as one line; reading empties the queue.
QString takeOpenSslErrors();
