/*
 * Feeds raw HTTP bytes to the request reader through HttpReadHarness and compares the result with
 * one line of text: a summary of the request, "refused" with a status, or "waiting". Small
 * builders make requests whose body, declared length and line sizes can be chosen apart from each
 * other. The rows of accepted requests run whole, over a loopback connection and cut in two,
 * because the split between arrivals must not change the result. Other cases drive an
 * ArrivalDevice directly to see which bytes stay unread, what a reset releases and where multipart
 * parts are stored. The last ones use the cookie, header and method classes without a reader.
 */
#include "http_read_harness.h"
#include "http_server_core/impl/http_part_data_buffer.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QBuffer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using http_server_core_impl::HttpReadLimits;

namespace {

// The declared length is separate from the body, so a row can announce more or fewer bytes than it
// sends. The content type is passed in whole, with its boundary parameter, for rows that vary or
// omit it.
QByteArray multipartRequest(const QByteArray &body, qint64 declaredLength, const QByteArray &contentType)
{
    return "POST /up HTTP/1.1\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + QByteArray::number(declaredLength) + "\r\n\r\n" + body;
}

// The well-formed case: the declared length is the body's real size and the boundary is b, which
// the bodies built below also use.
QByteArray multipartRequest(const QByteArray &body)
{
    return multipartRequest(body, body.size(), "multipart/form-data; boundary=b");
}

// The first part has a space in its quoted file name and the body "hello"; the second has an empty
// body and no file name. The line break before each delimiter belongs to the delimiter, so it is
// not part of the content.
const QByteArray TwoParts = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a b.txt\"\r\n"
                            "Content-Type: text/plain\r\n\r\nhello\r\n"
                            "--b\r\nContent-Disposition: form-data; name=\"e\"\r\n\r\n\r\n--b--\r\n";

// The start of the expected summary for requests with the default content type: each header
// appears as h:name=value, in the order sent. The length must be that of the body actually built.
QByteArray multipartSummaryHeaders(qint64 length)
{
    return "h:Content-Type=multipart/form-data; boundary=b h:Content-Length=" + QByteArray::number(length);
}

// One part without the closing delimiter, so that several can be joined; the caller appends
// "--b--". The content is exactly size bytes, as the last line break is counted to the delimiter
// that follows.
QByteArray partOfSize(const QByteArray &name, qint64 size)
{
    return "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + QByteArray(int(size), 'x') + "\r\n";
}

// The length counts the request line without its line break. "GET /" takes 5 bytes and " HTTP/1.1"
// takes 9, so length must be at least 14, and a line of 65,536 bytes holds 65,522 letters a.
QByteArray requestLineOfLength(int length)
{
    const QByteArray start = "GET /";
    const QByteArray end = " HTTP/1.1";
    return start + QByteArray(length - start.size() - end.size(), 'a') + end + "\r\n\r\n";
}

// The names differ (X-0, X-1 and so on), so the count of header lines is tested without repeated
// names playing a part.
QByteArray headersOfCount(int count)
{
    QByteArray request = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < count; ++i)
        request += "X-" + QByteArray::number(i) + ": v\r\n";
    return request + "\r\n";
}

// The request over a real connection on 127.0.0.1, the reader on the
// accepted socket.
QString readOverLoopback(const QByteArray &request)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which the client then asks the server for.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("no listener");
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!client.waitForConnected(5000) || !server.waitForNewConnection(5000))
        return QStringLiteral("no connection");
    // Declared after the server and before the harness, so on return the harness goes first, then
    // the socket it reads from, then the server that is the socket's parent.
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    HttpReadHarness harness(accepted.get());
    client.write(request);
    client.flush();
    // Client and reader share this thread, so the event loop has to run for bytes to move. The
    // wait ends with the first outcome, or after 500 rounds of 10 ms, about five seconds, with
    // "waiting" as the result.
    for (int i = 0; i < 500 && harness.outcome() == QLatin1String("waiting"); ++i)
        QTest::qWait(10);
    return harness.outcome();
}

} // namespace

// Most tables pair raw bytes with the text or status expected from the harness. Limits are the
// defaults unless a test passes its own HttpReadLimits.
class HttpRequestReadingTest : public QObject {
    Q_OBJECT

private slots:
    // Rows of accepted requests, shared by the whole, loopback and split runs. In the expected
    // text q: marks a query parameter, c: a cookie, h: a header, and body: or part: the content.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("expected");
        QTest::newRow("get, path kept escaped")
            << QByteArray("GET /a/b%20c HTTP/1.1\r\nHost: x\r\n\r\n") << "Get /a/b%20c h:Host=x";
        QTest::newRow("method in any case")
            << QByteArray("pAtCh /p HTTP/1.1\r\nContent-Length: 2\r\n\r\nok") << "Patch /p h:Content-Length=2 body:ok";
        QTest::newRow("no space after the colon")
            << QByteArray("GET / HTTP/1.1\r\nHost:abc \r\n\r\n") << "Get / h:Host=abc";
        QTest::newRow("length without a space, its body")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length:5\r\n\r\nhello") << "Post / h:Content-Length=5 body:hello";
        // Repeated lengths are accepted when they agree, and both headers are kept with their own
        // spelling. The refusal table holds the counterpart, 3 beside 30, which gets 400.
        QTest::newRow("the same length twice")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-length: 2\r\n\r\nok")
            << "Post / h:Content-Length=2 h:Content-length=2 body:ok";
        QTest::newRow("bare line feeds") << QByteArray("GET /x HTTP/1.1\nA: b\n\n") << "Get /x h:A=";
        // Without a Content-Length the body is taken as empty, so the request is complete at the
        // blank line and the reader does not wait for more.
        QTest::newRow("post without length") << QByteArray("POST / HTTP/1.1\r\n\r\n") << "Post /";
        QTest::newRow("post with length 0")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << "Post / h:Content-Length=0";
        QTest::newRow("empty lines before the request line") << QByteArray("\r\n\r\nGET / HTTP/1.1\r\n\r\n") << "Get /";
        // A plus turns into a space before escapes are decoded: 1+2 gives "1 2", while %2B still
        // gives a plus. The other order would turn both into spaces.
        QTest::newRow("query with plus and %2B")
            << QByteArray("GET /s?a=1+2&b=%2B HTTP/1.1\r\n\r\n") << "Get /s q:a=1 2 q:b=+";
        // The escaped bytes are decoded as UTF-8 and give the euro sign. The same three bytes sent
        // unescaped come out as one question mark.
        QTest::newRow("query outside Latin-1")
            << QByteArray("GET /s?k=%E2%82%AC\xE2\x82\xAC HTTP/1.1\r\n\r\n") << QString::fromUtf8("Get /s q:k=€?");
        // The query ends at the second question mark, so b=2 is neither a parameter of its own nor
        // part of the value of a.
        QTest::newRow("second question mark") << QByteArray("GET /s?a=1?b=2 HTTP/1.1\r\n\r\n") << "Get /s q:a=1";
        // A piece counts when it has exactly one equals sign. The empty piece, the bare b and
        // d=1=2 are dropped, while c= stays with an empty value.
        QTest::newRow("query pieces empty, bare, trailing =")
            << QByteArray("GET /s?a=1&&b&c=&d=1=2 HTTP/1.1\r\n\r\n") << "Get /s q:a=1 q:c=";
        // The sid pair has a second equals sign and is left out of the cookies; x is kept with the
        // spaces around its name and value trimmed, and the empty pieces are skipped. The raw
        // header keeps the full text.
        QTest::newRow("cookie with = in its value")
            << QByteArray("GET / HTTP/1.1\r\nCookie: sid=c2VjcmV0=; x = 1 ;;\r\n\r\n")
            << "Get / c:x=1 h:Cookie=sid=c2VjcmV0=; x = 1 ;;";
        QTest::newRow("multipart, quoted disposition, empty part")
            << multipartRequest(TwoParts)
            << QString("Post /up " + multipartSummaryHeaders(TwoParts.size())
                       + " part:name=f,filename=a b.txt:hello part:name=e:");
        QTest::newRow("multipart, quoted boundary")
            << multipartRequest(TwoParts, TwoParts.size(), "multipart/form-data; boundary=\"b\"")
            << QString("Post /up h:Content-Type=multipart/form-data; boundary=\"b\" h:Content-Length="
                       + QByteArray::number(TwoParts.size()) + " part:name=f,filename=a b.txt:hello part:name=e:");
        // The media type and the parameter name are matched without regard to case, and parameters
        // before the boundary are passed over.
        QTest::newRow("multipart, boundary named in capitals after another parameter")
            << multipartRequest(TwoParts, TwoParts.size(), "Multipart/Form-Data; charset=utf-8; BOUNDARY=b")
            << QString("Post /up h:Content-Type=Multipart/Form-Data; charset=utf-8; BOUNDARY=b h:Content-Length="
                       + QByteArray::number(TwoParts.size()) + " part:name=f,filename=a b.txt:hello part:name=e:");
        QTest::newRow("multipart, boundary after a piece without value")
            << multipartRequest(TwoParts, TwoParts.size(), "multipart/form-data; flag; boundary=b")
            << QString("Post /up h:Content-Type=multipart/form-data; flag; boundary=b h:Content-Length="
                       + QByteArray::number(TwoParts.size()) + " part:name=f,filename=a b.txt:hello part:name=e:");
        // The 5 added to the part's size is the length of "--b--". The closing delimiter is
        // complete without a line break, so the reader must not wait for one.
        QTest::newRow("multipart closing without line end")
            << multipartRequest(partOfSize("p", 3) + "--b--")
            << QString("Post /up " + multipartSummaryHeaders(partOfSize("p", 3).size() + 5) + " part:name=p:xxx");
        // Exactly at the bound and accepted; the refusal table has the line one byte longer. The
        // 14 bytes taken off are the method, the slash and the version with their spaces.
        QTest::newRow("request line of 64 KiB")
            << requestLineOfLength(64 * 1024) << QString("Get /" + QByteArray(64 * 1024 - 14, 'a'));
        QTest::newRow("100 headers") << headersOfCount(100) << "";
    }

    // A row without expected text is checked by the start of its outcome, which spares spelling
    // out a long list of headers. The loopback run is compared with the in-memory outcome rather
    // than with the table, so it is exact for those rows too.
    void requests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, expected);
        const QString outcome = readArrivals({request});
        if (expected.isEmpty())
            QVERIFY2(outcome.startsWith(QLatin1String("Get /")), qPrintable(outcome.left(200)));
        else
            QCOMPARE(outcome, expected);
        QCOMPARE(readOverLoopback(request), outcome);
    }

    // The same rows again, so a new accepted request is tested at its split points without further
    // work.
    void anySplitGivesTheSameRequest_data() { requests_data(); }

    void anySplitGivesTheSameRequest()
    {
        QFETCH(QByteArray, request);
        const QString whole = readArrivals({request});
        // Every byte boundary of the short rows; 64 spread over the long ones.
        const int step = request.size() > 4096 ? request.size() / 64 : 1;
        // Starting at 1 and stopping below the size keeps both pieces non-empty. For the 64 KiB
        // request line, 65,540 bytes with its line ends, the step is 1024.
        for (int cut = 1; cut < request.size(); cut += step)
            QCOMPARE(readArrivals({request.left(cut), request.mid(cut)}), whole);
    }

    // With two cuts a middle arrival can lie wholly inside a delimiter or a part header, which one
    // cut cannot produce. The steps of 3 and 2 sample the pairs of cuts; second starts past first,
    // so no piece is empty.
    void threeWaySplitOfAMultipartBody()
    {
        const QByteArray request = multipartRequest(TwoParts);
        const QString whole = readArrivals({request});
        for (int first = 1; first < request.size(); first += 3) {
            for (int second = first + 1; second < request.size(); second += 2)
                QCOMPARE(readArrivals({request.left(first), request.mid(first, second - first), request.mid(second)}),
                         whole);
        }
    }

    // Each row is a request that must end in the given status. 400 stands for malformed input,
    // 413, 414 and 431 for something over a bound, and 501 for a transfer coding.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("two request-line fields") << QByteArray("GET /\r\n\r\n") << 400;
        // The double space makes an empty field between method and path, and that field counts as
        // the fourth.
        QTest::newRow("four request-line fields") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("unknown method") << QByteArray("FETCH / HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nBad\r\n\r\n") << 400;
        QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400;
        // One byte over the limit of 52,428,800. No body is sent, so the refusal has to come from
        // the declared length alone.
        QTest::newRow("plain body of 52,428,801 bytes")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 52428801\r\n\r\n") << 413;
        QTest::newRow("multipart without boundary")
            << multipartRequest(TwoParts, TwoParts.size(), "multipart/form-data") << 400;
        QTest::newRow("boundary quoted without its end")
            << multipartRequest(TwoParts, TwoParts.size(), "multipart/form-data; boundary=\"b") << 400;
        QTest::newRow("empty boundary") << multipartRequest(TwoParts, TwoParts.size(), "multipart/form-data; boundary=")
                                        << 400;
        QTest::newRow("a parameter ending in boundary")
            << multipartRequest(TwoParts, TwoParts.size(), "multipart/form-data; xboundary=b") << 400;
        // Were the coding ignored, the request would pass as one without a body, and the chunk
        // bytes with the GET behind them would be read as further requests. Refusing the request
        // rules that out.
        QTest::newRow("transfer coding") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                       "0\r\n\r\nGET /hidden HTTP/1.1\r\n\r\n")
                                         << 501;
        // The header name is matched in any case, and even "identity" with a valid length beside
        // it is refused.
        QTest::newRow("transfer coding beside a length")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\ntransfer-encoding: identity\r\n\r\nabc") << 501;
        QTest::newRow("transfer coding on a get")
            << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 501;
        QTest::newRow("two lengths that differ")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\nabc") << 400;
        QTest::newRow("length as a list") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3, 3\r\n\r\nabc") << 400;
        QTest::newRow("length with a sign") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc") << 400;
        QTest::newRow("length that is no number")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n") << 400;
        QTest::newRow("empty length") << QByteArray("POST / HTTP/1.1\r\nContent-Length:\r\n\r\n") << 400;
        // A number too large for 64 bits is still a number, so it counts as too long (413) and not
        // as malformed (400).
        QTest::newRow("length beyond 64 bits")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n") << 413;
        // The length of a GET is checked as strictly as that of a POST, because the reader needs
        // it to find where the next request starts.
        QTest::newRow("get with a length that is no number")
            << QByteArray("GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n") << 400;
        QTest::newRow("space before the colon") << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << 400;
        QTest::newRow("empty header name") << QByteArray("GET / HTTP/1.1\r\n: x\r\n\r\n") << 400;
        QTest::newRow("preamble") << multipartRequest("preamble\r\n" + TwoParts) << 400;
        // Twelve bytes less puts the declared end inside the second part's Content-Disposition
        // line, between its carriage return and its line feed. The rest was sent but lies outside
        // the body and must not complete it.
        QTest::newRow("bytes after the declared length")
            << multipartRequest(TwoParts, TwoParts.size() - 12, "multipart/form-data; boundary=b") << 400;
        QTest::newRow("body ends before its closing delimiter") << multipartRequest(partOfSize("p", 10)) << 400;
        QTest::newRow("part header without colon") << multipartRequest("--b\r\nno colon\r\n\r\n\r\n--b--") << 400;
        // One more than a signed 32-bit integer can hold. The same body with its true length is
        // accepted, so it is the declared length that is refused.
        QTest::newRow("multipart length of 2^31")
            << multipartRequest(TwoParts, qint64(1) << 31, "multipart/form-data; boundary=b") << 413;
        QTest::newRow("request line of 64 KiB + 1") << requestLineOfLength(64 * 1024 + 1) << 414;
        // A line at the bound may take 65,536 bytes and a carriage return before its line feed.
        // With 65,538 bytes and no line feed it is certainly too long, so the reader refuses
        // without waiting for its end.
        QTest::newRow("64 KiB without a line feed") << QByteArray(64 * 1024 + 2, 'G') << 414;
        // "X: " takes 3 bytes, so 65,534 bytes of value make a line of 65,537, one over the bound.
        QTest::newRow("header line of 64 KiB + 1")
            << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(64 * 1024 - 2, 'v') + "\r\n\r\n") << 431;
        QTest::newRow("101 headers") << headersOfCount(101) << 431;
        // A part's header line lies in the body, so its excess is reported as 413 and not as the
        // 431 used for request headers.
        QTest::newRow("part header line of 64 KiB + 1")
            << multipartRequest("--b\r\nX: " + QByteArray(64 * 1024, 'v') + "\r\n\r\n\r\n--b--") << 413;
    }

    void refusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QCOMPARE(readArrivals({request}), QStringLiteral("refused %1").arg(status));
    }

    void headerValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("one space") << QByteArray("Connection: keep-alive") << "Connection"
                                   << "keep-alive";
        QTest::newRow("no space") << QByteArray("Connection:keep-alive") << "Connection"
                                  << "keep-alive";
        QTest::newRow("tabs around") << QByteArray("X-A:\t\tv\t") << "X-A"
                                     << "v";
        QTest::newRow("spaces and tabs around, inner kept") << QByteArray("X-A: \t v  w \t ") << "X-A"
                                                            << "v  w";
        QTest::newRow("colon in the value") << QByteArray("Host:a:8080") << "Host"
                                            << "a:8080";
        QTest::newRow("empty") << QByteArray("X-A:") << "X-A"
                               << "";
        QTest::newRow("whitespace only") << QByteArray("X-A: \t ") << "X-A"
                                         << "";
    }

    // Reads name and value from the parsed header itself rather than from the summary line, so
    // spaces kept or trimmed are compared exactly.
    void headerValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        QFETCH(QString, value);
        ArrivalDevice device;
        HttpReadHarness harness(&device);
        device.push("GET / HTTP/1.1\r\n" + line + "\r\n\r\n");
        // Must come before front(): a failed QCOMPARE leaves the test function, so an empty list
        // is not accessed.
        QCOMPARE(harness.requests.size(), size_t(1));
        const HttpHeaderList &headers = harness.requests.front()->headers();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first().name(), name);
        QCOMPARE(headers.first().value(), value);
    }

    // Bytes after the declared body (here the start of a next request line)
    // do not count towards a part header line's bound; whole or in pieces
    // of four, the line without end is refused the same way.
    void partHeaderLineToTheBodysEnd()
    {
        HttpReadLimits limits;
        limits.maxLineBytes = 256;
        // The unfinished header line is 208 bytes, under the bound of 256. Counted together with
        // the 105 bytes after the body it would be 313 and over it, and the refusal would be for
        // length instead of 400.
        const QByteArray body = "--b\r\nX-Part: " + QByteArray(200, 'v');
        const QByteArray request = multipartRequest(body) + "GET /" + QByteArray(100, 'p');
        QList<QByteArray> pieces;
        for (int offset = 0; offset < request.size(); offset += 4)
            pieces << request.mid(offset, 4);
        QCOMPARE(readArrivals({request}, limits), QStringLiteral("refused 400"));
        QCOMPARE(readArrivals(pieces, limits), QStringLiteral("refused 400"));
    }

    // Inputs the fuzzer found (seeds of fuzz_http_request), replayed as the
    // target does: its first two bytes cut the rest into arrivals, under its
    // small bounds. Whole, so cut, or in any two pieces: the same outcome.
    void fuzzFindings_data()
    {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("outcome");
        // A part header line that the body's declared end cuts short of the
        // line bound, more bytes and no line end after it.
        QTest::newRow("part header line cut by the body's end") << "multipart_line_past_the_body"
                                                                << "refused 400";
    }
    void fuzzFindings()
    {
        QFETCH(QString, seed);
        QFETCH(QString, outcome);
        // QFINDTESTDATA resolves the path relative to the test's sources or build, so the working
        // directory does not matter.
        QFile file(QFINDTESTDATA(QStringLiteral("../../../../fuzz/corpus/fuzz_http_request/") + seed));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        QVERIFY(input.size() > 2);
        HttpReadLimits limits;
        limits.maxLineBytes = 256;
        limits.maxHeaderLines = 8;
        limits.partMemoryThresholdBytes = 64;
        limits.requestMemoryBytes = 256;
        limits.maxPlainBodyBytes = 2048;
        // The first cut is 0 to 255 and the step 1 to 32. With the bytes 5 and 33 the step is 2,
        // and a request of 10 bytes is cut at 5, 7, 9 and 10. A first cut of 0 gives one empty
        // arrival, after which the step of at least 1 moves the loop on.
        const int firstCut = quint8(input.at(0));
        const int step = 1 + quint8(input.at(1)) % 32;
        const QByteArray request = input.mid(2);
        QList<QByteArray> arrivals;
        int offset = 0;
        for (int cut = qMin(firstCut, request.size()); offset < request.size(); cut = offset + step) {
            cut = qMin(cut, request.size());
            arrivals << request.mid(offset, cut - offset);
            offset = cut;
        }
        QCOMPARE(readArrivals({request}, limits), outcome);
        QCOMPARE(readArrivals(arrivals, limits), outcome);
        for (int cut = 1; cut < request.size(); ++cut)
            QCOMPARE(readArrivals({request.left(cut), request.mid(cut)}, limits), outcome);
    }

    // A body declared by a GET is skipped: a request hidden in it never runs.
    void getsDeclaredBodyIsNoRequest()
    {
        ArrivalDevice device;
        HttpReadHarness harness(&device);
        const QByteArray hidden = "GET /hidden HTTP/1.1\r\n\r\n";
        device.push("GET / HTTP/1.1\r\nContent-Length: " + QByteArray::number(hidden.size()) + "\r\n\r\n" + hidden
                    + "GET /next HTTP/1.1\r\n\r\n");
        // The first request has no reply yet, so the reader holds back although the next one has
        // already arrived.
        QCOMPARE(harness.requests.size(), size_t(1));
        // The reset lets the reader go on: it passes over the 24 hidden bytes by the declared
        // length and finds /next. The second request may come from the event loop, hence
        // QTRY_COMPARE.
        harness.reader.reset();
        QTRY_COMPARE(harness.requests.size(), size_t(2));
        QCOMPARE(harness.outcome(), QStringLiteral("Get /next"));
    }

    void getLeavesItsBodyInTheSocket()
    {
        ArrivalDevice device;
        HttpReadHarness harness(&device);
        device.push("GET / HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody");
        QCOMPARE(harness.outcome(), QStringLiteral("Get / h:Content-Length=4"));
        // The body of a GET is not taken when the request is handed over; its four bytes stay in
        // the device until the reader goes on.
        QCOMPARE(device.bytesAvailable(), qint64(4));
        // While a request awaits its reply, new input is not read.
        device.push("GET /next HTTP/1.1\r\n\r\n");
        QCOMPARE(harness.requests.size(), size_t(1));
    }

    // The upper edge of the plain body limit, 50 MiB; one byte more is refused in the refusal
    // table. The head alone leaves the reader waiting, and the body then arrives in one piece.
    void plainBodyAtTheLimitIsRead()
    {
        const QByteArray head = "POST / HTTP/1.1\r\nContent-Length: 52428800\r\n\r\n";
        ArrivalDevice device;
        HttpReadHarness harness(&device);
        device.push(head);
        QCOMPARE(harness.outcome(), QStringLiteral("waiting"));
        device.push(QByteArray(52428800, 'b'));
        QCOMPARE(harness.requests.size(), size_t(1));
        QCOMPARE(harness.requests.front()->messageBody().size(), 52428800);
    }

    // The multipart reader must stop at the declared length. If it took bytes beyond it, the start
    // of /next would be lost or read as part of the body.
    void aRequestAfterAMultipartBodyParses()
    {
        ArrivalDevice device;
        HttpReadHarness harness(&device);
        device.push(multipartRequest(TwoParts) + "GET /next HTTP/1.1\r\n\r\n");
        QCOMPARE(harness.requests.size(), size_t(1));
        harness.reader.reset();
        QTRY_COMPARE(harness.requests.size(), size_t(2));
        QCOMPARE(harness.outcome(), QStringLiteral("Get /next"));
    }

    // The threshold is inclusive: 1,048,576 bytes stay in a QBuffer and one more byte moves the
    // part to a QTemporaryFile. An empty part still has a buffer as its device.
    void partsStayInMemoryUpToTheThreshold_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("inFile");
        QTest::newRow("1,048,576 bytes") << qint64(1048576) << false;
        QTest::newRow("1,048,577 bytes") << qint64(1048577) << true;
        QTest::newRow("empty") << qint64(0) << false;
    }

    void partsStayInMemoryUpToTheThreshold()
    {
        QFETCH(qint64, size);
        QFETCH(bool, inFile);
        ArrivalDevice device;
        // Kept outside the inner scope so that the file can be looked for after the harness, its
        // request and the content are gone.
        QString fileName;
        {
            HttpReadHarness harness(&device);
            device.push(multipartRequest(partOfSize("p", size) + "--b--"));
            QCOMPARE(harness.requests.size(), size_t(1));
            const HttpPartContent content = harness.requests.front()->multipartBody().parts().first().content();
            QCOMPARE(content.size(), qint32(size));
            QCOMPARE(content.isEmpty(), size == 0);
            auto *file = qobject_cast<QTemporaryFile *>(content.device());
            QCOMPARE(file != nullptr, inFile);
            QCOMPARE(qobject_cast<QBuffer *>(content.device()) != nullptr, !inFile);
            if (file != nullptr) {
                fileName = file->fileName();
                QVERIFY(QFile::exists(fileName));
                // In QFile's permission flags 0x0077 covers the bits for group and others. None
                // may be set, so an uploaded part on disk is open to its owner alone.
                QCOMPARE(QFile::permissions(fileName) & 0x0077, QFile::Permissions());
                QCOMPARE(content.readAll(), QByteArray(int(size), 'x'));
            }
        }
        if (inFile)
            QVERIFY(!QFile::exists(fileName));
        // The count of spilled bytes is shared beyond one request, so bytes not given back here
        // would use up the cap for later ones.
        QCOMPARE(http_server_core_impl::spilledBytesInFlight(), qint64(0));
    }

    // Each part is exactly at the threshold and could stay in memory by itself. Together the first
    // eight take 8 MiB, which is the request's share, so the parts from index 8 on go to files.
    void partsAfterTheRequestsMemoryShareGoToFiles()
    {
        QByteArray body;
        for (int i = 0; i < 12; ++i)
            body += partOfSize("p" + QByteArray::number(i), 1048576);
        ArrivalDevice device;
        HttpReadHarness harness(&device);
        device.push(multipartRequest(body + "--b--"));
        QCOMPARE(harness.requests.size(), size_t(1));
        const QList<HttpMultipartPart> parts = harness.requests.front()->multipartBody().parts();
        QCOMPARE(parts.size(), 12);
        for (int i = 0; i < parts.size(); ++i) {
            QCOMPARE(qobject_cast<QTemporaryFile *>(parts.at(i).content().device()) != nullptr, i >= 8);
            QCOMPARE(parts.at(i).content().size(), 1048576);
        }
    }

    void partsThatCannotBeStoredRefuseTheRequest_data()
    {
        QTest::addColumn<bool>("unwritableFolder");
        QTest::addColumn<int>("status");
        QTest::newRow("temporary folder is a file") << true << 500;
        QTest::newRow("disk cap across requests") << false << 503;
    }

    void partsThatCannotBeStoredRefuseTheRequest()
    {
        QFETCH(bool, unwritableFolder);
        QFETCH(int, status);
        HttpReadLimits limits;
        // With a threshold of 4, both 20-byte parts have to go to disk. Under a cap of 30 the
        // first brings the count to 20 and the second would bring it to 40, which gives 503.
        limits.partMemoryThresholdBytes = 4;
        limits.spillCapBytes = unwritableFolder ? limits.spillCapBytes : 30;
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        const QByteArray previous = qgetenv("TMPDIR");
        // Qt takes the temporary folder from TMPDIR on Unix. Pointing it at a regular file makes
        // creating a part's file fail. The file itself is opened earlier, while the real folder is
        // still in force.
        if (unwritableFolder)
            qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
        // The first part fits the cap, the second would pass it.
        const QString outcome =
            readArrivals({multipartRequest(partOfSize("a", 20) + partOfSize("b", 20) + "--b--")}, limits);
        // Put back before the comparisons, since a failed QCOMPARE returns at once and would leave
        // the changed folder to later tests.
        qputenv("TMPDIR", previous);
        QCOMPARE(outcome, QStringLiteral("refused %1").arg(status));
        QCOMPARE(http_server_core_impl::spilledBytesInFlight(), qint64(0));
    }

    // Both cookies have a second equals sign, so each is logged as invalid and neither shows up as
    // a cookie. The log may give the name, to help find the sender, but not the value, which may
    // be a session secret.
    void cookieValuesStayOutOfTheLog()
    {
        test_support::LogCapture log;
        QCOMPARE(readArrivals({"GET / HTTP/1.1\r\nCookie: sid=c2VjcmV0=; t=a=b\r\n\r\n"}),
                 QStringLiteral("Get / h:Cookie=sid=c2VjcmV0=; t=a=b"));
        QCOMPARE(log.matching(QStringLiteral("Invalid cookie format:")).size(), 2);
        QVERIFY(!log.anyContains(QStringLiteral("c2VjcmV0")));
        QVERIFY(!log.anyContains(QStringLiteral("a=b")));
        QVERIFY(log.matching(QStringLiteral("Invalid cookie format:")).first().message.contains(QStringLiteral("sid")));
    }

    void cookiesAndHeadersAreLookedUp()
    {
        HttpCookieList cookies;
        cookies << HttpCookie(QStringLiteral("Sid"), QStringLiteral("1"));
        // Cookie names are compared with regard to case, unlike the header names below.
        QVERIFY(cookies.value(QStringLiteral("sid")).isNull());
        QCOMPARE(cookies.value(QStringLiteral("Sid")).value(), QStringLiteral("1"));
        HttpHeaderList headers;
        headers.add(QStringLiteral("X-A"), QStringLiteral("1"));
        headers.add(QStringLiteral("Y"), QStringLiteral("2"));
        headers.add(QStringLiteral("x-a"), QStringLiteral("3"));
        // A lookup ignores case and returns the first match, here 1 and not the later 3.
        QCOMPARE(headers.value(QStringLiteral("X-a")), QStringLiteral("1"));
        // Setting removes every header of that name in either spelling and appends the new one, so
        // X-A now comes after Y.
        headers.set(QStringLiteral("X-A"), QStringLiteral("4"));
        QCOMPARE(headers.toByteArray(), QByteArray("Y: 2\r\nX-A: 4\r\n"));
        // An absent header gives a null string, which a caller can tell from a header that is
        // present but empty.
        QVERIFY(headers.value(QStringLiteral("none")).isNull());
    }

    void setCookieValue_data()
    {
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("everything");
        QTest::addColumn<QString>("expected");
        QTest::newRow("session cookie") << false << false << "SessionId=abc;Path=/;HttpOnly;";
        QTest::newRow("session cookie over TLS") << true << false << "SessionId=abc;Path=/;Secure;HttpOnly;";
        QTest::newRow("every field") << true << true
                                     << "SessionId=abc;Path=/;Expires=Sat, 02 Jan 2027 03:04:05 GMT;"
                                        "Domain=example.test;Max-Age=60;Secure;HttpOnly;";
    }

    // The setters run in a different order from the expected text, so the order of the fields is
    // fixed by toHeaderValue. Fields that were not set are left out, and a default-constructed
    // cookie gives an empty value.
    void setCookieValue()
    {
        QFETCH(bool, secure);
        QFETCH(bool, everything);
        QFETCH(QString, expected);
        HttpCookie cookie(QStringLiteral("SessionId"), QStringLiteral("abc"));
        cookie.setPath(QStringLiteral("/"));
        cookie.setSecure(secure);
        cookie.setHttpOnly(true);
        if (everything) {
            cookie.setExpires(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC));
            cookie.setDomain(QStringLiteral("example.test"));
            cookie.setMaxAge(60);
        }
        QCOMPARE(cookie.toHeaderValue(), expected);
        QVERIFY(HttpCookie().toHeaderValue().isEmpty());
    }

    void methodNames()
    {
        HttpMethod method;
        QVERIFY(HttpMethod::fromString(QStringLiteral("oPtIoNs"), &method));
        QCOMPARE(method.name(), QStringLiteral("Options"));
        // GETS begins with a known name but the whole word has to match. On failure the output
        // argument keeps its old value, which the last comparison checks.
        QVERIFY(!HttpMethod::fromString(QStringLiteral("GETS"), &method));
        QCOMPARE(method, HttpMethod(HttpMethod::Options));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TOLVAR_TEST_CLASS(HttpRequestReadingTest)
#include "tst_http_request_reading.moc"
