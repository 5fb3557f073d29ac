#include "vudov_network/open_ssl_provider.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

namespace {

// Holds the provider for the life of the process and gives it back at exit,
// before OpenSSL's own clean-up runs (it was set up before this object).
class DefaultProvider {
public:
    DefaultProvider()
        : m_provider(OSSL_PROVIDER_load(nullptr, "default"))
    {
    }
    ~DefaultProvider()
    {
        if (m_provider != nullptr)
            OSSL_PROVIDER_unload(m_provider);
    }
    DefaultProvider(const DefaultProvider &) = delete;
    DefaultProvider &operator=(const DefaultProvider &) = delete;

private:
    OSSL_PROVIDER *m_provider;
};

} // namespace

void loadOpenSslDefaultProvider()
{
    // The first call loads; the result is not needed, since OpenSSL falls
    // back to loading the provider on demand.
    static const DefaultProvider provider;
}

QString openSslVersionText()
{
    return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
}
