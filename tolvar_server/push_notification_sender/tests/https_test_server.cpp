/*
 * Accepts TLS connections in the test's own event loop, gathers one request from each, records it
 * and sends back a canned reply. The work runs from socket signals, so a test has to let the event
 * loop spin, as QTRY_COMPARE does, before it looks at the results. A request is recorded before
 * the responder is asked, and the connection closes after the reply.
 */
#include "https_test_server.h"

#include <QHostAddress>
#include <QSslSocket>

#include <memory>

#include "test_support/test_ca.h"

namespace push_test {

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names << header.first;
    return names;
}

// A null certificate brings in both halves of the test CA's pair, even when a key was given;
// certificate and key must belong together.
HttpsTestServer::HttpsTestServer(const QSslCertificate &certificate, const QSslKey &key)
    : m_certificate(certificate.isNull() ? test_support::TestCa::instance().serverCertificate() : certificate)
    , m_key(certificate.isNull() ? test_support::TestCa::instance().serverKey() : key)
    , m_responder([](const RecordedRequest &) { return CannedReply(); })
{
}

bool HttpsTestServer::start()
{
    // Port 0 lets the system pick a free one, which baseUrl() reads back, so call that after
    // start().
    return listen(QHostAddress::LocalHost, 0);
}

QString HttpsTestServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:") + QString::number(serverPort());
}

void HttpsTestServer::setReply(int status, const QByteArray &body)
{
    m_responder = [status, body](const RecordedRequest &) { return CannedReply {status, body}; };
}

void HttpsTestServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    // Held by the readyRead lambda, so the bytes gathered so far last from one signal to the next
    // and go with the socket.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), socket,
            [this](const QList<QSslError> &) { ++m_handshakeFailures; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer]() {
        buffer->append(socket->readAll());
        // Data can come in pieces: nothing is parsed until the blank line is there, and the
        // headers are read anew at each signal until the body is whole.
        const int headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        int contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toInt();
        }
        // The 4 is the length of the blank line's "\r\n\r\n": with headerEnd 100 and a content
        // length of 20, 124 bytes are needed.
        if (buffer->size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer->mid(headerEnd + 4, contentLength);
        buffer->clear();
        m_requests.append(request);
        const CannedReply reply = m_responder(request);
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\nContent-Type: application/json\r\n"
                      + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n"
                      + reply.body);
        // Waits for pending bytes to be written before it closes; the disconnected signal then
        // deletes the socket.
        socket->disconnectFromHost();
    });
    connect(socket, &QAbstractSocket::errorOccurred, socket, [this, socket](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SslHandshakeFailedError)
            ++m_handshakeFailures;
        socket->deleteLater();
    });
    socket->startServerEncryption();
}

} // namespace push_test
