#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <functional>

namespace push_test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers; // in the order sent
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    QList<QByteArray> headerNames() const;
};

struct CannedReply {
    int status = 200;
    QByteArray body;
};

// An HTTPS/1.1 peer on 127.0.0.1 inside the test: records each request and
// answers it with what the responder gives (200 and an empty body unless
// set). One request per connection.
class HttpsTestServer : public QTcpServer {
    Q_OBJECT

public:
    // With the test CA's server certificate unless given another.
    explicit HttpsTestServer(const QSslCertificate &certificate = QSslCertificate(), const QSslKey &key = QSslKey());

    bool start();
    QString baseUrl() const;
    void setResponder(const std::function<CannedReply(const RecordedRequest &)> &responder) { m_responder = responder; }
    void setReply(int status, const QByteArray &body);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    int handshakeFailures() const { return m_handshakeFailures; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::function<CannedReply(const RecordedRequest &)> m_responder;
    QList<RecordedRequest> m_requests;
    int m_handshakeFailures = 0;
};

} // namespace push_test
