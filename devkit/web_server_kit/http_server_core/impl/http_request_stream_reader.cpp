#include "http_server_core/impl/http_request_stream_reader.h"

#include "http_server_core/impl/http_line_reader.h"
#include "http_server_core/impl/http_multipart_body_parser.h"

#include <QDebug>
#include <QIODevice>
#include <QList>
#include <QTimer>

#include <cstring>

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
            prepareBody();
            if (noBody) {
                parseState = Complete;
                return;
            }
            if (parseState == Malformed)
                return;
            // Missing or not a number: no body.
            bool ok = false;
            contentLength = headers.value(QStringLiteral("Content-Length")).toLongLong(&ok);
            if (!ok)
                contentLength = 0;
            if (parseState == Body && contentLength == 0)
                parseState = Complete;
            return;
        }
        const int colon = content.indexOf(':');
        if (colon < 0) {
            parseState = Malformed;
            return;
        }
        // The value starts at the second character after the colon.
        const int valueStart = qMin(colon + 2, content.size());
        headers.add(utf8UpToNul(content.constData(), colon),
                    utf8UpToNul(content.constData() + valueStart, content.size() - valueStart));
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
    const QString contentType = headers.contentType();
    const int equals = contentType.indexOf(QLatin1Char('='));
    if (equals < 0) {
        parseState = Malformed;
        return;
    }
    multipartBody.setBoundary(QLatin1String("--") + contentType.mid(equals + 1));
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
    if (m_readScheduled || !m_device || m_device->bytesAvailable() == 0)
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
    readLaterWhenBytesWait();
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
    if (m_rawRequest->parseState == HttpRawRequest::Body)
        readPlainBody();
    if (m_state != Reading)
        return;
    if (m_rawRequest->parseState == HttpRawRequest::MultipartBody)
        readMultipartBody();
    if (m_state != Reading)
        return;

    if (m_rawRequest->parseState == HttpRawRequest::Complete) {
        m_state = Ready;
        emit requestReady();
    } else if (m_rawRequest->parseState == HttpRawRequest::Malformed) {
        fail(MalformedRequest);
    }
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
