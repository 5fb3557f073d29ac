#pragma once

#include <QtGlobal>

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vudov_network_impl {

// The session-ticket keys of one server context. A new key every rotation
// interval, so that one leaked key opens the recorded sessions of a few
// hours only; the keys before it still open tickets until the tickets they
// made are older than the lifetime, and such a ticket is renewed under the
// current key. Keys come from OpenSSL's random generator, never leave the
// process and are wiped when dropped. Handshakes on several threads may use
// them at once.
class TlsTicketKeys {
public:
    TlsTicketKeys(qint64 rotationIntervalMs, qint64 lifetimeMs, std::function<qint64()> nowUtcMillis);
    ~TlsTicketKeys();
    TlsTicketKeys(const TlsTicketKeys &) = delete;
    TlsTicketKeys &operator=(const TlsTicketKeys &) = delete;

    // Makes the context's tickets with these keys instead of the one key
    // OpenSSL keeps for the context's life; the keys must outlive the
    // context.
    bool install(SSL_CTX *context);

private:
    struct Key;

    static int onTicketKey(SSL *ssl, unsigned char *name, unsigned char *iv, EVP_CIPHER_CTX *cipher, EVP_MAC_CTX *mac,
                           int encrypting);
    // 1 with the cipher and MAC set up for a new ticket, 0 for no ticket.
    int prepareEncryption(unsigned char *name, unsigned char *iv, EVP_CIPHER_CTX *cipher, EVP_MAC_CTX *mac);
    // 1 with the cipher and MAC set up to open the ticket, 2 when it opens
    // and is to be renewed (made under an older key, or TLS 1.3), 0 when no
    // key of ours opens it.
    int prepareDecryption(SSL *ssl, const unsigned char *name, const unsigned char *iv, EVP_CIPHER_CTX *cipher,
                          EVP_MAC_CTX *mac);
    // Under m_mutex: a new key when the current one is due, and no key kept
    // whose tickets have all expired. False when there is no current key.
    bool rotate(qint64 nowUtcMillis);

    const qint64 m_rotationIntervalMs;
    const qint64 m_lifetimeMs;
    const std::function<qint64()> m_nowUtcMillis;
    std::mutex m_mutex;
    // Oldest first; the last one makes the new tickets. Held by pointer so
    // that no copy of a key is left behind in memory the vector gave up.
    std::vector<std::unique_ptr<Key>> m_keys;
};

} // namespace vudov_network_impl
