/*
 * Works on the running server program from two sides: protocol clients create accounts, rooms and
 * messages and renew tokens, and HTTP clients use those tokens on the web endpoints.
 * initTestCase() builds the shared state, and later tests write into the same rooms, so many of
 * them compare counts before and after instead of fixed totals. HTTP requests mostly go through
 * ask(), by curl or by QNetworkAccessManager, and their effects are read back with messagesIn(),
 * attachmentsIn() and storedBytes(). The order of the tests matters in one place:
 * protocolMessagesWithQt() expects the first room to hold just the two messages of the set-up.
 */
#include "client_server_protocol/add_user_to_public_room_request.h"
#include "client_server_protocol/attachment_id_to_last_modified_request.h"
#include "client_server_protocol/attachment_id_to_last_modified_response.h"
#include "client_server_protocol/attachments_request.h"
#include "client_server_protocol/attachments_response.h"
#include "client_server_protocol/create_private_room_request.h"
#include "client_server_protocol/create_public_room_request.h"
#include "client_server_protocol/create_public_room_response.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/create_user_request.h"
#include "client_server_protocol/create_user_response.h"
#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/handshake_response.h"
#include "client_server_protocol/login_request.h"
#include "client_server_protocol/login_response.h"
#include "client_server_protocol/renew_web_api_access_token_request.h"
#include "client_server_protocol/renew_web_api_access_token_response.h"
#include "client_server_protocol/set_user_status_request.h"
#include "http_request_processor/impl/reply_gate.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/client_os_type.h"
#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/text_message_type.h"
#include "persistent_data_entities/user_status.h"
#include "server_program_over_tls.h"
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/attachment_storage.h"
#include "web_api_answers.h"

#include <QCoreApplication>
#include <QDateTime>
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
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

using namespace client_server_protocol;
using namespace web_api_test;
using test_support::TestCa;
using test_support::TestPeer;

namespace {

// The limit of a single wait; manyMessages() also applies it to its 10,000 answers taken together.
constexpr int RequestTimeoutMs = 60000;
constexpr int ProtocolVersion = 21;
const QString AdminPassword = QStringLiteral("Admin-Pass-1");
// Enough to pass the protocol's 1,000-message pages many times over.
constexpr int ManyMessages = 10000;

// Runs the statement on a connection of its own to the database file, beside
// the program's; false (with the error logged) when it failed.
bool execBeside(const QString &databasePath, const QString &sql)
{
    bool ok = false;
    {
        // The inner block destroys the query and the database handle before removeDatabase(),
        // which Qt wants called when nothing uses the connection any more. The fixed connection
        // name can then be added again by the next call.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("beside"));
        database.setDatabaseName(databasePath);
        if (database.open()) {
            QSqlQuery query(database);
            ok = query.exec(sql);
            if (!ok)
                qWarning().noquote() << sql << query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("beside"));
    return ok;
}

enum class Client { Curl, Qt };

// A client of the protocol logged in to the program over TLS, trusting the
// test CA alone, as the messenger's client does.
class ProgramClient {
public:
    // Goes through three waited steps, connection, handshake and login, and returns false at the
    // first that fails. The user id is set only at the end, so on a fresh client it stays 0 after
    // a failure, and renewedToken() needs a login that succeeded.
    bool logIn(const TestPeer &server, const QString &userName, const QString &password)
    {
        m_client.connectToHostEncrypted(server.host(), server.port(), {TestCa::instance().caCertificate()},
                                        QStringLiteral("localhost"));
        if (!m_client.waitForConnected(RequestTimeoutMs))
            return false;
        const auto handshake = ask<HandshakeResponse>(
            HandshakeRequest(nextRequestId(), ProtocolVersion, HostPort(server.host(), server.port())));
        if (!handshake || handshake->error().errorCode() != ResponseErrorCode::NoError)
            return false;
        const auto login = ask<LoginResponse>(
            LoginRequest(nextRequestId(), userName, password, ClientOsType::LinuxDesktop, QString(), true));
        if (!login || login->status() != LoginResponseStatus::Success)
            return false;
        m_userId = login->userId();
        return true;
    }

    // The answer of type T to the request, waited for; null after the time-out.
    template <class T, class R>
    QSharedPointer<T> ask(const R &request)
    {
        m_client.send(request);
        QSharedPointer<T> found;
        LoopbackProtocolClient::waitUntil(
            [&] {
                // The whole list is searched again at each poll. The type is compared first
                // because the cast to T relies on it, and the request id then tells this answer
                // from others of the same type.
                for (const QSharedPointer<NetworkMessage> &message : m_client.messages()) {
                    if (message->type() == T().type()
                        && static_cast<const T &>(*message).requestId() == request.requestId())
                        found = qSharedPointerCast<T>(message);
                }
                return !found.isNull();
            },
            RequestTimeoutMs);
        // Events of the rooms pile up otherwise.
        m_client.takeMessages();
        // The shared pointer keeps the answer alive after the list is emptied. Answers to other
        // requests are dropped with the list, so requests made through this method have to go one
        // at a time.
        return found;
    }

    // The user's own web API token, as the client renews it.
    QByteArray renewedToken()
    {
        // The time passed is one day ahead: 24 * 3600 * 1000 is 86,400,000 ms, which still fits an
        // int before it is added to the 64-bit clock value.
        const auto renewed = ask<RenewWebApiAccessTokenResponse>(RenewWebApiAccessTokenRequest(
            nextRequestId(), m_userId, QDateTime::currentMSecsSinceEpoch() + 24 * 3600 * 1000));
        // No answer gives an empty token, which initTestCase() refuses for each of the four users.
        return renewed ? renewed->webApiAccessToken() : QByteArray();
    }

    // Every attachment record of the room.
    AttachmentList attachmentsIn(qint64 roomId)
    {
        // The records are fetched in two steps, first the ids in the range from 1 to the largest
        // 64-bit number, then the records of those ids. With no ids the second request is left
        // out.
        const auto ids = ask<AttachmentIdToLastModifiedResponse>(AttachmentIdToLastModifiedRequest(
            nextRequestId(), roomId, EntityIdRange(1, std::numeric_limits<qint64>::max())));
        if (!ids || ids->attachmentIdToLastModifiedMap().isEmpty())
            return AttachmentList();
        const auto records = ask<AttachmentsResponse>(
            AttachmentsRequest(nextRequestId(), ids->attachmentIdToLastModifiedMap().keys().toVector()));
        return records ? records->attachments() : AttachmentList();
    }

    // The first id is 1, and no id comes twice from one client object, which ask() needs to match
    // answers to requests.
    qint32 nextRequestId() { return ++m_requestId; }
    qint64 userId() const { return m_userId; }
    LoopbackProtocolClient &client() { return m_client; }

private:
    LoopbackProtocolClient m_client;
    qint32 m_requestId = 0;
    qint64 m_userId = 0;
};

} // namespace

// Needed for the "client" column and QFETCH, which handle the value through Qt's meta-type system.
// The macro has to stand at global scope, after the namespace that holds the enum.
Q_DECLARE_METATYPE(Client)

// The server program over TLS with the test CA's certificate: its users,
// rooms and messages made by protocol clients logged in with the initial
// passwords, its endpoints asked by curl and by Qt's network access manager
// with the tokens those clients renewed, both trusting that CA alone.
class WebApiEndToEndTest : public QObject {
    Q_OBJECT

private:
    TestPeer m_server;
    // Stays logged in from initTestCase() to cleanupTestCase(), as tests use it to list
    // attachments and manyMessages() to write.
    ProgramClient m_admin;
    // The tokens are kept as raw bytes; bearer() turns them into hexadecimal text for the header.
    QByteArray m_adminToken;
    QByteArray m_plainToken;
    // Renewed while the account was active; initTestCase() suspends the user afterwards, and
    // errors_data() expects the token to be refused.
    QByteArray m_inactiveToken;
    QByteArray m_roomlessToken;
    qint64 m_plainUserId = 0;
    // Of the administrator and the plain user.
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
    // Of the administrator and the inactive user.
    qint64 m_privateRoom = 0;
    // One manager serves all requests of the Qt client, so it can keep a connection open from one
    // request to the next, as multipartThenGetWithQt() wants.
    std::unique_ptr<QNetworkAccessManager> m_manager;
    // Filled by the sslErrors handler and not cleared, so after one TLS error the later requests
    // of the Qt client fail in ask() too.
    QStringList m_tlsErrors;

    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_server.port()) + path;
    }

    // curl's answer with its head; curl fails on any TLS error.
    HttpAnswer curl(const QStringList &arguments)
    {
        QProcess process;
        // --include puts the head in front of the body on standard output. The empty Expect header
        // stops curl from asking for a 100 Continue answer, whose head would come first and be
        // taken for the real one where the output is split below.
        process.start(QStringLiteral("curl"),
                      QStringList {"--silent", "--show-error", "--include", "--cacert",
                                   TestCa::instance().caCertificatePath(), "--header", "Expect:"}
                          + arguments);
        // Without --fail, curl exits with 0 for error statuses too, so a 400 or 500 comes back as
        // a normal answer. A failed transfer or a time-out gives a default HttpAnswer.
        if (!process.waitForFinished(RequestTimeoutMs) || process.exitCode() != 0) {
            qWarning().noquote() << "curl failed:" << process.readAllStandardError();
            return HttpAnswer();
        }
        const QByteArray out = process.readAllStandardOutput();
        // The first blank line ends the head. For the line "HTTP/1.1 200 OK" and one header "A:
        // b", headEnd is 15 + 2 + 4 = 21, and the body starts 4 bytes later, at 25.
        const int headEnd = out.indexOf("\r\n\r\n");
        HttpAnswer answer = parsedHead(out.left(headEnd));
        answer.body = out.mid(headEnd + 4);
        return answer;
    }

    // The bytes 0A and FF, for example, become "Bearer 0aff".
    QByteArray bearer(const QByteArray &token) const { return "Bearer " + token.toHex(); }

    // One request with the token through the client; a body of the content
    // type when not empty.
    HttpAnswer ask(Client client, const QByteArray &method, const QString &path, const QByteArray &token,
                   const QByteArray &body = QByteArray(), const QByteArray &contentType = "application/json")
    {
        if (client == Client::Curl) {
            QStringList arguments {"--request", QString::fromLatin1(method), "--header",
                                   QString::fromLatin1("Authorization: " + bearer(token))};
            if (!body.isEmpty()) {
                // The body travels through a file because --data-binary sends its bytes unchanged,
                // line breaks included, which a multipart body depends on. The same file is
                // overwritten by each request, which works as curl has ended before the next one
                // starts.
                const QString file = m_server.folder() + QStringLiteral("/body.bin");
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size())
                    return HttpAnswer();
                // Closing writes out what is still buffered, so that curl reads the whole body.
                out.close();
                arguments << "--header" << QString::fromLatin1("Content-Type: " + contentType) << "--data-binary"
                          << "@" + file;
            }
            return curl(arguments << url(path));
        }
        QNetworkRequest request {QUrl(url(path))};
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // This replaces the list of authorities for the request, so a certificate signed by one of
        // the system's authorities would not be accepted either.
        ssl.setCaCertificates({TestCa::instance().caCertificate()});
        request.setSslConfiguration(ssl);
        request.setRawHeader("Authorization", bearer(token));
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // Qt leaves deleting a reply to the caller. The unique_ptr does so on each way out, also
        // for a reply that is still running after the time-out.
        std::unique_ptr<QNetworkReply> reply(m_manager->sendCustomRequest(request, method, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(RequestTimeoutMs, &loop, &QEventLoop::quit);
        // The loop ends by the finished signal or by the timer, whichever is first. A reply that
        // is already finished must not enter it, since its signal would not come again and the
        // wait would last the full time-out.
        if (!reply->isFinished())
            loop.exec();
        HttpAnswer answer;
        // A refusal by the server is a finished reply as well, so it passes this check and its
        // status and body are read below; only a time-out or a recorded TLS error ends here.
        if (!reply->isFinished() || !m_tlsErrors.isEmpty()) {
            qWarning().noquote() << "no answer:" << reply->errorString() << m_tlsErrors;
            return answer;
        }
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.headers = reply->rawHeaderPairs();
        answer.body = reply->readAll();
        return answer;
    }

    // Reads with the administrator's token, since the administrator belongs to every room that the
    // tests count. The web API lists messages by ascending id, so callers take the last element as
    // the newest.
    QJsonArray messagesIn(qint64 roomId)
    {
        const HttpAnswer answer = checkedAnswer(ask(Client::Curl, "GET", textMessagesPath(roomId), m_adminToken));
        return QJsonDocument::fromJson(answer.body).object().value("text_messages").toArray();
    }

    // Reads the program's own storage folder directly, with the path worked out by the server's
    // AttachmentStorage. A file that cannot be opened gives an empty array, which then differs
    // from the content a test expects.
    QByteArray storedBytes(qint64 attachmentId)
    {
        AttachmentStorage storage(m_server.folder() + QStringLiteral("/storage/attachments"));
        QFile file(storage.attachmentFilePathName(attachmentId).filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The name "parts" gives the rows "parts (curl)" and "parts (Qt)". The client goes in first,
    // so a data function has to add the "client" column ahead of its others, and the callback
    // appends the remaining values in column order.
    static void addClientRows(const char *name, const std::function<void(QTestData &)> &row)
    {
        for (Client client : {Client::Curl, Client::Qt}) {
            QTestData &data =
                QTest::newRow(qPrintable(QString::fromLatin1(name) + (client == Client::Curl ? " (curl)" : " (Qt)")))
                << client;
            row(data);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(TestCa::instance().isValid());
        QVERIFY2(startServerProgramOverTls(&m_server, "[initialAccountPasswords]\nadmin=" + AdminPassword.toUtf8()
                                                          + "\ngeneratedUsers=Users-Pass-1\n"),
                 qPrintable(m_server.errorString()));
        m_manager = std::make_unique<QNetworkAccessManager>();
        // The handler just records the errors. It does not call ignoreSslErrors(), so the
        // connection still fails.
        connect(m_manager.get(), &QNetworkAccessManager::sslErrors, this,
                [this](QNetworkReply *, const QList<QSslError> &errors) {
                    for (const QSslError &error : errors)
                        m_tlsErrors << error.errorString();
                });
        QVERIFY2(m_admin.logIn(m_server, "admin", AdminPassword), m_server.output().constData());

        // The administrator makes the accounts and the rooms.
        const auto makeUser = [this](const QString &name) {
            // The password follows from the name: "plain" gets "plain-Pass-1", which the logins
            // further down repeat. An unanswered request gives 0, and the check after the three
            // calls fails on it.
            const auto created =
                m_admin.ask<CreateUserResponse>(CreateUserRequest(m_admin.nextRequestId(), name, name + "-Pass-1"));
            return created ? created->createdUser().userId() : 0;
        };
        m_plainUserId = makeUser("plain");
        const qint64 inactiveUserId = makeUser("inactive");
        QVERIFY(m_plainUserId > 0 && inactiveUserId > 0 && makeUser("roomless") > 0);
        const auto makeRoom = [this](const QString &name) {
            const auto created =
                m_admin.ask<CreatePublicRoomResponse>(CreatePublicRoomRequest(m_admin.nextRequestId(), name));
            // A room counts as made only once the plain user is in it too. A failure of either
            // request ends in 0, which the check below catches.
            const qint64 roomId = created ? created->createdRoomId() : 0;
            const auto added = m_admin.ask<AddUserToPublicRoomResponse>(
                AddUserToPublicRoomRequest(m_admin.nextRequestId(), m_plainUserId, roomId));
            return added && added->error().errorCode() == ResponseErrorCode::NoError ? roomId : 0;
        };
        m_room = makeRoom("Web room");
        m_otherRoom = makeRoom("Other web room");
        QVERIFY(m_room > 0 && m_otherRoom > 0);
        const auto privateRoom =
            m_admin.ask<CreatePrivateRoomResponse>(CreatePrivateRoomRequest(m_admin.nextRequestId(), inactiveUserId));
        QVERIFY(privateRoom && privateRoom->error().errorCode() == ResponseErrorCode::NoError);

        TextMessageProperties issue;
        issue.setIssueAssignees({7, 12});
        TextMessageProperties meeting;
        // The duration is 90 * 60 + 30 = 5,430 seconds, in milliseconds: one hour, 30 minutes and
        // 30 seconds. The web API shows it as 01:30, so protocolMessagesWithQt() also covers that
        // the seconds are dropped.
        meeting.setDateTimeDuration(DateTimeDuration(1700000000000, (90 * 60 + 30) * 1000));
        for (const auto &message : {qMakePair(TextMessageType(TextMessageType::Issue), issue),
                                    qMakePair(TextMessageType(TextMessageType::Meeting), meeting)}) {
            const auto created = m_admin.ask<CreateTextMessageResponse>(
                CreateTextMessageRequest(m_admin.nextRequestId(), m_room, 0, message.first, TextMarkupType::TextPlain,
                                         message.first.name(), message.second.toByteArray()));
            QVERIFY(created && created->createdTextMessageId() > 0);
        }

        // Each user's client renews its own token; then one account stops.
        m_adminToken = m_admin.renewedToken();
        // These three clients last until the end of this function; the tests afterwards use their
        // tokens alone, with no protocol session of those users open.
        ProgramClient plain;
        QVERIFY(plain.logIn(m_server, "plain", "plain-Pass-1"));
        m_plainToken = plain.renewedToken();
        ProgramClient inactive;
        QVERIFY(inactive.logIn(m_server, "inactive", "inactive-Pass-1"));
        m_inactiveToken = inactive.renewedToken();
        ProgramClient roomless;
        QVERIFY(roomless.logIn(m_server, "roomless", "roomless-Pass-1"));
        m_roomlessToken = roomless.renewedToken();
        QVERIFY(!m_adminToken.isEmpty() && !m_plainToken.isEmpty() && !m_inactiveToken.isEmpty()
                && !m_roomlessToken.isEmpty());
        // This comes after the inactive user's login and token, because errors() wants a token
        // that was issued before the suspension.
        const auto stopped = m_admin.ask<SetUserStatusResponse>(
            SetUserStatusRequest(m_admin.nextRequestId(), inactiveUserId, UserStatus::Suspended));
        QVERIFY(stopped && stopped->error().errorCode() == ResponseErrorCode::NoError);

        // The private room's id, which its creation does not answer.
        const HttpAnswer rooms = checkedAnswer(ask(Client::Curl, "GET", "/api/v1/rooms", m_adminToken));
        for (const QJsonValue &room : QJsonDocument::fromJson(rooms.body).object().value("rooms").toArray()) {
            // Ids are strings in the JSON, hence toString() before the conversion. A text that is
            // no number would give 0 and fail the check after the loop.
            if (room.toObject().value("type").toString() == "Private")
                m_privateRoom = room.toObject().value("id").toString().toLongLong();
        }
        QVERIFY(m_privateRoom > 0);
    }
    void cleanupTestCase()
    {
        // The manager with its kept connections goes first, then the administrator's connection,
        // so both have let go before the program is told to stop.
        m_manager.reset();
        m_admin.client().disconnectFromHost();
        // Stopped cleanly, and in the sanitizer build free of ASan and LSan reports.
        QCOMPARE(m_server.stop(), 0);
    }

    void serverHealthWithCurl()
    {
        const HttpAnswer answer = checkedAnswer(ask(Client::Curl, "GET", "/api/v1/server-health", m_adminToken));
        QCOMPARE(answer.status, 200);
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order. The
        // comparison is exact: an added key fails it as much as a missing one.
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().keys(),
                 (QStringList {"health", "http_response_status_code", "max_protocol_version", "min_protocol_version",
                               "server_version"}));
    }

    void roomsOfUserInNoRoom_data()
    {
        QTest::addColumn<Client>("client");
        addClientRows("no room", [](QTestData &) {});
    }
    void roomsOfUserInNoRoom()
    {
        QFETCH(Client, client);
        const HttpAnswer answer = checkedAnswer(ask(client, "GET", "/api/v1/rooms", m_roomlessToken));
        QCOMPARE(answer.status, 200);
        // Compared as parsed objects, so spacing and key order in the answer do not matter, while
        // an extra key does.
        QCOMPARE(QJsonDocument::fromJson(answer.body).object(),
                 QJsonDocument::fromJson(R"({"http_response_status_code": 200, "rooms": []})").object());
    }

    // The protocol's issue and meeting as the web API shows them.
    void protocolMessagesWithQt()
    {
        const HttpAnswer answer = checkedAnswer(ask(Client::Qt, "GET", textMessagesPath(m_room), m_plainToken));
        QCOMPARE(answer.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(answer.body).object().value("text_messages").toArray();
        // Holds only as long as no earlier test writes into this room; Qt Test runs the slots in
        // the order of their declaration.
        QCOMPARE(list.size(), 2);
        // Ascending ids: the issue was written first.
        const QJsonObject issue = list.at(0).toObject();
        const QJsonObject meeting = list.at(1).toObject();
        // The assignees come as one string that looks like an array, not as a JSON array.
        QCOMPARE(issue.value("issue_assignees"), QJsonValue("[7,12]"));
        // The plain user asks, but the id shown is that of the author, the administrator.
        QCOMPARE(issue.value("user_id"), QJsonValue(QString::number(m_admin.userId())));
        // The start, 1700000000000 ms, is 22:13:20 UTC on that day; the answer leaves out the
        // seconds here as well.
        QCOMPARE(meeting.value("date_time_duration"), QJsonValue("2023-11-14 22:13 01:30"));
        // A message that was not edited shows the time 0, the start of the epoch.
        QCOMPARE(meeting.value("last_edited"), QJsonValue("1970-01-01 00:00:00.000"));
    }

    // curl's own multipart form and a JSON body.
    void postWithCurl()
    {
        const QString path = textMessagesPath(m_otherRoom);
        QCOMPARE(checkedAnswer(ask(Client::Curl, "POST", path, m_plainToken, R"({"content": "curl says hi"})")).body,
                 okBody({}));
        const QString file = m_server.folder() + QStringLiteral("/upload.bin");
        QFile upload(file);
        QVERIFY(upload.open(QIODevice::WriteOnly));
        upload.write(QByteArray(70000, 'z'));
        upload.close();
        // Calls curl() directly, since ask() sends a body that is ready made. Here curl builds the
        // multipart body and its boundary itself, types the first part as JSON and attaches the
        // file under its own name.
        const HttpAnswer answer = checkedAnswer(curl(
            {"--header", QString::fromLatin1("Authorization: " + bearer(m_plainToken)), "--form",
             "message={\"content\": \"with a file\"};type=application/json", "--form", "file=@" + file, url(path)}));
        QCOMPARE(answer.body, okBody({}));
        QStringList texts;
        for (const QJsonValue &message : messagesIn(m_otherRoom))
            texts << message.toObject().value("text").toString();
        QVERIFY2(texts.contains("curl says hi") && texts.contains("with a file"), qPrintable(texts.join('|')));
    }

    // A multipart POST, then a GET on the same kept connection.
    void multipartThenGetWithQt()
    {
        const QString path = textMessagesPath(m_room);
        QCOMPARE(checkedAnswer(ask(Client::Qt, "POST", path, m_plainToken,
                                   multipartBody({jsonPart(R"({"content": "from Qt"})"), filePart("qt.txt", "Qt")}),
                                   MultipartContentType))
                     .status,
                 200);
        // Had the server left a part of the multipart body unread on the kept connection, it would
        // take those bytes for the start of this request.
        const HttpAnswer answer = checkedAnswer(ask(Client::Qt, "GET", path, m_plainToken));
        const QJsonArray messages = QJsonDocument::fromJson(answer.body).object().value("text_messages").toArray();
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.last().toObject().value("text").toString(), QStringLiteral("from Qt"));
    }

    // A part without a file name is no file, a zero-size file is skipped,
    // and the sent checksum is the one stored.
    void multipartParts_data()
    {
        QTest::addColumn<Client>("client");
        addClientRows("parts", [](QTestData &) {});
    }
    void multipartParts()
    {
        QFETCH(Client, client);
        // The same object makes the parts and later verifies what was stored, so it has to live
        // through the whole test.
        const MixedUpload upload;
        // The row's name is part of the text, so the messages of the curl row and the Qt row can
        // be told apart in the shared room.
        const QString text = QStringLiteral("parts by ") + QTest::currentDataTag();
        const HttpAnswer answer =
            checkedAnswer(ask(client, "POST", textMessagesPath(m_room), m_plainToken,
                              multipartBody(upload.parts(QJsonDocument(QJsonObject {{"content", text}}).toJson())),
                              MultipartContentType));
        QCOMPARE(answer.body, okBody({}));
        const QJsonObject message = messagesIn(m_room).last().toObject();
        QCOMPARE(message.value("text").toString(), text);
        AttachmentList attachments;
        // The protocol lists the attachments of the whole room, including those of earlier tests,
        // so they are narrowed down to the ones that belong to the new message.
        for (const Attachment &attachment : m_admin.attachmentsIn(m_room)) {
            if (attachment.textMessageId() == message.value("id").toString().toLongLong())
                attachments << attachment;
        }
        upload.verify(attachments, [this](qint64 attachmentId) { return storedBytes(attachmentId); });
    }

    void shareFiles_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("jsonLast");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QVector<int>>("newMessages"); // the room, the private one, the other room
        // Qt Test calls data functions after initTestCase(), so the room ids are already set here.
        const QString room = QString::number(m_room);
        const QString other = QString::number(m_otherRoom);
        const QString privateRoom = QString::number(m_privateRoom);
        addClientRows("roomId room, x, other", [&](QTestData &row) {
            // The value x is no number and is passed over, and rid does not count while roomId is
            // given. So the first and the third room get a message each and the private room gets
            // none: 1, 0, 1.
            row << "roomId=" + room + "&roomId=x&roomId=" + other + "&rid=" + privateRoom << false << okBody({})
                << QVector<int> {1, 0, 1};
        });
        addClientRows("only rid, JSON part last", [&](QTestData &row) {
            // Without any roomId, rid names the room.
            row << "rid=" + other << true << okBody({}) << QVector<int> {0, 0, 1};
        });
        addClientRows("second of three refused", [&](QTestData &row) {
            // The rooms are served in the order of the query. The first one keeps its message
            // although the answer is an error, and the room after the refused one is not reached:
            // 1, 0, 0.
            row << "roomId=" + room + "&roomId=" + privateRoom + "&roomId=" + other << false
                << errorBody(500, "Permission denied.") << QVector<int> {1, 0, 0};
        });
    }
    void shareFiles()
    {
        QFETCH(Client, client);
        QFETCH(QString, query);
        QFETCH(bool, jsonLast);
        QFETCH(QByteArray, reply);
        QFETCH(QVector<int>, newMessages);
        // Same order as the counts in the newMessages column; the loops below pair them by index.
        const QVector<qint64> rooms {m_room, m_privateRoom, m_otherRoom};
        QVector<int> messagesBefore;
        QVector<QSet<qint64>> attachmentsBefore;
        for (qint64 roomId : rooms) {
            messagesBefore << messagesIn(roomId).size();
            // Earlier rows leave files of the same names in these rooms, so the new attachments
            // are told apart by id and not by name.
            QSet<qint64> ids;
            for (const Attachment &attachment : m_admin.attachmentsIn(roomId))
                ids.insert(attachment.attachmentId());
            attachmentsBefore << ids;
        }
        QList<Part> parts {filePart("one.txt", "first file"), filePart("two.txt", "second file")};
        // share-files takes the JSON part in either position. The text-messages endpoint refuses
        // it when it is not first, which errors_data() covers.
        if (jsonLast)
            parts.append(jsonPart(R"({"content": "shared"})"));
        else
            parts.prepend(jsonPart(R"({"content": "shared"})"));
        const HttpAnswer answer = checkedAnswer(ask(client, "POST", "/api/v1/share-files?" + query, m_plainToken,
                                                    multipartBody(parts), MultipartContentType));
        QCOMPARE(QString::fromUtf8(answer.body), QString::fromUtf8(reply));
        for (int i = 0; i < rooms.size(); ++i) {
            QCOMPARE(messagesIn(rooms.at(i)).size() - messagesBefore.at(i), newMessages.at(i));
            int added = 0;
            for (const Attachment &attachment : m_admin.attachmentsIn(rooms.at(i))) {
                if (attachmentsBefore.at(i).contains(attachment.attachmentId()))
                    continue;
                ++added;
                QCOMPARE(storedBytes(attachment.attachmentId()),
                         attachment.fileName() == "one.txt" ? QByteArray("first file") : QByteArray("second file"));
            }
            // Both files go with each new message, so a room with one new message has to show two
            // new attachments and a room with none has to show none.
            QCOMPARE(added, 2 * newMessages.at(i));
        }
    }

    // Every refusal is an error of two keys typed as JSON, never 200.
    void errors_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray json = R"({"content": "x"})";
        const QByteArray multipart = multipartBody({jsonPart(json), filePart("a.txt", "aaa")});
        const QString privateMessages = textMessagesPath(m_privateRoom);
        const QByteArray denied = errorBody(500, "Permission denied.");
        const auto add = [&](const char *name, const QByteArray &method, const QString &path, const QByteArray &token,
                             const QByteArray &body, const QByteArray &reply) {
            // Appends the values in the order of the columns above, after the client that
            // addClientRows() puts in, and so makes two rows of each case.
            addClientRows(name, [&](QTestData &row) { row << method << path << token << body << reply; });
        };
        add("plain user's server health", "GET", "/api/v1/server-health", m_plainToken, {},
            errorBody(500, "Permission denied: Admin rights required."));
        // The expected text names both ids, so it is built from those that the set-up received.
        add("non-member's GET of a private room", "GET", privateMessages, m_plainToken, {},
            errorBody(500, QStringLiteral("Permission denied: UserToRoomRelation not found by userId=%1 and roomId=%2.")
                               .arg(m_plainUserId)
                               .arg(m_privateRoom)));
        add("non-member's POST into a private room", "POST", privateMessages, m_plainToken, json, denied);
        add("non-member's multipart POST into a private room", "POST", privateMessages, m_plainToken, multipart,
            denied);
        add("non-member's share-files into a private room", "POST",
            "/api/v1/share-files?roomId=" + QString::number(m_privateRoom), m_plainToken, multipart, denied);
        // The answer is the same as for a private room of others, so it does not tell whether a
        // room exists.
        add("POST into a room that does not exist", "POST", textMessagesPath(999999), m_plainToken, json, denied);
        // The suspension ended the token with the sessions.
        add("user suspended since", "GET", "/api/v1/rooms", m_inactiveToken, {},
            errorBody(400, "Wrong Bearer, renew Web API Access Token in client application"));
        // The number has 20 digits, while the largest signed 64-bit value, 9223372036854775807,
        // has 19. The path itself is refused with 400 before any question of membership comes up.
        add("room id beyond 64 bits", "GET", "/api/v1/rooms/99999999999999999999/text-messages", m_plainToken, {},
            errorBody(400, "Path Parse Error"));
        add("POST without body", "POST", textMessagesPath(m_room), m_plainToken, {},
            errorBody(400, "Empty request body"));
        // The same two parts as in the multipart body above, in reverse order.
        add("first part not JSON", "POST", textMessagesPath(m_room), m_plainToken,
            multipartBody({filePart("a.txt", "aaa"), jsonPart(json)}), errorBody(400, "Text message part required"));
    }
    void errors()
    {
        QFETCH(Client, client);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, reply);
        // The POST rows that name an existing room aim at one of these two, so a request that was
        // refused but stored all the same would change the sum.
        const int before = messagesIn(m_privateRoom).size() + messagesIn(m_room).size();
        // A multipart body starts with the two dashes of its first boundary and the JSON body with
        // a brace, which is enough to choose the content type.
        const HttpAnswer answer =
            checkedAnswer(ask(client, method, path, token, body,
                              body.startsWith("--") ? MultipartContentType : QByteArray("application/json")));
        QCOMPARE(QString::fromUtf8(answer.body), QString::fromUtf8(reply));
        QCOMPARE(messagesIn(m_privateRoom).size() + messagesIn(m_room).size(), before);
    }

    // Every message of a room, beyond the protocol's pages of 1,000, and
    // clients that leave during that answer leave the program serving.
    void manyMessages()
    {
        // A room of its own keeps these messages out of the lists that other tests read again and
        // again.
        const auto created = m_admin.ask<CreatePublicRoomResponse>(
            CreatePublicRoomRequest(m_admin.nextRequestId(), QStringLiteral("Many messages")));
        QVERIFY(created && created->createdRoomId() > 0);
        const qint64 roomId = created->createdRoomId();
        // Pipelined: all requests at once, then their answers counted.
        LoopbackProtocolClient &client = m_admin.client();
        int answered = 0;
        // The lambda holds a reference to the local counter, so the connection has to be cut
        // before this function returns.
        const QMetaObject::Connection counting =
            connect(&client, &LoopbackProtocolClient::messageDecoded, this, [&answered](const NetworkMessage &message) {
                if (message.type() == CreateTextMessageResponse().type()
                    && static_cast<const CreateTextMessageResponse &>(message).createdTextMessageId() > 0)
                    ++answered;
            });
        // The answers are counted from the signal, so the client need not keep 10,000 of them in
        // its list.
        client.setKeepsMessages(false);
        for (int i = 0; i < ManyMessages; ++i)
            client.send(CreateTextMessageRequest(m_admin.nextRequestId(), roomId, 0, TextMessageType::Regular,
                                                 TextMarkupType::TextPlain, QString::number(i), QByteArray()));
        const bool allAnswered =
            LoopbackProtocolClient::waitUntil([&answered] { return answered == ManyMessages; }, RequestTimeoutMs);
        // The connection is cut and the keeping of messages switched on again before the check,
        // since a failed QVERIFY2 returns at once. ask() finds its answers among the kept messages
        // and would time out in later tests without them.
        disconnect(counting);
        client.setKeepsMessages(true);
        QVERIFY2(allAnswered, qPrintable(QString::number(answered)));

        QCOMPARE(messagesIn(roomId).size(), ManyMessages);

        // Written by hand because the request goes out through a raw socket, which can be dropped
        // at a chosen moment. The blank line at the end completes the request, so the server
        // starts on its answer.
        const QByteArray get = "GET " + textMessagesPath(roomId)
                               + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + bearer(m_adminToken) + "\r\n\r\n";
        for (int i = 0; i < 3; ++i) {
            LoopbackProtocolClient leaving;
            leaving.connectToHostEncrypted(m_server.host(), m_server.port(), {TestCa::instance().caCertificate()});
            QVERIFY(leaving.waitForConnected(RequestTimeoutMs));
            leaving.sendRaw(get);
            QVERIFY(leaving.socket()->waitForBytesWritten(RequestTimeoutMs));
            // The three clients leave 0, 20 and 40 ms after their request went out, so the break
            // can meet the answer at different stages. abort() drops the connection at once,
            // without waiting for pending data.
            QTest::qWait(i * 20);
            leaving.socket()->abort();
        }
        // Gives the program time to run into the closed connections before it is checked; the
        // request after that shows that it not only runs but still answers.
        QTest::qWait(200);
        QVERIFY(m_server.isRunning());
        QCOMPARE(checkedAnswer(ask(Client::Qt, "GET", "/api/v1/rooms", m_plainToken)).status, 200);
    }

    // A write that fails mid-statement, before any COMMIT, as one does on a
    // full disk: the request is answered 503 and nothing of it is stored
    // (the program's event guard undoes its writes and says so), and the
    // next one is served. A trigger made beside the program fails the
    // insert (the page limit that fills a file early is the program's own
    // connection's): ABORT fails the statement alone, ROLLBACK drops the
    // transaction with it, as SQLite may on a full disk.
    void storageFailureStoresNothing_data()
    {
        QTest::addColumn<QString>("table"); // whose insert fails
        QTest::addColumn<qint64>("failingRoom");
        QTest::addColumn<QString>("raise");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("guardLine");
        const QString text = QString::fromLatin1(textMessagesPath(m_room));
        const QString share = QStringLiteral("/api/v1/share-files?roomId=%1&roomId=%2").arg(m_room).arg(m_otherRoom);
        const QByteArray json = R"({"content": "not to be stored"})";
        const QByteArray withFile = multipartBody({jsonPart(json), filePart("lost.txt", "lost file")});
        // The program's output names two outcomes: its writes undone when just the statement
        // failed, and lost when SQLite had already dropped the transaction.
        const QString undone = QStringLiteral("- the event's writes are undone");
        const QString lost = QStringLiteral("- the writes of this turn are lost");
        QTest::newRow("message, statement fails") << "TEXT_MESSAGE" << m_room << "ABORT" << text << json << undone;
        QTest::newRow("message, transaction dropped") << "TEXT_MESSAGE" << m_room << "ROLLBACK" << text << json << lost;
        QTest::newRow("attachment after its message")
            << "ATTACHMENT" << m_room << "ABORT" << text << withFile << undone;
        // The first room's message goes in before the second room fails, and it has to vanish too.
        // This differs from a room refused for lack of permission in shareFiles(), where the
        // earlier room keeps its message.
        QTest::newRow("shared files, second room fails")
            << "TEXT_MESSAGE" << m_otherRoom << "ABORT" << share << withFile << undone;
    }
    void storageFailureStoresNothing()
    {
        QFETCH(QString, table);
        QFETCH(qint64, failingRoom);
        QFETCH(QString, raise);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, guardLine);
        const QString database = m_server.folder() + QStringLiteral("/storage/tolvar_server_database_v9.db");
        const QByteArray contentType = body.startsWith("--") ? MultipartContentType : QByteArray("application/json");
        // Messages and attachments of both rooms.
        const auto stored = [this] {
            // Four numbers, messages and attachments of the first room and then of the other, so
            // one comparison shows that neither kind was stored in either room.
            QVector<int> counts;
            for (qint64 roomId : {m_room, m_otherRoom})
                counts << messagesIn(roomId).size() << m_admin.attachmentsIn(roomId).size();
            return counts;
        };
        const QVector<int> before = stored();
        // The condition limits the refusal to one room, so in the shared row the insert for the
        // first room still succeeds.
        QVERIFY(execBeside(database, QStringLiteral("CREATE TRIGGER refuse_web_write BEFORE INSERT ON %1 WHEN "
                                                    "NEW.ROOM_ID = %2 BEGIN SELECT RAISE(%3, 'refused by test'); END")
                                         .arg(table)
                                         .arg(failingRoom)
                                         .arg(raise)));
        // Marks the end of the output so far, so that lines logged for earlier rows are not
        // counted again.
        const int outputBefore = m_server.output().size();
        const HttpAnswer answer = ask(Client::Curl, "POST", path, m_plainToken, body, contentType);
        // The trigger goes before the answer is checked: a failed check returns at once, and a
        // trigger left behind would refuse the inserts of the rows that follow.
        QVERIFY(execBeside(database, QStringLiteral("DROP TRIGGER refuse_web_write")));
        QCOMPARE(answer.status, 503);
        QCOMPARE(QString::fromUtf8(checkedAnswer(answer).body),
                 QString::fromUtf8(
                     errorBody(503, QLatin1String(http_request_processor_impl::ReplyGate::ChangeNotSavedText))));
        QCOMPARE(stored(), before);
        const auto newOutput = [&] { return QString::fromLocal8Bit(m_server.output().mid(outputBefore)); };
        // The log line may reach this process later than the HTTP answer, so the comparison is
        // tried again for a while. The count of exactly one also fails if the guard reports twice.
        QTRY_COMPARE(newOutput().count(guardLine), 1);
        QCOMPARE(newOutput().count(QStringLiteral("StorageException at")), 1);

        // The same request is sent once more without the trigger. Its success shows that the
        // failure left nothing behind, such as an open transaction, that would block the next
        // write.
        const int messagesBefore = messagesIn(failingRoom).size();
        QCOMPARE(checkedAnswer(ask(Client::Curl, "POST", path, m_plainToken, body, contentType)).body, okBody({}));
        QCOMPARE(messagesIn(failingRoom).size(), messagesBefore + 1);
        QVERIFY(m_server.isRunning());
    }
};

TOLVAR_TEST_CLASS(WebApiEndToEndTest)
#include "tst_web_api_end_to_end.moc"
