#include "client_server_protocol/directory_server_options_changed_event.h"
#include "client_server_protocol/directory_server_options_request.h"
#include "client_server_protocol/directory_server_options_response.h"
#include "client_server_protocol/send_test_email_request.h"
#include "client_server_protocol/send_test_email_response.h"
#include "client_server_protocol/server_ssl_options_changed_event.h"
#include "client_server_protocol/server_ssl_options_request.h"
#include "client_server_protocol/server_ssl_options_response.h"
#include "client_server_protocol/set_directory_server_options_request.h"
#include "client_server_protocol/set_directory_server_options_response.h"
#include "client_server_protocol/set_server_ssl_options_request.h"
#include "client_server_protocol/set_server_ssl_options_response.h"
#include "client_server_protocol/set_smtp_server_options_request.h"
#include "client_server_protocol/set_smtp_server_options_response.h"
#include "client_server_protocol/smtp_server_options_changed_event.h"
#include "client_server_protocol/smtp_server_options_request.h"
#include "client_server_protocol/smtp_server_options_response.h"
#include "element_rows.h"
#include "message_rows.h"
#include "secret_check.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <memory>

using namespace client_server_protocol;
using protocol_test::Elements;
namespace golden = protocol_golden;

namespace {

const QString NoError = QStringLiteral("error()=ResponseError[m_errorCode.name()=NoError, m_errorText=]");

QString textOf(int type, const ArgList &args)
{
    return protocol_test::fromArgsText<
        DirectoryServerOptionsRequest, DirectoryServerOptionsResponse, SetDirectoryServerOptionsRequest,
        SetDirectoryServerOptionsResponse, DirectoryServerOptionsChangedEvent, ServerSslOptionsRequest,
        ServerSslOptionsResponse, SetServerSslOptionsRequest, SetServerSslOptionsResponse, ServerSslOptionsChangedEvent,
        SmtpServerOptionsRequest, SmtpServerOptionsResponse, SetSmtpServerOptionsRequest, SetSmtpServerOptionsResponse,
        SmtpServerOptionsChangedEvent, SendTestEmailRequest, SendTestEmailResponse>(type, args);
}

QString directoryText(const QString &password = QString())
{
    return DirectoryServerOptions::fromByteArray(golden::directoryOptionsForm(password)).toString();
}
QString sslText(const QString &key = QString(), const QString &password = QString())
{
    return ServerSslOptions::fromByteArray(golden::sslOptionsForm(key, password)).toString();
}
QString smtpText(const QString &password = QString())
{
    return SmtpServerOptions::fromByteArray(golden::smtpOptionsForm(password)).toString();
}

const QByteArray Sentinel = "sentinel-7f3a9c";

// One message of each type that holds a record, every secret of it the sentinel.
QList<std::shared_ptr<NetworkMessage>> messagesWithSentinels()
{
    const QString s = QString::fromLatin1(Sentinel);
    const DirectoryServerOptions directory = DirectoryServerOptions::fromByteArray(golden::directoryOptionsForm(s));
    const ServerSslOptions ssl = ServerSslOptions::fromByteArray(golden::sslOptionsForm(s, s));
    const SmtpServerOptions smtp = SmtpServerOptions::fromByteArray(golden::smtpOptionsForm(s));
    return {std::make_shared<DirectoryServerOptionsResponse>(1, ResponseError(), directory),
            std::make_shared<SetDirectoryServerOptionsRequest>(1, directory, true),
            std::make_shared<DirectoryServerOptionsChangedEvent>(directory),
            std::make_shared<ServerSslOptionsResponse>(1, ResponseError(), ssl),
            std::make_shared<SetServerSslOptionsRequest>(1, ssl, true),
            std::make_shared<ServerSslOptionsChangedEvent>(ssl),
            std::make_shared<SmtpServerOptionsResponse>(1, ResponseError(), smtp),
            std::make_shared<SetSmtpServerOptionsRequest>(1, smtp),
            std::make_shared<SmtpServerOptionsChangedEvent>(smtp)};
}

} // namespace

class ServerOptionsMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void goldenPayloads_data()
    {
        protocol_test::addGoldenColumns();
        const auto add = [](const char *name, const QString &text) {
            protocol_test::addGoldenRow(golden::serverOptionsGoldenPayloads(), name, text);
        };
        add("directory_server_options_request", "DirectoryServerOptionsRequest[requestId()=121]");
        add("directory_server_options_response", "DirectoryServerOptionsResponse[requestId()=121, " + NoError
                                                     + ", m_directoryServerOptions=" + directoryText() + "]");
        add("set_directory_server_options_request",
            "SetDirectoryServerOptionsRequest[requestId()=122, m_directoryServerOptions=" + directoryText("bind-secret")
                + ", m_changeAdminPassword=true]");
        add("set_directory_server_options_response",
            "SetDirectoryServerOptionsResponse[requestId()=122, " + NoError + "]");
        add("directory_server_options_changed_event",
            "DirectoryServerOptionsChangedEvent[m_directoryServerOptions=" + directoryText() + "]");
        add("server_ssl_options_request", "ServerSslOptionsRequest[requestId()=123]");
        add("server_ssl_options_response",
            "ServerSslOptionsResponse[requestId()=123, " + NoError + ", m_serverSslOptions=" + sslText() + "]");
        add("set_server_ssl_options_request", "SetServerSslOptionsRequest[requestId()=124, m_serverSslOptions="
                                                  + sslText("-----BEGIN PRIVATE KEY-----", "key-secret")
                                                  + ", m_changePrivateKeyPassword=false]");
        add("set_server_ssl_options_response", "SetServerSslOptionsResponse[requestId()=124, error()=ResponseError["
                                               "m_errorCode.name()=ClientError, m_errorText=Bad certificate]]");
        add("server_ssl_options_changed_event", "ServerSslOptionsChangedEvent[m_serverSslOptions=" + sslText() + "]");
        add("smtp_server_options_request", "SmtpServerOptionsRequest[requestId()=125]");
        add("smtp_server_options_response",
            "SmtpServerOptionsResponse[requestId()=125, " + NoError + ", m_smtpServerOptions=" + smtpText() + "]");
        add("set_smtp_server_options_request",
            "SetSmtpServerOptionsRequest[requestId()=126, m_smtpServerOptions=" + smtpText("smtp-secret") + "]");
        add("set_smtp_server_options_response", "SetSmtpServerOptionsResponse[requestId()=126, " + NoError + "]");
        add("smtp_server_options_changed_event",
            "SmtpServerOptionsChangedEvent[m_smtpServerOptions=" + smtpText() + "]");
        add("send_test_email_request",
            "SendTestEmailRequest[requestId()=127, m_recipientEmailAddress=admin@example.org]");
        add("send_test_email_response", "SendTestEmailResponse[requestId()=127, m_errorText=]");
    }
    void goldenPayloads() { protocol_test::checkGoldenRow(); }

    void reading_data()
    {
        protocol_test::addReadingColumns();
        const QByteArray record = golden::directoryOptionsForm(QStringLiteral("pw"));
        QTest::newRow("321 whole") << 321 << QByteArray(Elements().int32(3).bytes(record).boolean(false))
                                   << "SetDirectoryServerOptionsRequest[requestId()=3, m_directoryServerOptions="
                                          + directoryText("pw") + ", m_changeAdminPassword=false]"
                                   << QStringList();
        // A null change request prints its fields; the list holds a secret.
        QTest::newRow("321 without the Bool")
            << 321 << QByteArray(Elements().int32(3).bytes(record))
            << "SetDirectoryServerOptionsRequest[requestId()=0, m_directoryServerOptions=DirectoryServerOptions[Null], "
               "m_changeAdminPassword=false]"
            << QStringList {"Wrong args:"};
        QTest::newRow("342 success") << 342 << QByteArray(Elements().int32(9).string(QString()))
                                     << "SendTestEmailResponse[requestId()=9, m_errorText=]" << QStringList();
        QTest::newRow("341 empty address")
            << 341 << QByteArray(Elements().int32(9).string(QString()))
            << "SendTestEmailRequest[requestId()=9, m_recipientEmailAddress=]" << QStringList();
        const QByteArray noAddress = Elements().int32(9);
        QTest::newRow("341 no address") << 341 << noAddress
                                        << "SendTestEmailRequest[requestId()=0, m_recipientEmailAddress=]"
                                        << QStringList {protocol_test::wrongArgs(noAddress)};
        const QByteArray stringId = Elements().string("9");
        QTest::newRow("336 String id") << 336 << stringId << "SmtpServerOptionsRequest[Null]"
                                       << QStringList {protocol_test::wrongArgs(stringId)};
        QTest::newRow("342 text as Bool")
            << 342 << QByteArray(Elements().int32(9).boolean(true)) << "SendTestEmailResponse[Null]"
            << QStringList {protocol_test::wrongArgs(Elements().int32(9).boolean(true))};
    }
    void reading() { protocol_test::checkReadingRow(&textOf); }

    void malformedRecordMessagesLogNoList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("elements");
        const QByteArray secretBytes = golden::smtpOptionsForm(QString::fromLatin1(Sentinel));
        for (int type : {320, 325, 337})
            QTest::newRow(qPrintable(QString::number(type)))
                << type << QByteArray(Elements().int32(3).bytes(secretBytes));
        for (int type : {321, 326})
            QTest::newRow(qPrintable(QString::number(type)))
                << type << QByteArray(Elements().int32(3).bytes(secretBytes));
        QTest::newRow("338") << 338 << QByteArray(Elements().string("3").bytes(secretBytes));
        for (int type : {323, 328, 340})
            QTest::newRow(qPrintable(QString::number(type))) << type << QByteArray(Elements().string(Sentinel));
    }
    void malformedRecordMessagesLogNoList()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, elements);
        test_support::LogCapture capture;
        textOf(type, protocol_test::args(elements));
        QCOMPARE(capture.messages(), QStringList {"Wrong args:"});
    }

    void secretsNeverShow()
    {
        test_support::LogCapture capture;
        for (const std::shared_ptr<NetworkMessage> &message : messagesWithSentinels()) {
            const std::unique_ptr<NetworkMessage> back(NetworkMessage::createFromByteArray(message->toByteArray()));
            QVERIFY(back);
            const QString leak = protocol_test::leakIn(message->toString() + back->toString(), Sentinel);
            QVERIFY2(leak.isEmpty(), qPrintable(leak));
        }
        const QString logged = protocol_test::leakIn(capture, Sentinel);
        QVERIFY2(logged.isEmpty(), qPrintable(logged));
    }

    void changeRequestsKeepTheirSecrets()
    {
        const QString s = QString::fromLatin1(Sentinel);
        const auto directory = SetDirectoryServerOptionsRequest::fromArgs(
            SetDirectoryServerOptionsRequest(1, DirectoryServerOptions::fromByteArray(golden::directoryOptionsForm(s)),
                                             true)
                .toArgs());
        QCOMPARE(directory.directoryServerOptions().adminPassword(), s);
        QVERIFY(directory.changeAdminPassword());
        const auto ssl = SetServerSslOptionsRequest::fromArgs(
            SetServerSslOptionsRequest(1, ServerSslOptions::fromByteArray(golden::sslOptionsForm(s, s + "2")), true)
                .toArgs());
        QCOMPARE(ssl.serverSslOptions().caCertificatePrivateKey(), s);
        QCOMPARE(ssl.serverSslOptions().privateKeyPassword(), s + "2");
        const auto smtp = SetSmtpServerOptionsRequest::fromArgs(
            SetSmtpServerOptionsRequest(1, SmtpServerOptions::fromByteArray(golden::smtpOptionsForm(s))).toArgs());
        QCOMPARE(smtp.smtpServerOptions().password(), s);
    }

    void emptyRecordBytesStillGiveTheMessage()
    {
        test_support::LogCapture capture;
        const SetSmtpServerOptionsRequest request =
            SetSmtpServerOptionsRequest::fromArgs(Elements().int32(3).bytes(QByteArray()).list());
        QVERIFY(!request.isNull());
        QCOMPARE(request.smtpServerOptions().toString(), SmtpServerOptions::fromByteArray(QByteArray()).toString());
        QVERIFY(!capture.messages().contains("Wrong args:"));
    }

    void nullRecordWritesEmptyBytes()
    {
        const ArgList args = DirectoryServerOptionsResponse(4, ResponseError(), DirectoryServerOptions()).toArgs();
        QByteArray record("x");
        QVERIFY(args.getByteArray(2, &record));
        QCOMPARE(record, QByteArray());
        QCOMPARE(SendTestEmailResponse(9, QString()).toArgs().toString(),
                 Elements().int32(9).string(QString()).list().toString());
    }

    void changeResponsesLogFromTheirRequestsFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::newRow("322") << 322 << "set_directory_server_options_request.cpp";
        QTest::newRow("327") << 327 << "set_server_ssl_options_request.cpp";
        QTest::newRow("339") << 339 << "set_smtp_server_options_request.cpp";
    }
    void changeResponsesLogFromTheirRequestsFile()
    {
        QFETCH(int, type);
        QFETCH(QString, source);
        test_support::LogCapture capture;
        QVERIFY(textOf(type, Elements().int32(3).list()).endsWith("[Null]"));
        QCOMPARE(capture.records().size(), 1);
        QVERIFY2(protocol_test::loggedFrom(capture.records().first(), source),
                 qPrintable(capture.records().first().file));
    }
};

TOLVAR_TEST_CLASS(ServerOptionsMessagesTest)
#include "tst_server_options_messages.moc"
