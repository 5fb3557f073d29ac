#pragma once

#include <QByteArray>

#include <memory>

namespace vudov_network_impl {
class AesCryptImpl;
}

// AES-256-CTR with a fresh random 16-byte IV in front of every ciphertext:
// encrypt gives IV + ciphertext (data length + 16 bytes), decrypt takes the
// same form. Keys are 32 raw bytes. There is no integrity tag: a wrong key
// decrypts to noise of the right length. One thread at a time.
class AesCrypt {
public:
    AesCrypt();
    ~AesCrypt();
    AesCrypt(const AesCrypt &) = delete;
    AesCrypt &operator=(const AesCrypt &) = delete;

    // Empty on any failure (logged).
    QByteArray encrypt(const QByteArray &data, const QByteArray &key);
    QByteArray decrypt(const QByteArray &data, const QByteArray &key);
    // 32 bytes from OpenSSL's secure generator; empty on failure.
    static QByteArray generateKey();
    // A stream mode: the flag changes no result, it is kept for callers that
    // set it.
    bool setPaddingEnabled(bool enabled);

private:
    std::unique_ptr<vudov_network_impl::AesCryptImpl> m_impl;
};
