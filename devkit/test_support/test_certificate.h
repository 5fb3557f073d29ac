#pragma once

#include "vudov_network/ssl_util.h"

namespace test_support {

// One self-signed certificate (no host name) for the whole test run: a
// 4096-bit key takes seconds to make. Header only: a test program that
// includes it links vudov_network itself.
inline const SslCertificate &testCertificate()
{
    static const SslCertificate certificate = SslUtil::createSelfSignedCertificate(nullptr);
    return certificate;
}

} // namespace test_support
