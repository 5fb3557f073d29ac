#pragma once

#include <QByteArray>

#include <openssl/evp.h>

namespace vudov_network_impl {

// One OpenSSL cipher context bound to AES-256-CTR; every call initialises it
// again with its own key, IV and direction.
class AesCryptImpl {
public:
    AesCryptImpl();
    ~AesCryptImpl();
    AesCryptImpl(const AesCryptImpl &) = delete;
    AesCryptImpl &operator=(const AesCryptImpl &) = delete;

    QByteArray encrypt(const QByteArray &data, const QByteArray &key);
    QByteArray decrypt(const QByteArray &data, const QByteArray &key);
    static QByteArray generateKey();
    bool setPaddingEnabled(bool enabled);

private:
    enum Direction { Decrypt = 0, Encrypt = 1 };

    // Replaces *output only on success.
    bool cipherData(const QByteArray &input, const QByteArray &key, QByteArray *output, int direction);
    // Logs message with OpenSSL's current error of this thread.
    static void printError(const char *message);

    EVP_CIPHER_CTX *m_ctx = nullptr;
};

} // namespace vudov_network_impl
