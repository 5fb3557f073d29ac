#include "server_program_over_tls.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTest>
#include <QTimer>

using test_support::TestCa;
using test_support::TestPeer;

namespace {

constexpr int RequestTimeoutMs = 60000;
const QString AdminCredentials = QStringLiteral("admin:Admin-Pass-1");

struct CurlAnswer {
    int status = 0;
    QByteArray contentType;
    QJsonObject object;
};

} // namespace

// The server program over TLS with the test CA's certificate and its initial
// accounts and rooms, its endpoints asked by curl and by Qt's network access
// manager, both trusting that CA alone.
class WebApiEndToEndTest : public QObject {
    Q_OBJECT

private:
    TestPeer m_server;
    QString m_firstRoomId;

    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_server.port()) + path;
    }

    CurlAnswer curl(const QString &path, const QStringList &options = {})
    {
        QProcess process;
        process.start(QStringLiteral("curl"),
                      QStringList {"--silent", "--show-error", "--cacert", TestCa::instance().caCertificatePath(),
                                   "--user", AdminCredentials, "--write-out", "\n%{http_code} %{content_type}"}
                          << options << url(path));
        CurlAnswer answer;
        if (!process.waitForFinished(RequestTimeoutMs) || process.exitCode() != 0) {
            qWarning().noquote() << "curl failed:" << process.readAllStandardError();
            return answer;
        }
        const QByteArray out = process.readAllStandardOutput();
        const int last = out.lastIndexOf('\n');
        const QList<QByteArray> tail = out.mid(last + 1).split(' ');
        answer.status = tail.value(0).toInt();
        answer.contentType = tail.value(1);
        answer.object = QJsonDocument::fromJson(out.left(last)).object();
        return answer;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestCa::instance().isValid());
        QVERIFY2(web_api_test::startServerProgramOverTls(
                     &m_server, "[initialAccountPasswords]\nadmin=Admin-Pass-1\ngeneratedUsers=Users-Pass-1\n"),
                 qPrintable(m_server.errorString()));
    }
    void cleanupTestCase() { m_server.stop(); }

    void healthAndRoomsWithCurl()
    {
        CurlAnswer answer = curl(QStringLiteral("/api/v1/server-health"));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.object.keys(), (QStringList {"health", "http_response_status_code", "max_protocol_version",
                                                     "min_protocol_version", "server_version"}));
        answer = curl(QStringLiteral("/api/v1/rooms"));
        QCOMPARE(answer.status, 200);
        const QJsonArray rooms = answer.object.value("rooms").toArray();
        QVERIFY(!rooms.isEmpty());
        m_firstRoomId = rooms.first().toObject().value("id").toString();
        QVERIFY(!m_firstRoomId.isEmpty());
    }

    void textMessagesWithCurl()
    {
        QVERIFY(!m_firstRoomId.isEmpty());
        const QString path = QStringLiteral("/api/v1/rooms/") + m_firstRoomId + QStringLiteral("/text-messages");
        CurlAnswer answer =
            curl(path, {"--header", "Content-Type: application/json", "--data", "{\"content\": \"curl says hi\"}"});
        QCOMPARE(answer.status, 200);
        const QString file = m_server.folder() + QStringLiteral("/upload.bin");
        QFile upload(file);
        QVERIFY(upload.open(QIODevice::WriteOnly));
        upload.write(QByteArray(70000, 'z'));
        upload.close();
        answer = curl(path, {"--form", "message={\"content\": \"with a file\"};type=application/json", "--form",
                             "file=@" + file});
        QCOMPARE(answer.status, 200);
        answer = curl(path);
        QCOMPARE(answer.status, 200);
        QStringList texts;
        for (const QJsonValue &message : answer.object.value("text_messages").toArray())
            texts << message.toObject().value("text").toString();
        QVERIFY2(texts.contains("curl says hi") && texts.contains("with a file"), qPrintable(texts.join('|')));

        answer = curl(QStringLiteral("/api/v1/rooms/99999999999999999999/text-messages"));
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.contentType, QByteArray("application/json"));
        QCOMPARE(answer.object.value("error_text").toString(), QStringLiteral("Path Parse Error"));
        QCOMPARE(answer.object.keys().size(), 2);
    }

    // A multipart POST, then a GET on the same kept connection.
    void multipartThenGetWithNetworkAccessManager()
    {
        QVERIFY(!m_firstRoomId.isEmpty());
        QNetworkAccessManager manager;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates({TestCa::instance().caCertificate()});
        const auto request = [&](const QString &path) {
            QNetworkRequest request {QUrl(url(path))};
            request.setSslConfiguration(ssl);
            request.setRawHeader("Authorization", "Basic " + AdminCredentials.toUtf8().toBase64());
            return request;
        };
        const auto wait = [](QNetworkReply *reply) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(RequestTimeoutMs, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            return reply->isFinished();
        };
        const QString path = QStringLiteral("/api/v1/rooms/") + m_firstRoomId + QStringLiteral("/text-messages");
        // The server takes the boundary parameter as it stands, so it goes
        // unquoted, which QHttpMultiPart never writes.
        const QByteArray boundary = "tolvar-qt-boundary";
        const QByteArray body = "--" + boundary
                                + "\r\nContent-Disposition: form-data; name=\"message\"\r\n"
                                  "Content-Type: application/json\r\n\r\n{\"content\": \"from Qt\"}\r\n--"
                                + boundary
                                + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"qt.txt\"\r\n\r\n"
                                  "Qt file bytes\r\n--"
                                + boundary + "--\r\n";
        QNetworkRequest postRequest = request(path);
        postRequest.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
        QNetworkReply *posted = manager.post(postRequest, body);
        QVERIFY(wait(posted));
        QVERIFY2(posted->error() == QNetworkReply::NoError, posted->readAll().constData());
        QCOMPARE(posted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        posted->deleteLater();
        QNetworkReply *got = manager.get(request(path));
        QVERIFY(wait(got));
        QCOMPARE(got->error(), QNetworkReply::NoError);
        const QJsonArray messages = QJsonDocument::fromJson(got->readAll()).object().value("text_messages").toArray();
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.first().toObject().value("text").toString(), QStringLiteral("from Qt"));
        got->deleteLater();
    }
};

TOLVAR_TEST_CLASS(WebApiEndToEndTest)
#include "tst_web_api_end_to_end.moc"
