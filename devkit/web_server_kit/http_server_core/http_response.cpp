/*
 * Builds a reply's headers, body and status line, and signals when it is ready. The body sits in a
 * buffer that belongs to the response.
 */
#include "http_server_core/http_response.h"

#include <QBuffer>
#include <QDebug>
#include <QJsonDocument>

HttpResponse::HttpResponse(QObject *parent)
    : QObject(parent)
{
    m_headers.add(QStringLiteral("Connection"), QStringLiteral("keep-alive"));
}

void HttpResponse::setContentType(const QString &contentType)
{
    // Replaces an earlier Content-Type, while cookies are added, since each needs a Set-Cookie
    // line of its own.
    m_headers.set(QStringLiteral("Content-Type"), contentType);
}

void HttpResponse::setCookie(const HttpCookie &cookie)
{
    m_headers.add(QStringLiteral("Set-Cookie"), cookie.toHeaderValue());
}

void HttpResponse::setMessageBody(const QByteArray &bytes)
{
    if (m_messageBody != nullptr) {
        m_messageBody->close();
        // Deleted later rather than at once, so code still on the call stack may hold the old
        // device.
        m_messageBody->deleteLater();
        m_messageBody = nullptr;
    }
    auto *buffer = new QBuffer(this);
    if (!buffer->open(QIODevice::ReadWrite)) {
        qCritical() << "Failed to open QBuffer for Read/Write";
        buffer->close();
        buffer->deleteLater();
        return;
    }
    buffer->write(bytes);
    // Writing leaves the position at the end; without the rewind a reader would get no bytes.
    buffer->seek(0);
    m_messageBody = buffer;
}

void HttpResponse::send(const QByteArray &bytes)
{
    // The body must be in place before the signal, as a directly connected slot runs within the
    // emit.
    setMessageBody(bytes);
    emit responseReady();
}

QByteArray HttpResponse::statusLine() const
{
    return "HTTP/1.1 " + QByteArray::number(m_statusCode.code()) + ' ' + m_statusCode.reasonPhrase().toUtf8();
}

QByteArray HttpResponse::jsonReplyBody(const QJsonObject &object, int statusCode, const QString &errorText)
{
    QJsonObject reply = object;
    // insert() overwrites, so a key of this name in the caller's object is replaced in the reply;
    // the object itself stays unchanged.
    reply.insert(QStringLiteral("http_response_status_code"), statusCode);
    if (!errorText.isEmpty())
        reply.insert(QStringLiteral("error_text"), errorText);
    return QJsonDocument(reply).toJson(QJsonDocument::Indented);
}
