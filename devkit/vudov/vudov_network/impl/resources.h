#pragma once

#include <QByteArray>

namespace vudov_network_impl {

// The module's compiled-in resources, registered and read on first use.
class Resources {
public:
    static Resources &instance();

    // The built-in root CA bundle (PEM); empty when it could not be read.
    const QByteArray &caCertificatesBundle() const { return m_caCertificatesBundle; }

private:
    Resources();

    QByteArray m_caCertificatesBundle;
};

} // namespace vudov_network_impl
