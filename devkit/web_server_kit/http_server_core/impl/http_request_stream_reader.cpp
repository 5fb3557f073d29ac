#include "http_server_core/impl/http_request_stream_reader.h"

#include "http_server_core/impl/http_line_reader.h"
#include "http_server_core/impl/http_multipart_body_parser.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QIODevice>
#include <QList>
#include <QTimer>

#include <cstring>
#include <limits>

namespace {

QString utf8UpToNul(const char *data, int size)
{
    const void *nul = memchr(data, 0, size_t(size));
    return QString::fromUtf8(data, nul == nullptr ? size : int(static_cast<const char *>(nul) - data));
}

QString utf8UpToNul(const QByteArray &bytes)
{
    return utf8UpToNul(bytes.constData(), bytes.size());
}

// The line without its last two bytes (its "\r\n"; a bare "\n" line loses
// one character more).
QByteArray lineContent(const QByteArray &line)
{
    return line.left(line.size() - 2);
}

bool isOptionalWhitespace(char c)
{
    return c == ' ' || c == '\t';
}

// Digits only. A number too long for 64 bits reads as the largest one, which
// every bound refuses.
bool plainNumber(const QString &text, qint64 *value)
{
    if (text.isEmpty())
        return false;
    qint64 result = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int digit = c.unicode() - '0';
        result = result > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max()
                                                                            : result * 10 + digit;
    }
    *value = result;
    return true;
}

// The value of a media type's parameter (name in any letter case), a quoted
// string unquoted; null when the type has no such parameter.
QString contentTypeParameter(const QString &contentType, const QString &name)
{
    int position = contentType.indexOf(QLatin1Char(';'));
    while (position >= 0 && position < contentType.size()) {
        ++position; // past the ';'
        while (position < contentType.size() && isOptionalWhitespace(char(contentType.at(position).unicode())))
            ++position;
        const int equals = contentType.indexOf(QLatin1Char('='), position);
        if (equals < 0)
            return QString();
        // A piece without a value is no parameter.
        const int pieceEnd = contentType.indexOf(QLatin1Char(';'), position);
        if (pieceEnd >= 0 && pieceEnd < equals) {
            position = pieceEnd;
            continue;
        }
        const QString parameterName = contentType.mid(position, equals - position).trimmed();
        QString value;
        position = equals + 1;
        if (position < contentType.size() && contentType.at(position) == QLatin1Char('"')) {
            // A quoted string: up to the closing quote, a backslash quoting
            // the character after it.
            ++position;
            bool closed = false;
            while (position < contentType.size()) {
                const QChar c = contentType.at(position++);
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\\') && position < contentType.size())
                    value += contentType.at(position++);
                else
                    value += c;
            }
            if (!closed)
                return QString();
            position = contentType.indexOf(QLatin1Char(';'), position);
        } else {
            const int end = contentType.indexOf(QLatin1Char(';'), position);
            value = contentType.mid(position, end < 0 ? -1 : end - position).trimmed();
            position = end;
        }
        if (parameterName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

} // namespace

void http_server_core_impl::HttpRawRequest::processData(const QByteArray &data)
{
    switch (parseState) {
    case RequestLine: {
        const QList<QByteArray> fields = lineContent(data).split(' ');
        HttpMethod parsed;
        if (fields.size() != 3 || !HttpMethod::fromString(QString::fromUtf8(fields.at(0)), &parsed)) {
            parseState = Malformed;
            return;
        }
        method = parsed;
        url = utf8UpToNul(fields.at(1));
        version = utf8UpToNul(fields.at(2));
        parseState = Headers;
        return;
    }
    case Headers: {
        const QByteArray content = lineContent(data);
        if (content.isEmpty()) {
            endHeaders();
            return;
        }
        const int colon = content.indexOf(':');
        // Whitespace before the colon leaves the name in doubt: refused, as a
        // peer in front of us may read the line otherwise.
        if (colon <= 0 || isOptionalWhitespace(content.at(colon - 1))) {
            parseState = Malformed;
            return;
        }
        // The value is what follows the colon, optional whitespace around it
        // dropped.
        int valueStart = colon + 1;
        int valueEnd = content.size();
        while (valueStart < valueEnd && isOptionalWhitespace(content.at(valueStart)))
            ++valueStart;
        while (valueEnd > valueStart && isOptionalWhitespace(content.at(valueEnd - 1)))
            --valueEnd;
        headers.add(utf8UpToNul(content.constData(), colon),
                    utf8UpToNul(content.constData() + valueStart, valueEnd - valueStart));
        return;
    }
    case Body:
        body += data;
        contentLength -= data.size();
        if (contentLength == 0)
            parseState = Complete;
        return;
    default:
        return;
    }
}

void http_server_core_impl::HttpRawRequest::endHeaders()
{
    // A body's length must be read the same way by every peer on the path,
    // or a second request can hide in it: one plain Content-Length (or
    // several that agree), and no transfer coding, which we do not decode.
    if (headers.contains(QStringLiteral("Transfer-Encoding"))) {
        refusal = TransferCodingNotImplemented;
        parseState = Malformed;
        return;
    }
    if (!readContentLength()) {
        refusal = MalformedRequest;
        parseState = Malformed;
        return;
    }
    prepareBody();
    if (noBody) {
        parseState = Complete;
        return;
    }
    if (parseState == Body && contentLength == 0)
        parseState = Complete;
}

bool http_server_core_impl::HttpRawRequest::readContentLength()
{
    bool seen = false;
    for (const HttpHeader &header : qAsConst(headers)) {
        if (header.name().compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) != 0)
            continue;
        qint64 value = 0;
        if (!plainNumber(header.value(), &value) || (seen && value != contentLength))
            return false;
        contentLength = value;
        seen = true;
    }
    return true;
}

void http_server_core_impl::HttpRawRequest::prepareBody()
{
    if (!method.carriesBody()) {
        noBody = true;
        return;
    }
    if (!headers.contentType().toLower().contains(QLatin1String("multipart/form-data"))) {
        parseState = Body;
        return;
    }
    parseBoundary();
}

void http_server_core_impl::HttpRawRequest::parseBoundary()
{
    const QString boundary = contentTypeParameter(headers.contentType(), QStringLiteral("boundary"));
    if (boundary.isEmpty()) {
        parseState = Malformed;
        return;
    }
    multipartBody.setBoundary(QLatin1String("--") + boundary);
    parseState = MultipartBody;
}

http_server_core_impl::HttpRequestStreamReader::HttpRequestStreamReader(QIODevice *device, QObject *parent,
                                                                        const HttpReadLimits &limits)
    : QObject(parent)
    , m_device(device)
    , m_limits(limits)
{
    connect(device, &QIODevice::readyRead, this, &HttpRequestStreamReader::onTcpSocketReadyRead);
    readLaterWhenBytesWait();
}

http_server_core_impl::HttpRequestStreamReader::~HttpRequestStreamReader() = default;

void http_server_core_impl::HttpRequestStreamReader::readLaterWhenBytesWait()
{
    // Bytes already there (those peeked at to recognise HTTP, or the next
    // request of a kept-alive connection) raise no further readyRead.
    if (m_device && m_device->bytesAvailable() > 0)
        readLater();
}

void http_server_core_impl::HttpRequestStreamReader::readLater()
{
    if (m_readScheduled || !m_device)
        return;
    m_readScheduled = true;
    QTimer::singleShot(0, this, [this]() {
        m_readScheduled = false;
        onTcpSocketReadyRead();
    });
}

void http_server_core_impl::HttpRequestStreamReader::reset()
{
    if (m_parser != nullptr) {
        m_parser->deleteLater();
        m_parser = nullptr;
    }
    m_rawRequest.reset();
    m_state = Idle;
    m_headAnnounced = false;
    m_awaitingRelease = false;
    readLaterWhenBytesWait();
}

void http_server_core_impl::HttpRequestStreamReader::releaseBody()
{
    if (!m_awaitingRelease)
        return;
    m_awaitingRelease = false;
    // Even with no byte waiting: a request whose method takes no body is
    // complete with its head.
    readLater();
}

void http_server_core_impl::HttpRequestStreamReader::fail(HttpReadError status)
{
    m_error = status;
    m_state = status == MalformedRequest ? Malformed : TooLarge;
    if (m_parser != nullptr) {
        m_parser->deleteLater();
        m_parser = nullptr;
    }
    // Any temporary files of the request go now.
    if (m_rawRequest)
        m_rawRequest->multipartBody.parts().clear();
    emit error();
}

bool http_server_core_impl::HttpRequestStreamReader::dropLeftoverBody()
{
    while (m_leftoverBodyBytes > 0) {
        const QByteArray dropped = m_device->read(qMin<qint64>(m_leftoverBodyBytes, 64 * 1024));
        if (dropped.isEmpty())
            return false;
        m_leftoverBodyBytes -= dropped.size();
    }
    return true;
}

void http_server_core_impl::HttpRequestStreamReader::onTcpSocketReadyRead()
{
    if (!m_device)
        return;
    if (m_state == Idle) {
        // What a multipart body declared after its closing delimiter (the
        // final "\r\n" clients send) is not the next request.
        if (!dropLeftoverBody())
            return;
        m_rawRequest = std::make_unique<HttpRawRequest>();
        m_skippedEmptyLineBytes = 0;
        m_state = Reading;
    }
    if (m_state != Reading)
        return;

    readHeaderLines();
    if (m_state != Reading)
        return;
    // A body declared by a method that takes none is drained after the
    // reply: its head is judged first too.
    const bool bodyFollows = m_rawRequest->parseState == HttpRawRequest::Body
                             || m_rawRequest->parseState == HttpRawRequest::MultipartBody
                             || (m_rawRequest->noBody && m_rawRequest->contentLength > 0);
    if (bodyFollows && !m_headAnnounced) {
        m_headAnnounced = true;
        m_awaitingRelease = m_bodiesHeld;
        // The receiver may refuse the request here; it then never releases
        // the body, and nothing more is read.
        emit headRead();
    }
    if (m_awaitingRelease || m_state != Reading)
        return;
    if (m_rawRequest->parseState == HttpRawRequest::Body)
        readPlainBody();
    if (m_state != Reading)
        return;
    if (m_rawRequest->parseState == HttpRawRequest::MultipartBody)
        readMultipartBody();
    if (m_state != Reading)
        return;

    if (m_rawRequest->parseState == HttpRawRequest::Complete) {
        // A body declared by a request whose method takes none is still
        // its body, never the next request.
        if (m_rawRequest->noBody)
            m_leftoverBodyBytes = m_rawRequest->contentLength;
        m_state = Ready;
        emit requestReady();
    } else if (m_rawRequest->parseState == HttpRawRequest::Malformed) {
        fail(m_rawRequest->refusal != NoReadError ? m_rawRequest->refusal : MalformedRequest);
    } else {
        keepSocketReading();
    }
}

void http_server_core_impl::HttpRequestStreamReader::keepSocketReading()
{
    // A QTcpSocket whose bounded buffer filled (while a body was held or a
    // reply written) reads on only once the buffer is emptied, and the
    // reader leaves what may begin a line or a delimiter there until more
    // comes: the bound set anew lets the socket read while there is room.
    auto *socket = qobject_cast<QAbstractSocket *>(m_device.data());
    if (socket == nullptr)
        return;
    const qint64 bound = socket->readBufferSize();
    const qint64 waiting = socket->bytesAvailable();
    if (bound == 0 || waiting == 0 || waiting >= bound)
        return;
    socket->setReadBufferSize(0);
    socket->setReadBufferSize(bound);
}

void http_server_core_impl::HttpRequestStreamReader::readHeaderLines()
{
    HttpRawRequest &raw = *m_rawRequest;
    while (raw.parseState == HttpRawRequest::RequestLine || raw.parseState == HttpRawRequest::Headers) {
        QByteArray line;
        const LineRead result = readBoundedLine(m_device, m_device->bytesAvailable(), m_limits.maxLineBytes, &line);
        if (result == LineRead::NeedMore)
            return;
        if (result != LineRead::Line) {
            // A line that has no end within the bound lets the buffer stop growing.
            fail(raw.parseState == HttpRawRequest::RequestLine ? RequestLineTooLong : HeaderSectionTooLarge);
            return;
        }
        if (raw.parseState == HttpRawRequest::RequestLine && (line == "\r\n" || line == "\n")) {
            // Line ends between requests (after a multipart body without a
            // declared length) are skipped, within one line's bound.
            m_skippedEmptyLineBytes += line.size();
            if (m_skippedEmptyLineBytes > m_limits.maxLineBytes) {
                fail(RequestLineTooLong);
                return;
            }
            continue;
        }
        raw.processData(line);
        if (raw.headers.size() > m_limits.maxHeaderLines) {
            fail(HeaderSectionTooLarge);
            return;
        }
    }
    if (raw.parseState == HttpRawRequest::Body || raw.parseState == HttpRawRequest::MultipartBody) {
        if (raw.contentLength < 0) {
            raw.parseState = HttpRawRequest::Malformed;
        } else if (raw.parseState == HttpRawRequest::Body && raw.contentLength > m_limits.maxPlainBodyBytes) {
            fail(BodyTooLarge);
        } else if (raw.parseState == HttpRawRequest::MultipartBody
                   && raw.contentLength > m_limits.maxMultipartBodyBytes) {
            fail(BodyTooLarge);
        }
    }
}

void http_server_core_impl::HttpRequestStreamReader::readPlainBody()
{
    // Read as it arrives, never past the declared length: the bytes after it
    // belong to the next request.
    const qint64 count = qMin(m_device->bytesAvailable(), m_rawRequest->contentLength);
    if (count > 0)
        m_rawRequest->processData(m_device->read(count));
}

void http_server_core_impl::HttpRequestStreamReader::readMultipartBody()
{
    HttpRawRequest &raw = *m_rawRequest;
    if (m_parser == nullptr) {
        const QByteArray boundary = raw.multipartBody.boundary().mid(2).toUtf8();
        m_parser =
            new HttpMultipartBodyParser(boundary, raw.contentLength > 0 ? raw.contentLength : -1, m_limits, this);
    }
    if (!m_parser->parse(m_device))
        return;
    HttpMultipartBodyParser *parser = m_parser;
    m_parser = nullptr;
    parser->deleteLater();
    if (parser->state() != HttpMultipartBodyParser::Finished) {
        fail(parser->error());
        return;
    }
    raw.multipartBody = parser->result();
    if (raw.contentLength > 0)
        m_leftoverBodyBytes = raw.contentLength - parser->consumed();
    raw.parseState = HttpRawRequest::Complete;
}
