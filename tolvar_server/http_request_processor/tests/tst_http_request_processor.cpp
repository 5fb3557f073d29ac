/*
 * Sends requests through client sockets to a server fixture built anew for each test, and compares
 * status, headers and body of the answers. User 1 starts with a password and a token, user 3 with
 * a password but suspended. A path of no endpoint serves as the probe of authentication: the text
 * "Wrong request path" shows that the credentials were accepted. The tests of remembered checks
 * also read the authenticator's counters, since the answer is the same with or without a
 * derivation. Client and server share this thread, so tests that drive sockets themselves must let
 * the event loop run. The password-check pool outlives a fixture, and a test that changes its
 * bound has to put it back.
 */
#include "http_request_processor/impl/user_authenticator.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "web_api_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <QSemaphore>
#include <QTest>

#include <vector>

using namespace web_api_test;

namespace {

// The "ä" takes two bytes in UTF-8, so each successful Basic login also shows that the name and
// password fields are decoded as UTF-8.
const QByteArray Password = "pässword 1";
// The 16 raw bytes: requests carry them as 32 hex digits, and the server looks them up by their
// SHA-1.
const QByteArray Token = QByteArray::fromHex("0123456789abcdef0123456789abcdef");
// Under the prefix but of no endpoint: a request that passed authentication
// is answered "Wrong request path".
const QByteArray UnroutedPath = "/api/v1/no-endpoint";

// Gives empty bytes when the resource cannot be opened, so a caller comparing bodies has to make
// sure that the page is there.
QByteArray page(const QString &name)
{
    QFile file(QStringLiteral(":/http_request_processor_impl/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The processor over the real engine: preflights, pages, authentication and
// the route table, through real sockets.
class HttpRequestProcessorTest : public QObject {
    Q_OBJECT

private:
    // Each test gets its own engine and authenticator, so the counts of derivations and remembered
    // checks start at zero.
    std::unique_ptr<WebApiFixture> m_fixture;

    static HttpAnswer checked(const HttpAnswer &answer) { return checkedAnswer(answer); }

    http_request_processor_impl::UserAuthenticator *authenticator() const
    {
        // The pointer belongs to the present fixture and must not be kept past cleanup().
        return static_cast<http_request_processor_impl::HttpRequestProcessorImpl *>(m_fixture->httpProcessor())
            ->userAuthenticator();
    }
    // The body of a Basic request of the user with the password.
    QByteArray basicAnswer(const QByteArray &userName, const QByteArray &password = Password) const
    {
        // Returns once the answer has been read, so calls in a row reach the server one after
        // another and the counters can be compared in between.
        return checked(m_fixture->request("GET", UnroutedPath, WebApiFixture::basic(userName + ':' + password))).body;
    }

private slots:
    // Qt Test runs this before each data row too, and skips the test when a QVERIFY here fails.
    void init()
    {
        m_fixture = std::make_unique<WebApiFixture>();
        QVERIFY(m_fixture->open(6));
        m_fixture->setPassword(1, QString::fromUtf8(Password));
        // The password is right, so a refusal of user 3 that names the status comes from the
        // status and not from the password.
        m_fixture->setPassword(3, QString::fromUtf8(Password), UserStatus::Suspended);
        m_fixture->addToken(1, Token);
    }
    // Runs after a failed test as well, so remembered checks and changed users do not reach the
    // next one.
    void cleanup() { m_fixture.reset(); }

    void optionsAnywhereWithoutCredentials_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("root") << QByteArray("/");
        QTest::newRow("route") << QByteArray("/api/v1/rooms");
        QTest::newRow("page") << QByteArray("/styles.css");
        // Neither a page nor a route, and with a query: it still expects the same 200, so the path
        // plays no part in the answer to a preflight.
        QTest::newRow("unknown") << QByteArray("/no/such/thing?x=1");
    }
    void optionsAnywhereWithoutCredentials()
    {
        QFETCH(QByteArray, path);
        // Sent without an Authorization value, as browsers send their preflights.
        const HttpAnswer answer = checked(m_fixture->request("OPTIONS", path));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("Access-Control-Allow-Origin"), QByteArray("*"));
        // Compared byte for byte: a header added to the server's list, or a changed order, needs
        // the same change here.
        QCOMPARE(answer.header("Access-Control-Allow-Headers"),
                 QByteArray("Authorization, Origin, X-Requested-With, Content-Type, Accept, X-Filter"));
        QCOMPARE(answer.header("Access-Control-Allow-Methods"), QByteArray("HEAD, GET, OPTIONS, POST, PUT, DELETE"));
        QCOMPARE(answer.header("Cache-Control"), QByteArray("private, max-age=0, s-maxage=0, no-cache, no-store"));
        QCOMPARE(answer.body, QByteArray());
    }

    void pages_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // The expected bodies are read from the same resources the server serves, so editing a
        // page does not break these rows.
        const QByteArray html = "text/html; charset=utf-8";
        const QByteArray css = "text/css; charset=utf-8";
        QTest::newRow("/") << QByteArray("GET") << QByteArray("/") << 200 << html << page("index.html");
        QTest::newRow("styles") << QByteArray("GET") << QByteArray("/styles.css") << 200 << css << page("styles.css");
        // A POST without a body gets the page just as a GET does; the refusal with 405 is for a
        // POST that declares one.
        QTest::newRow("POST index") << QByteArray("POST") << QByteArray("/index.html") << 200 << html
                                    << page("index.html");
        // The query takes no part in finding the page.
        QTest::newRow("query") << QByteArray("GET") << QByteArray("/styles.css?v=2") << 200 << css
                               << page("styles.css");
        const QByteArray json = "application/json";
        // The text repeats the path as it was sent, neither decoded nor cleaned:
        // "/%2e%2e/styles.css" has to come back with its percent signs.
        const auto missing = [](const char *path) {
            return errorBody(404, QStringLiteral("Resource not found: ") + QLatin1String(path));
        };
        // Page names are matched with their case: "index.html" exists, "Index.html" does not.
        QTest::newRow("capital I") << QByteArray("GET") << QByteArray("/Index.html") << 404 << json
                                   << missing("/Index.html");
        QTest::newRow("up and out") << QByteArray("GET") << QByteArray("/../x.css") << 404 << json
                                    << missing("/../x.css");
        // Cleaned, this path would be "/index.html", which exists; the 404 shows that the server
        // does not clean it.
        QTest::newRow("down and up") << QByteArray("GET") << QByteArray("/a/../index.html") << 404 << json
                                     << missing("/a/../index.html");
        QTest::newRow("empty segment") << QByteArray("GET") << QByteArray("//index.html") << 404 << json
                                       << missing("//index.html");
        // Decoded, the first segment would be "..", the same step up as in the plain row above.
        QTest::newRow("encoded dots") << QByteArray("GET") << QByteArray("/%2e%2e/styles.css") << 404 << json
                                      << missing("/%2e%2e/styles.css");
        // A single backslash goes over the wire; the second one belongs to the C++ literal.
        QTest::newRow("backslash") << QByteArray("GET") << QByteArray("/..\\x.css") << 404 << json
                                   << missing("/..\\x.css");
        QTest::newRow("dot html") << QByteArray("GET") << QByteArray("/.html") << 404 << json << missing("/.html");
    }
    void pages()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // Without this a missing resource would make the expected body empty, and an equally empty
        // answer would pass.
        QVERIFY(!page("index.html").isEmpty());
        // Stored as they are: served whole per request.
        for (const char *name : {"index.html", "styles.css"})
            QCOMPARE(QResource(QStringLiteral(":/http_request_processor_impl/") + QLatin1String(name))
                         .compressionAlgorithm(),
                     QResource::NoCompression);
        // The resource a cleaned path would reach is there.
        QVERIFY(QResource(QStringLiteral(":/http_request_processor_impl/../x.css")).isValid());
        const HttpAnswer answer = checked(m_fixture->request(method, path));
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.header("Content-Type"), contentType);
        QCOMPARE(answer.body, body);
    }

    // Preflights and pages are answered without credentials: one that
    // declares a body is refused with its head, the connection closed, and
    // none of the body is taken in (no byte of it spilled).
    void bodiesOfPagesAndPreflightsRefusedAtTheHead_data()
    {
        // The reply depends on the method: a page asked for with POST or PUT gives 405 and names
        // the permitted methods in Allow, while a GET or a preflight with a body gives 400 and no
        // Allow.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("allow");
        // 300 MiB declared (a plain body 10 MiB, within its bound); the
        // head and 2 MiB of the body are sent.
        const QByteArray declared = "Content-Length: 314572800\r\n\r\n";
        const QByteArray plain = "Content-Type: text/plain\r\nContent-Length: 10485760\r\n\r\n";
        // The blank line that closes "declared" ends the request's head, so the boundary and the
        // part's own headers are already body. The filler written by the test then counts as
        // content of the file.
        const QByteArray multipart =
            "Content-Type: " + MultipartContentType + "\r\n" + declared + "--" + MultipartBoundary
            + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n\r\n";
        const QByteArray host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        QTest::newRow("multipart POST of a page") << "POST /index.html" + host + multipart << 405
                                                  << errorBody(405, "A page takes no body") << QByteArray("GET, HEAD");
        QTest::newRow("plain PUT of /") << "PUT /" + host + plain << 405 << errorBody(405, "A page takes no body")
                                        << QByteArray("GET, HEAD");
        QTest::newRow("GET of a page with a body") << "GET /styles.css" + host + plain << 400
                                                   << errorBody(400, "A page request carries no body") << QByteArray();
        // The path is a real route, so the 400 comes from the body and not from an unknown path.
        QTest::newRow("preflight with a body")
            << "OPTIONS /api/v1/rooms" + host + "Origin: http://127.0.0.1\r\n" + multipart << 400
            << errorBody(400, "A preflight request carries no body") << QByteArray();
    }
    void bodiesOfPagesAndPreflightsRefusedAtTheHead()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, allow);
        std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
        QVERIFY(socket);
        // Far less than the declared length, so the request never becomes complete: an answer
        // within the timeout must have been decided from the head.
        socket->write(head + QByteArray(2 * 1024 * 1024, 'x'));
        const HttpAnswer answer = checked(readAnswer(socket.get(), 10000));
        // Looked at when the answer is in and once more after the disconnect, so a body taken in
        // late would show as well.
        QCOMPARE(http_server_core_impl::spilledBytesInFlight(), qint64(0));
        QCOMPARE(answer.status, status);
        // Compared as text so that a failure prints readable JSON.
        QCOMPARE(QString::fromUtf8(answer.body), QString::fromUtf8(reply));
        QCOMPARE(answer.header("Allow"), allow);
        QCOMPARE(answer.header("Connection"), QByteArray("close"));
        // Waiting on a socket that is already closed returns false, so the state is tested first.
        QVERIFY(socket->state() == QAbstractSocket::UnconnectedState || socket->waitForDisconnected(5000));
        QCOMPARE(http_server_core_impl::spilledBytesInFlight(), qint64(0));
    }

    void authentication_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // A request that passes also ends in 400, for want of an endpoint. The status alone does
        // not tell it from a malformed header; the text does.
        const QString passed = QStringLiteral("Wrong request path");
        const QByteArray user1 = "u1:" + Password;
        QTest::newRow("no header") << QByteArray() << 400 << "The Authorization HTTP-header not found";
        // The absent and the empty header share one reply, as the authenticator tests the value
        // for emptiness only.
        QTest::newRow("empty header") << QByteArray("") << 400 << "The Authorization HTTP-header not found";
        QTest::newRow("Basic") << WebApiFixture::basic(user1) << 400 << passed;
        // The header pattern skips leading blanks, and the scheme is compared without regard to
        // case.
        QTest::newRow("basic, leading blanks") << "  \tbasic " + user1.toBase64() << 400 << passed;
        QTest::newRow("BASIC") << "BASIC " + user1.toBase64() << 400 << passed;
        // A scheme without a parameter fails the header pattern, before the scheme is looked at;
        // "Digest abc" below fits the pattern and is refused for its scheme.
        QTest::newRow("Basic alone") << QByteArray("Basic") << 400 << "Wrong the Authorization HTTP-header value";
        QTest::newRow("Basic and blank") << QByteArray("Basic ") << 400 << "Wrong the Authorization HTTP-header value";
        QTest::newRow("other scheme") << QByteArray("Digest abc") << 400 << "Unsupported Authorization scheme";
        // Splitting at the colon has to give two fields: "u1" gives one, and the next row, with
        // ":x" added, gives three.
        QTest::newRow("no colon") << WebApiFixture::basic("u1") << 400 << "Invalid authentication parameters";
        QTest::newRow("two colons") << WebApiFixture::basic(user1 + ":x") << 400 << "Invalid authentication parameters";
        // "u1:" splits into a name and an empty password, so it reaches the password check and is
        // a failed login with 401, not a malformed request with 400.
        QTest::newRow("empty password") << WebApiFixture::basic("u1:") << 401 << "Invalid password";
        QTest::newRow("wrong password") << WebApiFixture::basic("u1:pässword 2") << 401 << "Invalid password";
        QTest::newRow("no such user") << WebApiFixture::basic("nobody:x") << 401 << "No such user 'nobody'";
        // The status is judged after the password, so this text appears only because the password
        // is right.
        QTest::newRow("suspended, right password")
            << WebApiFixture::basic("u3:" + Password) << 401 << "User status must be active for user u3";
        QTest::newRow("Bearer") << "Bearer " + Token.toHex() << 400 << passed;
        QTest::newRow("BEARER upper-case hex") << "BEARER " + Token.toHex().toUpper() << 400 << passed;
        // Three digits do not make whole bytes, so decoding fails before a token is looked up.
        QTest::newRow("bearer odd length") << QByteArray("bearer abc") << 400 << "The Bearer must be in hex format";
        QTest::newRow("bearer not hex") << QByteArray("Bearer zz") << 400 << "The Bearer must be in hex format";
        // Valid hex for two bytes: it passes the decoding and fails in the lookup, which knows
        // only the token of user 1 here.
        QTest::newRow("unknown token") << QByteArray("Bearer 00ff") << 400
                                       << "Wrong Bearer, renew Web API Access Token in client application";
    }
    void authentication()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Must stand before the request, so that it captures what the server logs while answering.
        test_support::LogCapture log;
        const HttpAnswer answer = checked(m_fixture->request("GET", UnroutedPath, authorization));
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body, errorBody(status, text));
        // A refused name or password is a failed login, logged with the peer.
        const QList<test_support::CapturedLog> failures = log.matching(QStringLiteral("Login failed for user"));
        // In this table the 401 rows are the unknown user, the wrong passwords and the suspended
        // user, one log line each. Rows refused with 400, wrong tokens among them, count as no
        // failed login.
        QCOMPARE(failures.size(), status == 401 ? 1 : 0);
        if (!failures.isEmpty()) {
            QCOMPARE(failures.first().type, QtInfoMsg);
            QVERIFY(failures.first().message.contains(QLatin1String(" from 127.0.0.1: ")));
        }
        for (const QString &secret : {QString::fromUtf8(Password), QString::fromLatin1(Token.toHex()),
                                      QStringLiteral("cookie-value"), QString::fromLatin1(authorization)}) {
            // Very short values are left out, as they could turn up in a log by chance: "Basic"
            // has 5 characters, and an empty text is contained in any message. "Bearer 00ff" has
            // 11 and is searched for.
            if (secret.size() > 6)
                QVERIFY2(!log.anyContains(secret), qPrintable(secret));
        }
    }

    // The stored text itself is no password, and a token outlives its user
    // or their activity only as a refusal.
    void storedFormsAndTokenOwners()
    {
        const QString stored = m_fixture->engine()->userEngine()->findUserByUserId(1).passwordHash();
        // Makes sure that the text sent next is the derived form and not a plain password, which
        // would be accepted.
        QVERIFY(stored.startsWith(QLatin1String("pbkdf2-sha256$")));
        HttpAnswer answer =
            checked(m_fixture->request("GET", UnroutedPath, WebApiFixture::basic("u1:" + stored.toUtf8())));
        QCOMPARE(answer.body, errorBody(401, QStringLiteral("Invalid password")));

        // The token table takes an entry for a user id that the engine does not know. The token is
        // found, the user is not, and that gives 500 instead of "Wrong Bearer".
        const QByteArray goneUsersToken = m_fixture->addToken(99, "token of a user who left");
        answer = checked(m_fixture->request("GET", UnroutedPath, "Bearer " + goneUsersToken));
        QCOMPARE(answer.body, errorBody(500, QStringLiteral("User not found by userId=99.")));

        // Here token and user are both found, and the status check alone refuses the request.
        const QByteArray suspendedToken = m_fixture->addToken(3, "token of a suspended user");
        answer = checked(m_fixture->request("GET", UnroutedPath, "Bearer " + suspendedToken));
        QCOMPARE(answer.body, errorBody(401, QStringLiteral("User status must be active for user u3")));
    }

    // The changes that end a user's sessions end that user's web API token
    // too; others leave it, and no other user's token goes.
    void tokenEndsWithTheSessions_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("isKept");
        QTest::newRow("password") << "password" << false;
        QTest::newRow("rename") << "rename" << false;
        QTest::newRow("suspension") << "suspension" << false;
        QTest::newRow("deletion started") << "deletion started" << false;
        QTest::newRow("deleted") << "deleted" << false;
        // The one row that keeps the token: the name, the stored password and the active status
        // stay as they were.
        QTest::newRow("admin role") << "admin role" << true;
    }
    void tokenEndsWithTheSessions()
    {
        QFETCH(QString, change);
        QFETCH(bool, isKept);
        // A bystander: its token must be there after each change to user 1.
        const QByteArray otherToken = m_fixture->addToken(5, "token of another user");
        UserEngine *users = m_fixture->engine()->userEngine();
        const User user = users->findUserByUserId(1);
        if (change == QLatin1String("deleted")) {
            users->deleteUser(1);
        } else {
            // A new password in its stored form; the other rows hand back the stored form
            // unchanged, so that the update differs only in what the row names.
            const QString password = change == QLatin1String("password")
                                         ? PasswordHash::make(User::passwordHashFromPassword("new one"), TestIterations)
                                         : user.passwordHash();
            const QString name = change == QLatin1String("rename") ? QStringLiteral("u1-renamed") : user.userName();
            UserStatus status = user.status();
            if (change == QLatin1String("suspension"))
                status = UserStatus::Suspended;
            else if (change == QLatin1String("deletion started"))
                status = UserStatus::DeletionInProgress;
            // The user is replaced as a whole, so the fields a row does not change are copied from
            // the stored one. The modification time moves on by 1 ms.
            users->updateUser(User(1, name, password, status, change == QLatin1String("admin role"), user.properties(),
                                   user.createdUtcMillis(), user.lastModifiedUtcMillis() + 1));
        }
        // Fetched after the change, to see what the change left in the table.
        const WebApiAccessTokens tokens = m_fixture->engine()->serverPropertyEngine()->webApiAccessTokens();
        QCOMPARE(tokens.userIdToTokenMap().contains(1), isKept);
        QVERIFY(tokens.userIdToTokenMap().contains(5));
        // The table is asked with the SHA-1 of the raw token, as the authenticator does it; -1
        // stands for a token it does not know.
        const QByteArray token = QCryptographicHash::hash(Token, QCryptographicHash::Sha1);
        QCOMPARE(tokens.userIdByToken(token), isKept ? qint64(1) : qint64(-1));
        // The same outcome seen by a client: a kept token gets as far as the route table, a
        // dropped one is reported as wrong.
        QCOMPARE(
            checked(m_fixture->request("GET", UnroutedPath, "Bearer " + Token.toHex())).body,
            isKept ? errorBody(400, QStringLiteral("Wrong request path"))
                   : errorBody(400, QStringLiteral("Wrong Bearer, renew Web API Access Token in client application")));
        QCOMPARE(checked(m_fixture->request("GET", UnroutedPath, "Bearer " + otherToken)).body,
                 errorBody(400, QStringLiteral("Wrong request path")));
    }

    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        // Route paths are matched with their case, unlike the schemes in the Authorization header.
        QTest::newRow("capitals") << QByteArray("GET") << QByteArray("/API/V1/ROOMS");
        QTest::newRow("trailing slash") << QByteArray("GET") << QByteArray("/api/v1/rooms/5/text-messages/");
        // The path without the last slash is a route; the slash alone makes it an unknown one.
        QTest::newRow("wrong method") << QByteArray("POST") << QByteArray("/api/v1/rooms");
        // "/Index.html" in pages() ends in 404 without credentials, but this path is not taken for
        // a page at all and is asked for credentials.
        QTest::newRow("page in capitals") << QByteArray("GET") << QByteArray("/INDEX.HTML");
        QTest::newRow("prefix only") << QByteArray("GET") << QByteArray("/api/v1/");
    }
    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        // Credentials come before the route: without them the reply does not tell whether the path
        // exists.
        QCOMPARE(checked(m_fixture->request(method, path)).body,
                 errorBody(400, QStringLiteral("The Authorization HTTP-header not found")));
        // A token needs no password derivation, so these rows do not depend on the password-check
        // pool.
        const HttpAnswer answer = checked(m_fixture->request(method, path, "Bearer " + Token.toHex()));
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.body, errorBody(400, QStringLiteral("Wrong request path")));
    }

    // A successful Basic check answers again without a derivation; a wrong
    // password is derived and refused, and never displaces the right one.
    void rememberedBasicCheck()
    {
        const QByteArray passed = errorBody(400, QStringLiteral("Wrong request path"));
        QCOMPARE(basicAnswer("u1"), passed);
        // The first request finds nothing remembered and derives; the one after it must leave the
        // count at 1.
        QCOMPARE(authenticator()->derivationCount(), 1);
        QCOMPARE(basicAnswer("u1"), passed);
        QCOMPARE(authenticator()->derivationCount(), 1);
        QCOMPARE(basicAnswer("u1", "pässword 2"), errorBody(401, QStringLiteral("Invalid password")));
        QCOMPARE(basicAnswer("u1", "pässword 2"), errorBody(401, QStringLiteral("Invalid password")));
        // One derivation for the first right password and one for each wrong attempt: 1 + 2 = 3.
        // The repeated wrong password is derived again because a failure is not stored.
        QCOMPARE(authenticator()->derivationCount(), 3);
        QCOMPARE(basicAnswer("u1"), passed);
        // Still 3: the wrong attempts missed the entry of user 1 but did not remove it.
        QCOMPARE(authenticator()->derivationCount(), 3);
        // A suspended user's right password is refused and never remembered.
        QCOMPARE(basicAnswer("u3"), errorBody(401, QStringLiteral("User status must be active for user u3")));
        // The one entry is that of user 1; for user 3 the password matched, but the status kept
        // the check from being stored.
        QCOMPARE(authenticator()->rememberedCheckCount(), 1);
    }

    // The changes that end a user's sessions forget his check: the next
    // request derives again. Other changes keep it.
    void rememberedCheckForgotten_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("isForgotten");
        // The password text stays the same, but setting it makes a new stored form, and that is
        // what the authenticator compares.
        QTest::newRow("password, same text") << "password" << true;
        QTest::newRow("rename") << "rename" << true;
        QTest::newRow("suspension") << "suspension" << true;
        QTest::newRow("deletion started") << "deletion started" << true;
        QTest::newRow("deleted") << "deleted" << true;
        // Neither the name, the stored form nor the active status changes, so the entry must
        // survive.
        QTest::newRow("admin role") << "admin role" << false;
    }
    void rememberedCheckForgotten()
    {
        QFETCH(QString, change);
        QFETCH(bool, isForgotten);
        // User 5 is the bystander whose check must outlast each change to user 1.
        m_fixture->setPassword(5, QString::fromUtf8(Password));
        QCOMPARE(basicAnswer("u1"), errorBody(400, QStringLiteral("Wrong request path")));
        QCOMPARE(basicAnswer("u5"), errorBody(400, QStringLiteral("Wrong request path")));
        QCOMPARE(authenticator()->rememberedCheckCount(), 2);
        UserEngine *users = m_fixture->engine()->userEngine();
        const User user = users->findUserByUserId(1);
        // Copies the fields no row touches from the user as read before the change, so calling it
        // twice starts from the same state both times.
        const auto update = [&](const QString &name, const QString &passwordHash, UserStatus status, bool isAdmin) {
            users->updateUser(User(1, name, passwordHash, status, isAdmin, user.properties(), user.createdUtcMillis(),
                                   user.lastModifiedUtcMillis() + 1));
        };
        QString name = user.userName();
        if (change == QLatin1String("deleted")) {
            users->deleteUser(1);
        } else if (change == QLatin1String("password")) {
            // Done through the fixture, which stores the same password anew.
            m_fixture->setPassword(1, QString::fromUtf8(Password));
        } else if (change == QLatin1String("rename")) {
            name = QStringLiteral("u1-renamed");
            update(name, user.passwordHash(), user.status(), user.isAdmin());
        } else if (change == QLatin1String("admin role")) {
            update(name, user.passwordHash(), user.status(), !user.isAdmin());
        } else {
            // The first update drops the entry. The second restores the name, stored form and
            // status the check was made with, and the entry must stay away all the same.
            update(name, user.passwordHash(),
                   change == QLatin1String("suspension") ? UserStatus::Suspended : UserStatus::DeletionInProgress,
                   user.isAdmin());
            // Active again, with the stored form the check was made with.
            update(name, user.passwordHash(), UserStatus::Active, user.isAdmin());
        }
        // Another user's check stays.
        QCOMPARE(authenticator()->rememberedCheckCount(), isForgotten ? 1 : 2);
        // Taken after the change and before the next request, so the differences below count just
        // the derivations those requests cause.
        const int derivations = authenticator()->derivationCount();
        if (change == QLatin1String("deleted")) {
            // The name is no longer found, so the request is refused before the password is looked
            // at, and no derivation is added.
            QCOMPARE(basicAnswer("u1"), errorBody(401, QStringLiteral("No such user 'u1'")));
        } else {
            // Asks with the present name: after the rename "u1" would be an unknown user.
            QCOMPARE(basicAnswer(name.toUtf8()), errorBody(400, QStringLiteral("Wrong request path")));
            QCOMPARE(authenticator()->derivationCount(), derivations + (isForgotten ? 1 : 0));
        }
        QCOMPARE(basicAnswer("u5"), errorBody(400, QStringLiteral("Wrong request path")));
        // User 5 must be answered from memory, so the count moves only by what user 1 needed: 1
        // after a forgetting change, 0 after the admin role or the deletion.
        QCOMPARE(authenticator()->derivationCount(),
                 derivations + (isForgotten && change != QLatin1String("deleted") ? 1 : 0));
    }

    // A remembered check ends after its time.
    void rememberedCheckExpires()
    {
        constexpr int RememberedMs = 50;
        // Set before the first login, because an entry's deadline is fixed when the check is
        // stored.
        authenticator()->setRememberedCheckMs(RememberedMs);
        QCOMPARE(basicAnswer("u1"), errorBody(400, QStringLiteral("Wrong request path")));
        // Has to follow within 50 ms of the first check, or it would derive again.
        QCOMPARE(basicAnswer("u1"), errorBody(400, QStringLiteral("Wrong request path")));
        QCOMPARE(authenticator()->derivationCount(), 1);
        // Twice the time, 100 ms, leaves a margin for coarse timers.
        QTest::qWait(2 * RememberedMs);
        QCOMPARE(basicAnswer("u1"), errorBody(400, QStringLiteral("Wrong request path")));
        QCOMPARE(authenticator()->derivationCount(), 2);
    }

    // More checks than may run at once wait their turn, and all are answered,
    // those of clients that left meanwhile skipped.
    void concurrentBasicChecks()
    {
        // Four more than can run at once, so that some have to wait when the requests come close
        // together.
        const int count = http_request_processor_impl::UserAuthenticator::maxConcurrentChecks() + 4;
        const QByteArray request =
            WebApiFixture::requestBytes("GET", UnroutedPath, WebApiFixture::basic("u1:" + Password));
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(m_fixture->connectClient());
            QVERIFY(clients.back());
            clients.back()->write(request);
            QVERIFY(clients.back()->waitForBytesWritten(5000));
            // Lets the server accept the connection and read the request before the next client
            // connects.
            QCoreApplication::processEvents();
        }
        // This client's login may be waiting, running or done by now; whichever it is, the others
        // must still get their answers. The loop below therefore starts at 1.
        clients.front()->abort();
        for (size_t i = 1; i < clients.size(); ++i)
            QCOMPARE(checked(readAnswer(clients.at(i).get())).body,
                     errorBody(400, QStringLiteral("Wrong request path")));
    }

    // One address checks on many connections at once; another address's
    // check is taken in the next turn, so its answer comes while most of the
    // flood still waits. Every check is queued before any runs, so that the
    // order does not hang on when the requests happen to come.
    void otherAddressNotBehindAFlood()
    {
        // Some tens of milliseconds per check: the flood is still waiting
        // when the other's answer comes.
        m_fixture->setPassword(1, QString::fromUtf8(Password), UserStatus::Active,
                               10 * PasswordHash::DefaultIterations);
        const int threadCount = PasswordCheckPool::maxThreadCount();
        // With 3 threads, for example, 12 wrong passwords wait in line ahead of the other address.
        const int floodCount = 4 * threadCount;
        // One semaphore reports that a blocking task has begun, the other holds that task until
        // the test lets go. The tasks take up each thread of the pool, so checks arriving
        // meanwhile can only queue.
        QSemaphore started;
        QSemaphore gate;
        for (int i = 0; i < threadCount; ++i) {
            PasswordCheckPool::instance()->start([&started, &gate] {
                started.release();
                gate.acquire();
            });
        }
        // Without this wait a check could slip onto a thread that no blocking task has reached
        // yet.
        QVERIFY(QTest::qWaitFor([&] { return started.available() == threadCount; }, 10000));
        // Wrong passwords: a failed check is never remembered, each derives.
        const QByteArray floodRequest =
            WebApiFixture::requestBytes("GET", UnroutedPath, WebApiFixture::basic("u1:wrong"));
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (int i = 0; i < floodCount; ++i) {
            flood.push_back(m_fixture->connectClient());
            QVERIFY(flood.back());
            flood.back()->write(floodRequest);
            QVERIFY(flood.back()->waitForBytesWritten(5000));
            // The listener takes them as they come, within its backlog.
            QCoreApplication::processEvents();
        }
        // The blocking tasks have started and are not counted as waiting, so the number is that of
        // the flood alone.
        QVERIFY(QTest::qWaitFor([&] { return PasswordCheckPool::waitingCount() == floodCount; }, 10000));
        QTcpSocket other;
        // A second loopback address makes this client a different peer to the server, although it
        // runs on the same machine.
        QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        other.connectToHost(QHostAddress::LocalHost, m_fixture->port());
        QVERIFY(other.waitForConnected(5000));
        other.write(WebApiFixture::requestBytes("GET", UnroutedPath, WebApiFixture::basic("u1:" + Password)));
        // Kept in a variable and verified after the gate opens: a QVERIFY at this place would
        // leave the test with the pool's threads still blocked.
        const bool isQueued =
            QTest::qWaitFor([&] { return PasswordCheckPool::waitingCount() == floodCount + 1; }, 10000);
        gate.release(threadCount);
        QVERIFY(isQueued);
        // Runs the event loop, which the server needs to deliver results, and stops at the first
        // bytes for the other client.
        QVERIFY(QTest::qWaitFor([&] { return other.bytesAvailable() > 0; }, 60000));
        // The server answers on this thread: nothing more is sent while the
        // flood's sockets are read here.
        int floodAnswered = 0;
        // A wait of 0 ms picks up what has already arrived without running the event loop, so
        // counting does not let the server answer more of the flood.
        for (const auto &socket : flood)
            floodAnswered += socket->bytesAvailable() > 0 || socket->waitForReadyRead(0) ? 1 : 0;
        // First come, first served, the other would come after every one.
        QVERIFY2(floodAnswered < floodCount - threadCount,
                 qPrintable(QStringLiteral("%1 of %2 answered before").arg(floodAnswered).arg(floodCount)));
        // The right password, sent last, is accepted; being taken early does not change the
        // outcome.
        QCOMPARE(checked(readAnswer(&other)).body, errorBody(400, QStringLiteral("Wrong request path")));
        // The flood is only overtaken, not dropped: each of its connections still gets its own
        // refusal.
        for (const auto &socket : flood)
            QCOMPARE(checked(readAnswer(socket.get())).body, errorBody(401, QStringLiteral("Invalid password")));
    }

    // Past the bound of waiting checks a Basic request is refused at once.
    void pastTheBoundOfWaitingChecks()
    {
        // With 0 even a single check on an idle pool is refused, so no flood is needed to reach
        // the bound.
        PasswordCheckPool::setMaxWaitingCount(0);
        const HttpAnswer answer =
            checked(m_fixture->request("GET", UnroutedPath, WebApiFixture::basic("u1:" + Password)));
        // Restored before the first comparison: a failing QCOMPARE returns at once and would leave
        // the bound at 0 for the tests after it.
        PasswordCheckPool::setMaxWaitingCount(PasswordCheckPool::DefaultMaxWaitingCount);
        QCOMPARE(answer.body, errorBody(503, QStringLiteral("Too many password checks waiting")));
        // A refused check was not started, so it does not count as a derivation.
        QCOMPARE(authenticator()->derivationCount(), 0);
        // The bound left, the same request passes.
        QCOMPARE(basicAnswer("u1"), errorBody(400, QStringLiteral("Wrong request path")));
    }

    // A client gone during its password check leaves nothing behind.
    void clientLeavesDuringBasicCheck()
    {
        // Stored with the default number of iterations, so that the check takes long enough for a
        // client to leave while it runs.
        m_fixture->setPassword(1, QString::fromUtf8(Password), UserStatus::Active, PasswordHash::DefaultIterations);
        for (int i = 0; i < 4; ++i) {
            std::unique_ptr<QTcpSocket> socket = m_fixture->connectClient();
            QVERIFY(socket);
            socket->write(WebApiFixture::requestBytes("GET", UnroutedPath, WebApiFixture::basic("u1:" + Password)));
            QVERIFY(socket->waitForBytesWritten(5000));
            // Waits of 0, 10, 20 and 30 ms let the client leave at different stages of its login.
            QTest::qWait(i * 10);
            socket->abort();
        }
        // First the pool's threads come to rest, then the event loop runs for a moment, so that
        // results still on their way to this thread arrive while the fixture exists.
        PasswordCheckPool::waitForDone();
        QTest::qWait(50);
        // The processor still answers.
        QCOMPARE(checked(m_fixture->request("GET", "/styles.css")).status, 200);
    }
};

// The class uses Q_OBJECT within a .cpp file, so the moc output has to be included below it.
TOLVAR_TEST_CLASS(HttpRequestProcessorTest)
#include "tst_http_request_processor.moc"
