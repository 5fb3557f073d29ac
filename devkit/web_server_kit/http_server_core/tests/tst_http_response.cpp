/*
 * Checks HttpResponse without a connection, by reading back its status line, headers and body
 * device after each change. The tests cover the state of a new response, the choice of reason
 * phrase, the replacement of a body, the signal sent by send() and the exact bytes of a JSON
 * reply. Ownership matters in the body case: the response holds one buffer as its child, and a
 * replaced one is closed at once but deleted later through the event queue.
 */
#include "http_server_core/http_response.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <QTest>

class TestHttpResponse : public QObject {
    Q_OBJECT

private slots:
    void newResponse()
    {
        HttpResponse response;
        QCOMPARE(response.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(response.headers().toString(), QStringLiteral("HttpHeaderList[Connection=keep-alive]"));
        QVERIFY(response.messageBody() == nullptr);
    }

    // Codes with a phrase of their own use it; other codes from 100 to 599 fall back to the name
    // of their hundred, so 418 gives "Client-Error". Outside that range the number itself serves
    // as the phrase and the code is logged.
    void reasonPhrase_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("logged");
        QTest::newRow("100") << 100 << "Continue" << false;
        QTest::newRow("102 range") << 102 << "Informational" << false;
        QTest::newRow("200") << 200 << "OK" << false;
        QTest::newRow("206") << 206 << "Partial Content" << false;
        QTest::newRow("208 range") << 208 << "Success" << false;
        QTest::newRow("306 range") << 306 << "Redirection" << false;
        QTest::newRow("307") << 307 << "Temporary Redirect" << false;
        QTest::newRow("408") << 408 << "Request Time-out" << false;
        QTest::newRow("416") << 416 << "Requested range not satisfiable" << false;
        QTest::newRow("418 range") << 418 << "Client-Error" << false;
        QTest::newRow("431 range") << 431 << "Client-Error" << false;
        QTest::newRow("505") << 505 << "HTTP Version not supported" << false;
        QTest::newRow("599 range") << 599 << "Server-Error" << false;
        QTest::newRow("600 outside") << 600 << "600" << true;
        QTest::newRow("99 outside") << 99 << "99" << true;
    }

    void reasonPhrase()
    {
        QFETCH(int, code);
        QFETCH(QString, phrase);
        QFETCH(bool, logged);
        // Set up before the response is used, so that it catches messages from setting the code as
        // well as from building the status line.
        test_support::LogCapture log;
        HttpResponse response;
        response.setStatusCode(code);
        QCOMPARE(response.statusLine(), "HTTP/1.1 " + QByteArray::number(code) + ' ' + phrase.toUtf8());
        const QList<test_support::CapturedLog> lines = log.matching(QStringLiteral("Unexpected m_value:"));
        // Codes within the range must log nothing, including those that fall back to the name of
        // their range.
        QCOMPARE(lines.size(), logged ? 1 : 0);
        if (logged) {
            QCOMPARE(lines.first().type, QtCriticalMsg);
            QCOMPARE(lines.first().message, QStringLiteral("Unexpected m_value: \"%1\"").arg(code));
        }
    }

    void secondBodyReplacesFirst()
    {
        HttpResponse response;
        response.setMessageBody("first");
        // QPointer turns null when the object is destroyed, which lets the test follow the old
        // buffer without owning it.
        QPointer<QIODevice> first = response.messageBody();
        response.setMessageBody("second");
        QVERIFY(!first->isOpen());
        QCOMPARE(response.messageBody()->readAll(), QByteArray("second"));
        // The old buffer is removed with a deferred delete, and no event loop runs here to carry
        // it out. Until this call it is closed but still exists, so code holding the pointer does
        // not fail at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(response.findChildren<QBuffer *>().size(), 1);
    }

    void sendMakesReady()
    {
        HttpResponse response;
        int ready = 0;
        // The count is checked right after send() without running the event loop, so the signal
        // has to come from within the call, and exactly once.
        connect(&response, &HttpResponse::responseReady, [&]() { ++ready; });
        response.send("{}");
        QCOMPARE(ready, 1);
        // The body must stand at its start when the response is ready, or whoever reads it from
        // there would miss the first bytes.
        QCOMPARE(response.messageBody()->pos(), qint64(0));
        QCOMPARE(response.messageBody()->readAll(), QByteArray("{}"));
    }

    // Each cookie needs a Set-Cookie header of its own, so setCookie appends instead of replacing
    // the header of the same name. Both keep the order of the calls.
    void twoCookiesTwoHeaders()
    {
        HttpResponse response;
        response.setCookie(HttpCookie(QStringLiteral("a"), QStringLiteral("1")));
        response.setCookie(HttpCookie(QStringLiteral("b"), QStringLiteral("2")));
        QCOMPARE(response.headers().toString(),
                 QStringLiteral("HttpHeaderList[Connection=keep-alive, Set-Cookie=a=1;, Set-Cookie=b=2;]"));
    }

    // The keys come out sorted, with four spaces of indent and a final line feed. The status code
    // is written in both rows; error_text appears for the 413 and is absent when the text is null,
    // while the caller's own keys stay beside the code.
    void jsonReplyBody_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error") << QJsonObject() << 413 << "Too large."
                               << QByteArray("{\n    \"error_text\": \"Too large.\",\n"
                                             "    \"http_response_status_code\": 413\n}\n");
        QTest::newRow("payload, no text")
            << QJsonObject {{QStringLiteral("rooms"), QJsonArray()}} << 200 << QString()
            << QByteArray("{\n    \"http_response_status_code\": 200,\n    \"rooms\": [\n    ]\n}\n");
    }

    void jsonReplyBody()
    {
        QFETCH(QJsonObject, object);
        QFETCH(int, code);
        QFETCH(QString, errorText);
        QFETCH(QByteArray, body);
        // Compared as bytes and not as parsed JSON, so a change in indent, key order or the final
        // line feed also fails.
        QCOMPARE(HttpResponse::jsonReplyBody(object, code, errorText), body);
    }
};

TOLVAR_TEST_CLASS(TestHttpResponse)
#include "tst_http_response.moc"
