/*
 * Keeps the server's current SSL certificate in step with the SSL options. Each refresh tries the
 * configured certificate first, falls back to the stored self-signed one and creates a new one as
 * the last resort; whichever results goes through use(), which alone replaces the held certificate
 * and announces it. A ServerPropertyWatcher triggers the refresh whenever the options change, and
 * the constructor runs the first one itself.
 */
#include "tolvar_server_core/ssl_certificate_manager.h"

#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/server_property_watcher.h"
#include "vudov_network/ssl_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QTimer>

SslCertificateManager::SslCertificateManager(Engine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    // The watcher is a child of this object and so ends with it.
    auto *watcher = new ServerPropertyWatcher(ServerPropertyType::ServerSslOptions, engine, this);
    connect(watcher, &ServerPropertyWatcher::serverPropertyChanged, this,
            &SslCertificateManager::refreshSslCertificate);
    // The watcher reports changes only, so the initial choice needs this direct call.
    refreshSslCertificate();
}

void SslCertificateManager::refreshSslCertificate()
{
    const ServerSslOptions options = m_engine->serverPropertyEngine()->serverSslOptions();
    // A configured certificate that cannot be read is logged and then treated like a disabled one:
    // the server goes on with the self-signed certificate instead of stopping.
    if (options.isUseCaCertificateForSsl()) {
        const SslCertificate configured = SslUtil::certificateAndKeyFromPem(
            options.caCertificateInPem().toUtf8(), options.caCertificatePrivateKey().toUtf8(),
            options.privateKeyPassword().toUtf8(), nullptr);
        if (!configured.isNull()) {
            qDebug() << "SSL certificate loaded successfully from ServerSslOptions";
            use(configured);
            return;
        }
        qCritical() << "Cannot create SSL certificate from ServerSslOptions";
    }
    use(getOrCreateSelfSignedSslCertificate());
}

SslCertificate SslCertificateManager::getOrCreateSelfSignedSslCertificate()
{
    const SelfSignedSslCertificateOptions stored = m_engine->serverPropertyEngine()->selfSignedSslCertificateOptions();
    if (stored.isNull())
        return recreateSelfSignedSslCertificate();
    qDebug() << "Reading the saved self-signed SSL certificate from local storage...";
    const SslCertificate certificate =
        SslUtil::certificateAndKeyFromPem(stored.caCertificateInPem(), stored.privateKeyInPem(), QByteArray(), nullptr);
    // Reached when the stored PEM texts give no usable pair. The replacement overwrites them, so
    // the next start reads the new pair and clients see a different certificate from then on.
    if (certificate.isNull()) {
        qCritical() << "Invalid self-signed SSL certificate from local storage. Creating new one.";
        return recreateSelfSignedSslCertificate();
    }
    qDebug() << "The saved self-signed SSL certificate successfully read from local storage.";
    return certificate;
}

SslCertificate SslCertificateManager::recreateSelfSignedSslCertificate()
{
    // The key takes seconds to make: say so, or the first start looks hung.
    qInfo().noquote() << "creating a self-signed certificate, this takes a few seconds";
    qDebug() << "Creating a new self-signed SSL certificate...";
    QStringList errors;
    const SslCertificate certificate = SslUtil::createSelfSignedCertificate(&errors);
    if (certificate.isNull()) {
        qCritical().noquote() << QStringLiteral("Cannot create self-signed SSL certificate. Errors:")
                              << errors.join(QStringLiteral("; "));
        // The server does not run without a certificate. Queued, as the
        // listener does, so that an exit asked for at start-up is not lost
        // and the storage commits on the way out.
        if (QCoreApplication *application = QCoreApplication::instance())
            QTimer::singleShot(0, application, [] { QCoreApplication::exit(1); });
        return certificate;
    }
    // Stored only after creation has succeeded, so a failed attempt leaves the previously stored
    // pair untouched.
    m_engine->serverPropertyEngine()->setSelfSignedSslCertificateOptions(
        SelfSignedSslCertificateOptions(certificate.certificate().toPem(), certificate.key().toPem()));
    qDebug() << "A new self-signed SSL certificate created successfully.";
    return certificate;
}

void SslCertificateManager::use(const SslCertificate &sslCertificate)
{
    // An options change often leads to the same certificate, for example when another unreadable
    // one is configured and the self-signed one stays in use. Listeners of changed() are then not
    // disturbed.
    if (sslCertificate == m_sslCertificate)
        return;
    // Assigned before the signal, so that a directly connected slot calling sslCertificate()
    // already gets the new one.
    m_sslCertificate = sslCertificate;
    emit changed();
}
