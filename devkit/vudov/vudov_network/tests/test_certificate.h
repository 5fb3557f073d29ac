#pragma once

#include "vudov_network/ssl_util.h"

// One self-signed certificate for the whole test run: a 4096-bit key takes
// seconds to make.
inline const SslCertificate &testCertificate()
{
    static const SslCertificate certificate = SslUtil::createSelfSignedCertificate(nullptr);
    return certificate;
}
