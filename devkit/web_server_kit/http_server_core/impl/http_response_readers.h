#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class HttpRequestContext;
class HttpResponse;
class QIODevice;

namespace http_server_core_impl {

// A pull source of response bytes: the writer asks it for at most a number
// of bytes at a time until it is at its end.
class HttpResponseAbstractReader : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setSourceDevice(QIODevice *device) = 0;
    // At most maxSize bytes to the target: the count, 0 when nothing is
    // left, -1 on failure.
    virtual qint64 writeTo(QIODevice *target, qint64 maxSize) = 0;
    virtual bool atEnd() const = 0;
};

// One byte range of a device. Bytes read but not taken by the target are
// given back by seeking, so nothing is kept between calls.
class HttpResponsePartitionReader : public HttpResponseAbstractReader {
    Q_OBJECT

public:
    explicit HttpResponsePartitionReader(QIODevice *device, QObject *parent = nullptr);

    void setSourceDevice(QIODevice *device) override;
    qint64 writeTo(QIODevice *target, qint64 maxSize) override;
    bool atEnd() const override;
    // From first to last (to the end when last < 0 or past it); false, and
    // the device unbound, when the range does not fit or the seek fails.
    bool setRange(qint64 first, qint64 last = -1);

private:
    bool isOpen() const;

    QPointer<QIODevice> m_source;
    qint64 m_sourceSize = 0;
    qint64 m_first = -1;
    qint64 m_last = -1;
    QByteArray m_buffer;
    int m_bufferCapacity = 0;
};

// The parsed "Range" header: an open-ended first byte.
struct HttpByteRange {
    bool isNull = true;
    qint64 first = 0;

    static HttpByteRange parse(const QString &value);
};

// Shared by the readers that copy a device in windows.
class HttpResponseWindowedReader : public HttpResponseAbstractReader {
    Q_OBJECT

public:
    using HttpResponseAbstractReader::HttpResponseAbstractReader;

    void setSourceDevice(QIODevice *device) override;

protected:
    bool sourceIsOpen() const;
    // Copies the source from its position in windows of maxSize bytes, or
    // of the whole rest.
    qint64 writeWindowTo(QIODevice *target, qint64 maxSize, bool wholeRest);
    bool windowsAtEnd() const;

    QPointer<QIODevice> m_source;
    HttpResponsePartitionReader *m_partitionReader = nullptr;
};

// Status line and header block, rendered once the body reader has adjusted
// the headers.
class HttpResponseHeadersReader : public HttpResponseWindowedReader {
    Q_OBJECT

public:
    using HttpResponseWindowedReader::HttpResponseWindowedReader;

    bool prepare(HttpRequestContext *context);
    qint64 writeTo(QIODevice *target, qint64 maxSize) override;
    bool atEnd() const override;

    // The status line and the header block with the blank line after it.
    static QByteArray renderHead(const HttpResponse &response);
};

class HttpResponseBodyReader : public HttpResponseWindowedReader {
    Q_OBJECT

public:
    using HttpResponseWindowedReader::HttpResponseWindowedReader;

    // The reader for the context's response, or null when none can serve it.
    static HttpResponseBodyReader *create(HttpRequestContext *context, QObject *parent);

    qint64 writeTo(QIODevice *target, qint64 maxSize) override;
    bool atEnd() const override;
    // Adapts status and headers to the reader and positions the body.
    virtual bool prepareResponseHeaders(HttpRequestContext *context) = 0;
    virtual bool isSourceReadable() const;
};

class HttpResponseEmptyBodyReader : public HttpResponseBodyReader {
    Q_OBJECT

public:
    using HttpResponseBodyReader::HttpResponseBodyReader;

    qint64 writeTo(QIODevice *target, qint64 maxSize) override;
    bool atEnd() const override;
    bool prepareResponseHeaders(HttpRequestContext *context) override;
    bool isSourceReadable() const override;
};

class HttpResponseContentBodyReader : public HttpResponseBodyReader {
    Q_OBJECT

public:
    using HttpResponseBodyReader::HttpResponseBodyReader;

    bool prepareResponseHeaders(HttpRequestContext *context) override;
};

// One open-ended byte range of a 200 response: 206, or 416 past the end.
class HttpResponseRangeBodyReader : public HttpResponseBodyReader {
    Q_OBJECT

public:
    using HttpResponseBodyReader::HttpResponseBodyReader;

    // The request's range when this reader serves it, else a null range.
    static HttpByteRange acceptedRange(HttpRequestContext *context);
    bool prepareResponseHeaders(HttpRequestContext *context) override;
};

} // namespace http_server_core_impl
