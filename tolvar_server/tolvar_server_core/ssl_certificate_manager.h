#pragma once

#include <QObject>

#include "vudov_network/ssl_certificate.h"

class Engine;

// Chooses the certificate and key the server's listener presents: the one
// configured in the SSL options while it can be read, else a self-signed one
// made once and kept in the database, so that clients see the same
// certificate across restarts. Main thread only.
class SslCertificateManager : public QObject {
    Q_OBJECT

public:
    // Follows the SSL options from now on and chooses at once (nobody can
    // have connected to changed yet).
    explicit SslCertificateManager(Engine *engine, QObject *parent = nullptr);

    // Null only when no self-signed certificate could be made; the process
    // is then on its way out.
    const SslCertificate &sslCertificate() const { return m_sslCertificate; }

    // Emits changed only when the chosen certificate differs from the held one.
    void refreshSslCertificate();
    // The stored self-signed certificate; a new one when none is stored or
    // the stored one cannot be read (its key must belong to it).
    SslCertificate getOrCreateSelfSignedSslCertificate();
    // A new self-signed certificate, stored with its key (PEM without pass
    // phrase: the storage folder's modes protect the database). On failure:
    // the null record, and the application exits with 1.
    SslCertificate recreateSelfSignedSslCertificate();

signals:
    void changed();

private:
    void use(const SslCertificate &sslCertificate);

    Engine *m_engine;
    SslCertificate m_sslCertificate;
};
