/*
 * Turns the raw request held by the stream reader into an HttpRequest, with the path, query,
 * cookies and part parameters split out. The reader's ready signal leads to a full build that is
 * emitted; buildHead() runs the same steps but leaves the body and its parts empty. Query and
 * cookie pieces that are not one name and one value are logged and left out, and the rest of the
 * request is still built.
 */
#include "http_server_core/impl/http_request_builder.h"

#include "http_server_core/http_request.h"
#include "http_server_core/impl/http_request_stream_reader.h"
#include "vudov_core/peer_text.h"

#include <QDebug>
#include <QTcpSocket>

namespace {

QString decodedQueryPiece(const QString &piece)
{
    // Percent codes become bytes before the UTF-8 decoding, as one character may take several:
    // "%C3%A9" is two bytes and one letter. Trimming comes last and so removes encoded spaces at
    // the ends too.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(piece.toLatin1())).trimmed();
}

} // namespace

http_server_core_impl::HttpRequestBuilder::HttpRequestBuilder(HttpRequestStreamReader *reader, QObject *parent)
    : QObject(parent)
    , m_reader(reader)
{
    connect(reader, &HttpRequestStreamReader::requestReady, this, &HttpRequestBuilder::onHttpRequestReady);
}

HttpRequestParams http_server_core_impl::HttpRequestBuilder::parseQueryParams(const QString &text)
{
    HttpRequestParams params;
    if (text.isEmpty())
        return params;
    QString query = text;
    // Done before percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes "a b+c".
    query.replace(QLatin1Char('+'), QLatin1Char(' '));
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        // Pieces are split while still encoded, so "%26" and "%3D" end up inside a value and do
        // not separate anything. From "a=1&b" only a is kept, as b has no equals sign.
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2) {
            qCritical().noquote().nospace() << "Invalid query format: " << PeerText::quotedForLog(piece);
            continue;
        }
        params.append(HttpRequestParam(decodedQueryPiece(parts.at(0)), decodedQueryPiece(parts.at(1))));
    }
    return params;
}

HttpCookieList http_server_core_impl::HttpRequestBuilder::parseCookieHeaderValue(const QString &text)
{
    HttpCookieList cookies;
    // Empty pieces are skipped, so an empty text or a closing semicolon logs nothing.
    for (const QString &piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2) {
            // Cookies carry other programs' session tokens too: the line names
            // the cookie and the piece's length, never its value.
            qCritical().noquote() << "Invalid cookie format:"
                                  << PeerText::quotedForLog(piece.section(QLatin1Char('='), 0, 0).trimmed()) << "length"
                                  << piece.size();
            continue;
        }
        cookies.append(HttpCookie(parts.at(0).trimmed(), parts.at(1).trimmed()));
    }
    return cookies;
}

HttpRequestParams http_server_core_impl::HttpRequestBuilder::parseContentDisposition(const HttpHeaderList &partHeaders)
{
    HttpRequestParams params;
    const QString disposition = partHeaders.value(QStringLiteral("Content-Disposition"));
    // For the value form-data; name="a"; filename="b.txt" this gives name as a and filename as
    // b.txt. The leading type has no equals sign and is passed over without a log line.
    for (const QString &piece : disposition.split(QLatin1Char(';'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        params.append(HttpRequestParam(parts.at(0).trimmed(), parts.at(1).trimmed().remove(QLatin1Char('"'))));
    }
    return params;
}

void http_server_core_impl::HttpRequestBuilder::onHttpRequestReady()
{
    emit httpRequestCreated(build(true));
}

HttpRequest *http_server_core_impl::HttpRequestBuilder::buildHead() const
{
    return build(false);
}

HttpRequest *http_server_core_impl::HttpRequestBuilder::build(bool withBody) const
{
    const HttpRawRequest &raw = *m_reader->rawRequest();
    // split() returns at least one piece even for an empty URL, so first() below is valid.
    // "/a?x=1" gives the path "/a" and the query "x=1", while the request also gets the whole URL.
    const QStringList pieces = raw.url.split(QLatin1Char('?'));
    const HttpRequestParams query = pieces.size() >= 2 ? parseQueryParams(pieces.at(1)) : HttpRequestParams();
    const HttpCookieList cookies = parseCookieHeaderValue(raw.headers.value(QStringLiteral("Cookie")));
    HttpMultipartBody multipartBody;
    if (withBody) {
        // The raw request is const here, so the parameters are set on the parts of this local
        // body.
        multipartBody = raw.multipartBody;
        for (HttpMultipartPart &part : multipartBody.parts())
            part.setParams(parseContentDisposition(part.headers()));
    }
    // The cast gives a null socket when the reader's device is not a QTcpSocket.
    return new HttpRequest(qobject_cast<QTcpSocket *>(m_reader->device()), raw.method, pieces.first(), raw.url,
                           raw.headers, query, cookies, withBody ? raw.body : QByteArray(), multipartBody);
}
