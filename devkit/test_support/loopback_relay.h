#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace test_support {

// A TCP relay on 127.0.0.1 in front of a real server, for tests of what a
// client does when the network stalls or drops: it passes bytes both ways,
// holds them (sockets open, nothing forwarded) while holding is on, and can
// close both sides of a connection once the client's bytes so far satisfy a
// condition. Lives on the test's thread and works in its event loop.
//
//   LoopbackRelay relay(slapd.host(), slapd.port());
//   QVERIFY(relay.listen());
//   relay.setCloseWhen([](const QByteArray &sent) { return sent.contains("ou=people"); });
class LoopbackRelay : public QObject {
    Q_OBJECT

public:
    using Condition = std::function<bool(const QByteArray &clientBytes)>;
    // Takes what it can of the bytes the target sent so far (the rest stays
    // for the next call) and gives what the client gets instead.
    using Rewrite = std::function<QByteArray(QByteArray *targetBytes)>;

    LoopbackRelay(const QString &targetHost, quint16 targetPort, QObject *parent = nullptr);
    ~LoopbackRelay() override;

    // On a free port of 127.0.0.1.
    bool listen();
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_server.serverPort(); }

    // While on, bytes wait in the relay; turning it off forwards them.
    void setHolding(bool holding);
    // Checked after each forward from a client; true closes both sides of
    // that connection. An empty condition never closes.
    void setCloseWhen(const Condition &condition);
    // Changes what the target sends before the client sees it; an empty
    // rewrite passes the bytes as they are.
    void setTargetRewrite(const Rewrite &rewrite);

    // Connections whose client side is still open.
    int openConnectionCount() const;
    int acceptedConnectionCount() const { return m_acceptedCount; }
    // What clients sent, forwarded or held, over all connections.
    qint64 clientByteCount() const { return m_clientByteCount; }

private:
    struct Link {
        QTcpSocket *client = nullptr;
        QTcpSocket *target = nullptr;
        QByteArray toTarget;
        QByteArray toClient;
        // Target bytes the rewrite has not taken yet.
        QByteArray fromTarget;
        QByteArray sentByClient;
        bool targetConnected = false;
    };

    void onNewConnection();
    void forward(Link *link);
    void close(Link *link);

    QString m_targetHost;
    quint16 m_targetPort;
    QTcpServer m_server;
    QList<Link *> m_links;
    bool m_holding = false;
    Condition m_closeWhen;
    Rewrite m_targetRewrite;
    int m_acceptedCount = 0;
    qint64 m_clientByteCount = 0;
};

} // namespace test_support
