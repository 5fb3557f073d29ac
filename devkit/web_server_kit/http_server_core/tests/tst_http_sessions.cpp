/*
 * Checks how an HTTP server ties requests to sessions through a cookie, and when its session pool
 * drops a session. Tests that need a request get one from contextWithCookies, which hands it
 * straight to the server with no network traffic, then look at the bound session, the Set-Cookie
 * header and the pool size. The expiry tests work on the pool directly, with limits passed to the
 * server's constructor. Each test makes its own objects, so sessions from one don't count in
 * another.
 */
#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "http_server_core/http_session.h"
#include "http_server_core/http_session_pool.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

namespace {

// A context for a request carrying the cookie header (none when empty), on
// the socket given.
HttpRequestContext *contextWithCookies(HttpServer *server, const QString &cookieHeader, QTcpSocket *socket = nullptr)
{
    // The cookie goes in twice, as a raw header and as a parsed HttpCookie, because the request
    // takes both and parses neither here. A header that isn't empty must be one name=value pair:
    // without an equals sign pair.at(1) would be out of range.
    HttpCookieList cookies;
    HttpHeaderList headers;
    if (!cookieHeader.isEmpty()) {
        headers.add(QStringLiteral("Cookie"), cookieHeader);
        const QStringList pair = cookieHeader.split(QLatin1Char('='));
        cookies.append(HttpCookie(pair.at(0), pair.at(1)));
    }
    auto *request = new HttpRequest(socket, HttpMethod::Get, QStringLiteral("/"), QStringLiteral("/"), headers,
                                    HttpRequestParams(), cookies, QByteArray(), HttpMultipartBody());
    return server->createHttpRequestContext(request);
}

// Joins the values of all Set-Cookie headers, so one comparison covers the count too: no cookie
// gives an empty string, and a second cookie would add a bar and fail the match.
QString setCookies(const HttpRequestContext *context)
{
    QStringList values;
    for (const HttpHeader &header : context->response()->headers()) {
        if (header.name() == QLatin1String("Set-Cookie"))
            values << header.value();
    }
    return values.join(QLatin1Char('|'));
}

QString expectedCookie(const HttpSession *session, bool secure)
{
    return QStringLiteral("SessionId=%1;Path=/;%2HttpOnly;").arg(session->id(), secure ? "Secure;" : "");
}

} // namespace

class TestHttpSessions : public QObject {
    Q_OBJECT

private slots:
    void newSessionPerRequestWithoutCookies()
    {
        HttpServer server;
        HttpRequestContext *first = contextWithCookies(&server, QString());
        HttpRequestContext *second = contextWithCookies(&server, QString());
        QVERIFY(first->session() != second->session());
        QCOMPARE(setCookies(first), expectedCookie(first->session(), false));
        QCOMPARE(setCookies(second), expectedCookie(second->session(), false));
        // Both sessions stay in the pool although their requests came without a cookie. The parent
        // checks below pin ownership: the server owns the context, which owns its request and
        // response, so the tests delete none of them.
        QCOMPARE(server.sessionPool()->size(), 2);
        QCOMPARE(first->parent(), &server);
        QCOMPARE(first->request()->parent(), first);
        QCOMPARE(first->response()->parent(), first);
    }

    void presentedCookie_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("knownValue");
        QTest::addColumn<bool>("found");
        QTest::newRow("known id") << "SessionId" << true << true;
        QTest::newRow("unknown id") << "SessionId" << false << false;
        QTest::newRow("name in other case") << "sessionid" << true << false;
    }

    void presentedCookie()
    {
        QFETCH(QString, name);
        QFETCH(bool, knownValue);
        QFETCH(bool, found);
        HttpServer server;
        HttpSession *known = contextWithCookies(&server, QString())->session();
        // The unknown id has the same form as a real one, 32 lower-case hex digits, so it is the
        // lookup that must miss and not a check of the format.
        const QString value = knownValue ? known->id() : QStringLiteral("0123456789abcdef0123456789abcdef");
        HttpRequestContext *context = contextWithCookies(&server, name + QLatin1Char('=') + value);
        QCOMPARE(context->session() == known, found);
        QCOMPARE(setCookies(context), found ? QString() : expectedCookie(context->session(), false));
        // A hit reuses the first session and sends no cookie, leaving one in the pool. A miss
        // creates a second and announces it.
        QCOMPARE(server.sessionPool()->size(), found ? 1 : 2);
    }

    // A server without sessions binds none, sets no cookie and keeps nothing,
    // a presented cookie of a known session included.
    void sessionsOff()
    {
        HttpServer server;
        const QString known = contextWithCookies(&server, QString())->session()->id();
        // Switched off only after one session exists, so the loop can present a valid id and the
        // pool must still hold exactly that one at the end.
        server.setSessionsEnabled(false);
        for (const QString &cookie : {QString(), QStringLiteral("SessionId=") + known}) {
            HttpRequestContext *context = contextWithCookies(&server, cookie);
            QCOMPARE(context->session(), nullptr);
            QCOMPARE(setCookies(context), QString());
        }
        QCOMPARE(server.sessionPool()->size(), 1);
    }

    void knownSessionIsTouched()
    {
        HttpServer server;
        HttpSession *session = contextWithCookies(&server, QString())->session();
        const qint64 created = session->lastAccessTime();
        // Lets the clock move on; without the wait both requests could share a timestamp and the
        // strict comparison would fail.
        QTest::qWait(5);
        contextWithCookies(&server, QStringLiteral("SessionId=") + session->id());
        QVERIFY(session->lastAccessTime() > created);
    }

    void idsAreLowerCaseHex()
    {
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
        QSet<QString> ids;
        for (int i = 0; i < 100; ++i) {
            HttpSession session;
            QVERIFY2(form.match(session.id()).hasMatch(), qPrintable(session.id()));
            ids.insert(session.id());
        }
        QCOMPARE(ids.size(), 100);
    }

    void secureOnTlsOnly_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }

    // Neither socket is connected, so the expected Secure attribute has to follow from the socket
    // being a QSslSocket, not from a finished handshake.
    void secureOnTlsOnly()
    {
        QFETCH(bool, tls);
        HttpServer server;
        QTcpSocket plainSocket;
        QSslSocket sslSocket;
        HttpRequestContext *context =
            contextWithCookies(&server, QString(), tls ? static_cast<QTcpSocket *>(&sslSocket) : &plainSocket);
        QCOMPARE(setCookies(context), expectedCookie(context->session(), tls));
    }

    void sweepAtTheIdleLimit()
    {
        HttpServerLimits limits;
        limits.sessionLimits.idleLimitMs = 1000;
        HttpServer server(nullptr, limits);
        HttpSessionPool *pool = server.sessionPool();
        QPointer<HttpSession> session = pool->createSession();
        const QString id = session->id();
        // The time is passed in, so the test needn't wait. The limit is inclusive: a session idle
        // for exactly 1000 ms stays, and one idle for 1001 ms goes.
        pool->service(session->lastAccessTime() + 1000);
        QCOMPARE(pool->session(id), session.data());
        QVERIFY(session->isValid());
        pool->service(session->lastAccessTime() + 1001);
        QVERIFY(pool->session(id) == nullptr);
        QVERIFY(!session->isValid());
        // The swept session leaves the pool and turns invalid at once, but the object lives until
        // the event loop runs. That is why isValid can still be called above, and why this line
        // has to spin the loop until the QPointer clears.
        QTRY_VERIFY(session.isNull());
    }

    void sweepTimerRuns()
    {
        HttpServerLimits limits;
        limits.sessionLimits.sweepIntervalMs = 20;
        limits.sessionLimits.idleLimitMs = 50;
        HttpServer server(nullptr, limits);
        const QString id = server.sessionPool()->createSession()->id();
        // Nothing calls service here. The macro keeps the event loop running so that the pool's
        // own timer can fire; the 5000 ms are only a ceiling for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(server.sessionPool()->session(id) == nullptr, 5000);
    }

    void fullPoolEvictsLeastRecentlyTouched()
    {
        HttpServerLimits limits;
        limits.sessionLimits.maxSessions = 5;
        HttpServer server(nullptr, limits);
        test_support::LogCapture log;
        QList<QPointer<HttpSession>> sessions;
        for (int i = 0; i < 5; ++i)
            sessions << contextWithCookies(&server, QString())->session();
        // The oldest is used again, so the second is now the least recent.
        contextWithCookies(&server, QStringLiteral("SessionId=") + sessions.at(0)->id());
        // Index 5 arrives at a full pool and pushes out index 1; index 6 later pushes out index 2,
        // leaving 0, 3, 4, 5 and 6. These requests can all fall within one millisecond, so the
        // order of use must hold even between equal timestamps.
        sessions << contextWithCookies(&server, QString())->session();
        QCOMPARE(server.sessionPool()->size(), 5);
        // Reads an evicted session through its QPointer, which works only while the event loop
        // hasn't run since the eviction. A wait added before this line could leave the pointer
        // null.
        QVERIFY(!sessions.at(1)->isValid());
        QVERIFY(server.sessionPool()->session(sessions.at(1)->id()) == nullptr);
        QCOMPARE(server.sessionPool()->session(sessions.at(0)->id()), sessions.at(0).data());
        sessions << contextWithCookies(&server, QString())->session();
        QVERIFY(!sessions.at(2)->isValid());
        for (int i : {0, 3, 4, 5, 6})
            QCOMPARE(server.sessionPool()->session(sessions.at(i)->id()), sessions.at(i).data());
        const QList<test_support::CapturedLog> warnings = log.matching(QStringLiteral("HTTP session pool full"));
        // Two evictions, but a single warning is expected, so a pool that stays full doesn't flood
        // the log.
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().type, QtWarningMsg);
    }
};

TOLVAR_TEST_CLASS(TestHttpSessions)
#include "tst_http_sessions.moc"
