#pragma once

#include "engine/impl/engine_impl.h"
#include "engine/server_property_engine.h"
#include "persistent_data_entities/server_ssl_options.h"
#include "storage/storage_impl/src/storage_impl.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <functional>

namespace web_api_test {

// The sanitizer build starts the program several times slower.
constexpr int ServerProgramStartTimeoutMs = 60000;

// Writes what a run needs into the storage beside the SSL options.
using StorageFiller = std::function<void(engine_impl::EngineImpl *engine)>;

// Starts the server program on a free loopback port over a fresh storage
// folder whose SSL options name the test CA's server certificate, filled by
// `fill` when given, with the INI text (when not empty) beside the database;
// the program runs under `launcher` when given (a command and its arguments,
// such as taskset's). False when it did not come up.
inline bool startServerProgramOverTls(test_support::TestPeer *server, const QByteArray &iniText = QByteArray(),
                                      const StorageFiller &fill = StorageFiller(),
                                      const QStringList &launcher = QStringList())
{
    const QString storageDir = server->folder() + QStringLiteral("/storage");
    if (!QDir().mkpath(storageDir))
        return false;
    {
        auto *storage = new StorageImpl;
        if (!storage->init(storageDir + QStringLiteral("/tolvar_server_database_v9.db"))) {
            delete storage;
            return false;
        }
        engine_impl::EngineImpl engine(storage);
        const test_support::TestCa &ca = test_support::TestCa::instance();
        engine.serverPropertyEngine()->setServerSslOptions(
            ServerSslOptions(true, QString::fromUtf8(ca.serverCertificate().toPem()),
                             QString::fromUtf8(ca.serverKey().toPem()), QString()));
        if (fill)
            fill(&engine);
        QCoreApplication::processEvents();
    }
    if (!iniText.isEmpty()) {
        QFile ini(storageDir + QStringLiteral("/tolvar_server.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(iniText) != iniText.size())
            return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), server->folder());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), server->folder() + QStringLiteral("/data"));
    server->setEnvironment(environment);
    const QStringList arguments = {QStringLiteral(SERVER_APP_PATH), "--listen", "127.0.0.1:{port}", "--storage-dir",
                                   storageDir};
    if (launcher.isEmpty())
        server->setProgram(arguments.first(), arguments.mid(1));
    else
        server->setProgram(launcher.first(), launcher.mid(1) + arguments);
    server->setReadyLine(QRegularExpression(QStringLiteral("Successfully bound to")));
    server->setReadyTimeoutMs(ServerProgramStartTimeoutMs);
    return server->start();
}

} // namespace web_api_test
