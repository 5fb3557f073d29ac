#include "vudov_network/open_ssl_provider.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <mutex>

void loadOpenSslDefaultProvider()
{
    static std::once_flag loaded;
    // The provider stays loaded for the life of the process; the result is
    // not needed, since OpenSSL falls back to loading it on demand.
    std::call_once(loaded, [] { OSSL_PROVIDER_load(nullptr, "default"); });
}

QString openSslVersionText()
{
    return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
}
