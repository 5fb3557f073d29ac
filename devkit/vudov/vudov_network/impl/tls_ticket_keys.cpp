#include "vudov_network/impl/tls_ticket_keys.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

namespace vudov_network_impl {

namespace {

constexpr int KeyNameSize = 16;
constexpr int CipherKeySize = 32;
constexpr int MacKeySize = 32;

// The context's slot that leads a handshake's callback to its keys.
int keysIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

} // namespace

struct TlsTicketKeys::Key {
    unsigned char name[KeyNameSize];
    unsigned char cipherKey[CipherKeySize];
    unsigned char macKey[MacKeySize];
    qint64 createdUtcMillis = 0;

    ~Key() { OPENSSL_cleanse(this, sizeof *this); }
};

TlsTicketKeys::TlsTicketKeys(qint64 rotationIntervalMs, qint64 lifetimeMs, std::function<qint64()> nowUtcMillis)
    : m_rotationIntervalMs(rotationIntervalMs)
    , m_lifetimeMs(lifetimeMs)
    , m_nowUtcMillis(std::move(nowUtcMillis))
{
}

TlsTicketKeys::~TlsTicketKeys() = default;

bool TlsTicketKeys::install(SSL_CTX *context)
{
    return keysIndex() >= 0 && SSL_CTX_set_ex_data(context, keysIndex(), this) == 1
           && SSL_CTX_set_tlsext_ticket_key_evp_cb(context, &TlsTicketKeys::onTicketKey) == 1;
}

int TlsTicketKeys::onTicketKey(SSL *ssl, unsigned char *name, unsigned char *iv, EVP_CIPHER_CTX *cipher,
                               EVP_MAC_CTX *mac, int encrypting)
{
    auto *keys = static_cast<TlsTicketKeys *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), keysIndex()));
    if (keys == nullptr)
        return 0;
    return encrypting != 0 ? keys->prepareEncryption(name, iv, cipher, mac)
                           : keys->prepareDecryption(ssl, name, iv, cipher, mac);
}

int TlsTicketKeys::prepareEncryption(unsigned char *name, unsigned char *iv, EVP_CIPHER_CTX *cipher, EVP_MAC_CTX *mac)
{
    const int ivSize = EVP_CIPHER_get_iv_length(EVP_aes_256_cbc());
    if (RAND_bytes(iv, ivSize) != 1)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!rotate(m_nowUtcMillis()))
        return 0;
    Key &key = *m_keys.back();
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, key.macKey, MacKeySize),
                                     OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
    if (EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.cipherKey, iv) != 1
        || EVP_MAC_CTX_set_params(mac, parameters) != 1)
        return -1;
    std::memcpy(name, key.name, KeyNameSize);
    return 1;
}

int TlsTicketKeys::prepareDecryption(SSL *ssl, const unsigned char *name, const unsigned char *iv,
                                     EVP_CIPHER_CTX *cipher, EVP_MAC_CTX *mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    rotate(m_nowUtcMillis());
    const auto found = std::find_if(m_keys.begin(), m_keys.end(), [name](const std::unique_ptr<Key> &key) {
        return std::memcmp(key->name, name, KeyNameSize) == 0;
    });
    if (found == m_keys.end())
        return 0;
    const Key &key = **found;
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, const_cast<unsigned char *>(key.macKey), MacKeySize),
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    if (EVP_MAC_CTX_set_params(mac, parameters) != 1
        || EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.cipherKey, iv) != 1)
        return -1;
    // Renewed when an older key made it, and always over TLS 1.3: there a
    // resumption brings no new ticket unless asked to, and a client uses a
    // ticket once, so its next connection would be a full handshake.
    return found + 1 == m_keys.end() && SSL_version(ssl) < TLS1_3_VERSION ? 1 : 2;
}

bool TlsTicketKeys::rotate(qint64 nowUtcMillis)
{
    // A key makes tickets until its interval ends, and each of them lives
    // for the lifetime: no ticket it made is valid after both have passed.
    const auto expired = [this, nowUtcMillis](const std::unique_ptr<Key> &key) {
        return nowUtcMillis >= key->createdUtcMillis + m_rotationIntervalMs + m_lifetimeMs;
    };
    m_keys.erase(std::remove_if(m_keys.begin(), m_keys.end(), expired), m_keys.end());
    // A clock set back makes a new key too, rather than keep one for longer.
    const bool due = m_keys.empty() || nowUtcMillis >= m_keys.back()->createdUtcMillis + m_rotationIntervalMs
                     || nowUtcMillis < m_keys.back()->createdUtcMillis;
    if (!due)
        return true;
    auto key = std::make_unique<Key>();
    key->createdUtcMillis = nowUtcMillis;
    // Without a new key a due one makes no more tickets.
    if (RAND_bytes(key->name, KeyNameSize) != 1 || RAND_bytes(key->cipherKey, CipherKeySize) != 1
        || RAND_bytes(key->macKey, MacKeySize) != 1)
        return false;
    m_keys.push_back(std::move(key));
    return true;
}

} // namespace vudov_network_impl
