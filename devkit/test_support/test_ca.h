#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace test_support {

// Throwaway certificates for TLS peers in tests, made once per test program
// with the openssl command: a CA, a server certificate signed by it for
// "localhost" and 127.0.0.1, and a second CA that signed nothing, for rows
// where a peer must be refused. Tests trust the CA they need and never
// ignore TLS errors.
class TestCa {
public:
    // Made on first use; isValid() is false (and errorString() says why)
    // when openssl failed.
    static const TestCa &instance();

    bool isValid() const { return m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }

    // PEM files, for peers started as programs.
    QString caCertificatePath() const;
    QString serverCertificatePath() const;
    QString serverKeyPath() const; // unencrypted PKCS#8
    QString otherCaCertificatePath() const;
    // The second CA's own key: with its certificate, a peer that a client
    // trusting only the first CA must refuse.
    QString otherCaKeyPath() const;

    QSslCertificate caCertificate() const;
    QSslCertificate serverCertificate() const;
    QSslKey serverKey() const;
    QSslCertificate otherCaCertificate() const;
    QSslKey otherCaKey() const;

    // Adds the CA to QSslConfiguration::defaultConfiguration(), for code that
    // verifies against the default configuration.
    void trustInDefaultConfiguration() const;

private:
    TestCa();
    QString path(const char *name) const;

    QString m_folder;
    QString m_errorString;
};

} // namespace test_support
