/*
 * Forwards the calls to AesCryptImpl, which keeps the OpenSSL headers out of this class's own
 * header.
 */
#include "vudov_network/aes_crypt.h"

#include "vudov_network/impl/aes_crypt_impl.h"

AesCrypt::AesCrypt()
    : m_impl(new vudov_network_impl::AesCryptImpl)
{
}

// Defined here because unique_ptr needs the complete AesCryptImpl to delete it.
AesCrypt::~AesCrypt() = default;

QByteArray AesCrypt::encrypt(const QByteArray &data, const QByteArray &key)
{
    return m_impl->encrypt(data, key);
}

QByteArray AesCrypt::decrypt(const QByteArray &data, const QByteArray &key)
{
    return m_impl->decrypt(data, key);
}

QByteArray AesCrypt::generateKey()
{
    return vudov_network_impl::AesCryptImpl::generateKey();
}

bool AesCrypt::setPaddingEnabled(bool enabled)
{
    return m_impl->setPaddingEnabled(enabled);
}
