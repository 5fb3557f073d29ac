#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// The least an HTTP/1.1 server on Qt does: one thread, each request read to
// its blank line and answered with the same canned bytes, every connection
// kept. The baseline the kit and the web API are measured beside; plain, or
// TLS with a certificate.
class MinimalHttpResponder : public QTcpServer {
public:
    explicit MinimalHttpResponder(const QByteArray &answer, const QSslCertificate &certificate = QSslCertificate(),
                                  const QSslKey &key = QSslKey())
        : m_answer(answer)
        , m_certificate(certificate)
        , m_key(key)
    {
    }

    // Status line, headers and a body of that many bytes.
    static QByteArray cannedAnswer(int bodyBytes)
    {
        return "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: text/plain\r\nContent-Length: "
               + QByteArray::number(bodyBytes) + "\r\n\r\n" + QByteArray(bodyBytes, 'r');
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket = m_certificate.isNull() ? new QTcpSocket(this) : new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto unread = std::make_shared<QByteArray>();
        connect(socket, &QIODevice::readyRead, socket, [this, socket, unread]() {
            *unread += socket->readAll();
            int start = 0;
            for (int end; (end = unread->indexOf("\r\n\r\n", start)) >= 0; start = end + 4)
                socket->write(m_answer);
            unread->remove(0, start);
        });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        if (auto *sslSocket = qobject_cast<QSslSocket *>(socket)) {
            sslSocket->setLocalCertificate(m_certificate);
            sslSocket->setPrivateKey(m_key);
            sslSocket->startServerEncryption();
        }
    }

private:
    QByteArray m_answer;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
