#include "vudov_network/tls_server_context.h"

#include "vudov_network/impl/tls_ticket_keys.h"
#include "vudov_network/tcp_listener.h"

#include <QDateTime>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace {

// Every server of the program shares it: sessions never cross programs.
constexpr unsigned char SessionIdContext[] = "tolvar";

// One ticket per handshake is enough for a client that reconnects once at a
// time; OpenSSL sends two by default.
constexpr size_t TicketsPerHandshake = 1;

// The listener's suites in OpenSSL's two lists: TLS 1.3 suites apart from
// the older ones.
void cipherLists(QByteArray *tls12, QByteArray *tls13)
{
    for (const QSslCipher &cipher : TcpListener::forwardSecretCiphers()) {
        const QByteArray name = cipher.name().toLatin1();
        QByteArray *list = name.startsWith("TLS_") ? tls13 : tls12;
        if (!list->isEmpty())
            list->append(':');
        list->append(name);
    }
}

} // namespace

std::shared_ptr<TlsServerContext> TlsServerContext::create(const QSslCertificate &certificate, const QSslKey &key,
                                                           QString *errorText, TlsTicketKeySchedule ticketKeySchedule)
{
    ERR_clear_error();
    auto fail = [errorText](const QString &what) {
        if (errorText != nullptr)
            *errorText = what + QStringLiteral(": ") + takeOpenSslErrors();
        return std::shared_ptr<TlsServerContext>();
    };
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr)
        return fail(QStringLiteral("Cannot make a TLS context"));
    // Owned from here on, so every failure below frees it.
    std::shared_ptr<TlsServerContext> result(new TlsServerContext(context));

    const QByteArray certificatePem = certificate.toPem();
    BIO *certificateBio = BIO_new_mem_buf(certificatePem.constData(), certificatePem.size());
    X509 *x509 = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    BIO_free(certificateBio);
    const bool certificateUsed = x509 != nullptr && SSL_CTX_use_certificate(context, x509) == 1;
    X509_free(x509);
    if (!certificateUsed)
        return fail(QStringLiteral("Cannot use the certificate"));

    const QByteArray keyPem = key.toPem();
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), keyPem.size());
    EVP_PKEY *privateKey = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    const bool keyUsed = privateKey != nullptr && SSL_CTX_use_PrivateKey(context, privateKey) == 1;
    EVP_PKEY_free(privateKey);
    if (!keyUsed || SSL_CTX_check_private_key(context) != 1)
        return fail(QStringLiteral("Cannot use the private key"));

    QByteArray tls12;
    QByteArray tls13;
    cipherLists(&tls12, &tls13);
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1
        || (!tls12.isEmpty() && SSL_CTX_set_cipher_list(context, tls12.constData()) != 1)
        || SSL_CTX_set_ciphersuites(context, tls13.constData()) != 1)
        return fail(QStringLiteral("Cannot set the TLS suites"));
    SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE);

    // A server socket that queries its peer sends a CertificateRequest in
    // every handshake; no client certificate is ever checked.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    // Idle connections keep no record buffers; a write may go out in parts
    // and be retried from a buffer that has moved.
    SSL_CTX_set_mode(context,
                     SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Resumption through stateless tickets, whose keys this context holds:
    // no server-side cache grows with the clients.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(context, TicketsPerHandshake);
    SSL_CTX_set_session_id_context(context, SessionIdContext, sizeof SessionIdContext - 1);
    // Tickets state the lifetime for which the keys are kept.
    SSL_CTX_set_timeout(context, long(qMax<qint64>(ticketKeySchedule.lifetimeMs / 1000, 1)));
    if (!ticketKeySchedule.nowUtcMillis)
        ticketKeySchedule.nowUtcMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
    result->m_ticketKeys = std::make_unique<vudov_network_impl::TlsTicketKeys>(
        ticketKeySchedule.rotationIntervalMs, ticketKeySchedule.lifetimeMs, std::move(ticketKeySchedule.nowUtcMillis));
    if (!result->m_ticketKeys->install(context))
        return fail(QStringLiteral("Cannot set the session-ticket keys"));
    return result;
}

TlsServerContext::TlsServerContext(ssl_ctx_st *context)
    : m_context(context)
{
}

TlsServerContext::~TlsServerContext()
{
    SSL_CTX_free(m_context);
}

QString takeOpenSslErrors()
{
    QStringList lines;
    char text[256];
    for (unsigned long error = ERR_get_error(); error != 0; error = ERR_get_error()) {
        ERR_error_string_n(error, text, sizeof text);
        lines.append(QString::fromLatin1(text));
    }
    return lines.join(QLatin1String("; "));
}
