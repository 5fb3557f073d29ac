#pragma once

#include "http_server_core/http_header.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>

// The data of one part: a read-only QBuffer or QTemporaryFile shared by the
// copies, deleted (a temporary file removed) with its last holder.
class HttpPartContent {
public:
    HttpPartContent() = default;
    explicit HttpPartContent(std::shared_ptr<QIODevice> device)
        : m_device(std::move(device))
    {
    }

    bool isEmpty() const { return size() == 0; }
    qint32 size() const { return m_device ? qint32(m_device->size()) : 0; }
    QByteArray readAll() const;
    // Up to maxSize bytes from the offset; -1 without a device or on error.
    qint32 read(char *data, qint32 offset, qint32 maxSize) const;
    QIODevice *device() const { return m_device.get(); }

private:
    std::shared_ptr<QIODevice> m_device;
};

class HttpMultipartPart {
public:
    HttpHeaderList headers() const { return m_headers; }
    HttpRequestParams params() const { return m_params; }
    HttpPartContent content() const { return m_content; }

    void addHeader(const HttpHeader &header) { m_headers.append(header); }
    void setParams(const HttpRequestParams &params) { m_params = params; }
    void setContent(const HttpPartContent &content) { m_content = content; }

private:
    HttpHeaderList m_headers;
    HttpRequestParams m_params;
    HttpPartContent m_content;
};

class HttpMultipartBody {
public:
    // The boundary without its leading "--".
    QString boundary() const { return m_boundary; }
    void setBoundary(const QString &boundary) { m_boundary = boundary; }
    const QList<HttpMultipartPart> &parts() const { return m_parts; }
    QList<HttpMultipartPart> &parts() { return m_parts; }

    // Boundary, each part's headers, params and size.
    QString toString() const;

private:
    QString m_boundary;
    QList<HttpMultipartPart> m_parts;
};
