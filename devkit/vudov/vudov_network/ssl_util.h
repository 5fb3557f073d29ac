#pragma once

#include "vudov_network/ssl_certificate.h"

#include <QByteArray>
#include <QStringList>

class SslUtil {
public:
    // The first certificate and the first private key of the PEM texts. A
    // non-empty pass phrase decrypts the key; an encrypted key without one
    // fails (nothing is asked interactively). A key that does not belong to
    // the certificate is refused. On failure: the null record and, when
    // errors is given, OpenSSL's error lines.
    static SslCertificate certificateAndKeyFromPem(const QByteArray &certificatePem, const QByteArray &keyPem,
                                                   const QByteArray &passPhrase, QStringList *errors);
    // A new self-signed certificate: RSA 4096, serial 1, empty subject and
    // issuer, valid for 1095 days from now, signed with SHA-384. Takes up to
    // seconds. Failures as above.
    static SslCertificate createSelfSignedCertificate(QStringList *errors);
};
