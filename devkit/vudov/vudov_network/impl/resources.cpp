/*
 * Registers the library's compiled-in Qt resources and reads the CA bundle into memory when the
 * single instance is first asked for.
 */
#include "vudov_network/impl/resources.h"

#include "vudov_core/file_util.h"

#include <QString>
#include <QtDebug>

// Resources of a static library are registered by name, outside any namespace.
static void registerVudovNetworkResources()
{
    Q_INIT_RESOURCE(vudov_network_resources);
}

namespace vudov_network_impl {

namespace {

const char kCaCertificatesBundlePath[] = ":/vudov_network_impl/ca_certificates_bundle.crt";

} // namespace

Resources &Resources::instance()
{
    static Resources resources;
    return resources;
}

Resources::Resources()
{
    // Registration has to come before the read: until it has run, the ":/" path of a static
    // library's resource does not resolve.
    registerVudovNetworkResources();
    const QString path = QString::fromLatin1(kCaCertificatesBundlePath);
    if (!FileUtil::readAll(path, &m_caCertificatesBundle)) {
        qCritical() << "Cannot read file:" << path << ", SSL connections may not work properly.";
        m_caCertificatesBundle.clear();
    }
}

} // namespace vudov_network_impl
