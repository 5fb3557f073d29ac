/*
 * Sends a response from two sources read in windows: the head, rendered into a memory buffer, and
 * the body device, sent whole, from a requested offset on, or not at all.
 * HttpResponseBodyReader::create() picks the body reader and settles status, length and range
 * headers, so it has to run before HttpResponseHeadersReader::prepare(), which renders them as
 * they stand. Unless the body is empty, writeTo() goes through writeWindowTo(), which sets a new
 * range on a partition reader once the last is used up. Progress lives in the device's own
 * position, shared by both readers, so nothing else may move it meanwhile.
 */
#include "http_server_core/impl/http_response_readers.h"

#include "http_server_core/http_deferred_delete.h"
#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QRegularExpression>

namespace {

const QString ContentLength = QStringLiteral("Content-Length");

} // namespace

namespace http_server_core_impl {

HttpResponsePartitionReader::HttpResponsePartitionReader(QIODevice *device, QObject *parent)
    : HttpResponseAbstractReader(parent)
{
    setSourceDevice(device);
}

void HttpResponsePartitionReader::setSourceDevice(QIODevice *device)
{
    // The same device set again keeps the size measured the first time. Null passes this check, so
    // the size is zeroed with it.
    if (device == m_source && device != nullptr)
        return;
    m_source = device;
    m_sourceSize = device != nullptr ? device->size() : 0;
}

bool HttpResponsePartitionReader::isOpen() const
{
    return m_source && m_source->isOpen();
}

// Both ends are inclusive, and a negative last means up to the end of the source. A refused range
// or a failed seek also drops the source, after which atEnd() is true and writeTo() returns -1.
bool HttpResponsePartitionReader::setRange(qint64 first, qint64 last)
{
    if (!isOpen())
        return false;
    // With a source of size 0 no first offset passes, so an empty source has no valid range.
    const bool valid = first >= 0 && (last < 0 || last >= first) && first <= m_sourceSize - 1;
    if (!valid) {
        setSourceDevice(nullptr);
        return false;
    }
    m_first = first;
    m_last = (last < 0 || last > m_sourceSize - 1) ? m_sourceSize - 1 : last;
    if (!m_source->seek(first)) {
        setSourceDevice(nullptr);
        return false;
    }
    return true;
}

// Returns the bytes the target took, 0 at the end of the range, or -1 on failure. The source is
// left just after the last byte taken, so the next call goes on from there.
qint64 HttpResponsePartitionReader::writeTo(QIODevice *target, qint64 maxSize)
{
    if (!isOpen())
        return -1;
    if (atEnd())
        return 0;
    const qint64 rangeLength = m_last - m_first + 1;
    // The buffer grows to the longest range seen and is reused for shorter ones.
    if (m_bufferCapacity < rangeLength) {
        m_bufferCapacity = int(rangeLength);
        m_buffer.resize(m_bufferCapacity);
    }
    const qint64 position = m_source->pos();
    const qint64 read = m_source->read(m_buffer.data(), m_last - position + 1);
    if (read < 0)
        return -1;
    const qint64 written = target->write(m_buffer.constData(), qMin(read, maxSize));
    if (written < 0)
        return -1;
    // The rest of the range was read but not taken, so the source steps back. With range 0-99 and
    // maxSize 40, 100 bytes are read, 40 written, and the position returns to 40.
    if (written < read && !m_source->seek(position + written))
        return -1;
    return written;
}

bool HttpResponsePartitionReader::atEnd() const
{
    return !isOpen() || m_source->pos() > m_last || m_source->atEnd();
}

// Takes only the starting offset: "bytes=500-999" gives 500, and an end is not looked at.
// "bytes=-500" has no digits before the dash and stays null, as does an offset too large for 64
// bits.
HttpByteRange HttpByteRange::parse(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("bytes=(\\d+)-"));
    const QRegularExpressionMatch match = pattern.match(value);
    HttpByteRange range;
    if (!match.hasMatch())
        return range;
    bool ok = false;
    const qint64 first = match.captured(1).toLongLong(&ok, 10);
    if (!ok)
        return range;
    range.isNull = false;
    range.first = first;
    return range;
}

void HttpResponseWindowedReader::setSourceDevice(QIODevice *device)
{
    if (m_partitionReader != nullptr)
        HttpDeferredDelete::deleteSoon(m_partitionReader);
    m_source = device;
    // The partition reader measures the device here, so the content has to be complete before this
    // call.
    m_partitionReader = new HttpResponsePartitionReader(device, this);
}

bool HttpResponseWindowedReader::sourceIsOpen() const
{
    return m_source && m_source->isOpen();
}

qint64 HttpResponseWindowedReader::writeWindowTo(QIODevice *target, qint64 maxSize, bool wholeRest)
{
    if (!sourceIsOpen() || m_partitionReader == nullptr)
        return -1;
    if (windowsAtEnd())
        return 0;
    // A new window starts only when the old one is used up. A body of 100 bytes with maxSize 40
    // goes as 0-39, 40-79 and 80-99. If the target takes just 30 of the first window, the next
    // call sends the 10 left in it.
    if (!m_source->atEnd() && m_partitionReader->atEnd()) {
        const qint64 position = m_source->pos();
        // The qMax keeps last from falling below position when maxSize is 0; at position 0 it
        // would be -1, which setRange() reads as the whole rest.
        const bool set = wholeRest ? m_partitionReader->setRange(position)
                                   : m_partitionReader->setRange(position, position + qMax<qint64>(maxSize - 1, 0));
        if (!set)
            return -1;
    }
    return m_partitionReader->writeTo(target, maxSize);
}

bool HttpResponseWindowedReader::windowsAtEnd() const
{
    // A used-up window alone is not the end, as the source may hold bytes for another one.
    return !sourceIsOpen() || m_partitionReader == nullptr || (m_source->atEnd() && m_partitionReader->atEnd());
}

QByteArray HttpResponseHeadersReader::renderHead(const HttpResponse &response)
{
    // Appended in place: every response renders its head.
    const QByteArray statusLine = response.statusLine().trimmed();
    const QByteArray headers = response.headers().toByteArray().trimmed();
    QByteArray head;
    // The 6 bytes are the line end after the status line and the two that close the head. Both
    // parts are trimmed first, so their own line ends do not add to these.
    head.reserve(statusLine.size() + headers.size() + 6);
    head += statusLine;
    head += "\r\n";
    head += headers;
    head += "\r\n\r\n";
    return head;
}

bool HttpResponseHeadersReader::prepare(HttpRequestContext *context)
{
    auto *buffer = new QBuffer(this);
    if (!buffer->open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = renderHead(*context->response());
    if (buffer->write(head) != head.size())
        return false;
    setSourceDevice(buffer);
    // Writing left the position at the end, where the source would count as fully sent.
    return buffer->seek(0);
}

qint64 HttpResponseHeadersReader::writeTo(QIODevice *target, qint64 maxSize)
{
    return writeWindowTo(target, maxSize, true);
}

bool HttpResponseHeadersReader::atEnd() const
{
    return windowsAtEnd();
}

// Returns null when the chosen reader cannot prepare the response. A missing or closed body counts
// as empty, and a range is considered only for an open one.
HttpResponseBodyReader *HttpResponseBodyReader::create(HttpRequestContext *context, QObject *parent)
{
    HttpResponse *response = context->response();
    // The readers decide these, whatever a handler set.
    static const QString decidedHere[] = {ContentLength, QStringLiteral("Accept-Ranges"),
                                          QStringLiteral("Transfer-Encoding"), QStringLiteral("Content-Range")};
    for (const QString &name : decidedHere)
        response->headers().remove(name);
    QIODevice *body = response->messageBody();
    HttpResponseBodyReader *reader = nullptr;
    if (body == nullptr || !body->isOpen())
        reader = new HttpResponseEmptyBodyReader(parent);
    else if (!HttpResponseRangeBodyReader::acceptedRange(context).isNull)
        reader = new HttpResponseRangeBodyReader(parent);
    else
        reader = new HttpResponseContentBodyReader(parent);
    return reader->prepareResponseHeaders(context) ? reader : nullptr;
}

qint64 HttpResponseBodyReader::writeTo(QIODevice *target, qint64 maxSize)
{
    return writeWindowTo(target, maxSize, false);
}

bool HttpResponseBodyReader::atEnd() const
{
    return windowsAtEnd();
}

bool HttpResponseBodyReader::isSourceReadable() const
{
    return sourceIsOpen();
}

qint64 HttpResponseEmptyBodyReader::writeTo(QIODevice *, qint64)
{
    return 0;
}

bool HttpResponseEmptyBodyReader::atEnd() const
{
    return true;
}

bool HttpResponseEmptyBodyReader::prepareResponseHeaders(HttpRequestContext *context)
{
    context->response()->headers().set(ContentLength, QStringLiteral("0"));
    return true;
}

// No source is set for an empty body, so the inherited check on an open source would not fit.
bool HttpResponseEmptyBodyReader::isSourceReadable() const
{
    return true;
}

bool HttpResponseContentBodyReader::prepareResponseHeaders(HttpRequestContext *context)
{
    HttpResponse *response = context->response();
    QIODevice *body = response->messageBody();
    if (body == nullptr || !body->isOpen())
        return false;
    setSourceDevice(body);
    response->headers().set(ContentLength, QString::number(body->size()));
    if (response->headers().contentType() == QLatin1String("application/octet-stream"))
        response->headers().set(QStringLiteral("Accept-Ranges"), QStringLiteral("bytes"));
    // The length announced is that of the whole body, so sending starts at 0 wherever the handler
    // left the position.
    return body->seek(0);
}

HttpByteRange HttpResponseRangeBodyReader::acceptedRange(HttpRequestContext *context)
{
    const HttpResponse *response = context->response();
    const HttpHeaderList &requestHeaders = context->request()->headers();
    QIODevice *body = response->messageBody();
    if (body == nullptr || !body->isOpen() || response->statusCode().code() != 200
        || !requestHeaders.contains(QStringLiteral("Range")))
        return HttpByteRange();
    if (requestHeaders.contains(QStringLiteral("If-Range"))) {
        // Only an entity tag equal to the response's names the same body;
        // a date cannot be checked, so the whole body goes.
        const QString ifRange = requestHeaders.value(QStringLiteral("If-Range"));
        const QString etag = response->headers().value(QStringLiteral("ETag"));
        // Testing for the ETag's presence keeps an empty If-Range from matching a response that
        // has none.
        if (!response->headers().contains(QStringLiteral("ETag"))
            || QDateTime::fromString(ifRange, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss t")).isValid()
            || ifRange != etag)
            return HttpByteRange();
    }
    return HttpByteRange::parse(requestHeaders.value(QStringLiteral("Range")));
}

bool HttpResponseRangeBodyReader::prepareResponseHeaders(HttpRequestContext *context)
{
    // Has to come before the status changes, as acceptedRange() takes only a response that is
    // still 200.
    const HttpByteRange range = acceptedRange(context);
    if (range.isNull)
        return false;
    HttpResponse *response = context->response();
    QIODevice *body = response->messageBody();
    setSourceDevice(body);
    const qint64 size = body->size();
    // For a body of 1000 bytes and offset 200 the headers say "bytes 200-999/1000" and length 800,
    // and sending starts at 200. Offset 1000 is already past the end and gets 416, as does any
    // offset into an empty body.
    if (range.first <= size - 1) {
        response->setStatusCode(206);
        response->headers().set(QStringLiteral("Content-Range"),
                                QStringLiteral("bytes %1-%2/%3").arg(range.first).arg(size - 1).arg(size));
        response->headers().set(ContentLength, QString::number(size - range.first));
        return body->seek(range.first);
    }
    response->setStatusCode(416);
    response->headers().set(ContentLength, QStringLiteral("0"));
    // A closed source makes atEnd() true at once, so no body bytes follow the announced length of
    // 0.
    body->close();
    return true;
}

} // namespace http_server_core_impl
