/*
 * Plays the server side of SMTP over a real loopback socket, driven by the test's event loop. An
 * accepted socket gets a Connection, which cuts the input into lines, records them in the peer,
 * offers them to the hook and otherwise gives a fixed answer. The connections share the peer's
 * record, contents and reply texts, so a test can check the order of events across connections.
 * Replies and hook are read at the moment they are needed, so a test sets them before the client
 * gets that far.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>

#include <functional>

#include "test_support/test_ca.h"

// A scripted SMTP server on 127.0.0.1 for the cases a real server will not
// produce. By default it greets, answers EHLO with ehloReply, takes every
// AUTH and transaction command, and records each line it gets as
// "N: line" (N the connection's number, from 1). A hook sees every line
// first and may answer it itself.
class ScriptedSmtpPeer : public QTcpServer {
    Q_OBJECT

public:
    class Connection;
    // True when the hook answered the line.
    using Hook = std::function<bool(Connection *connection, const QByteArray &line)>;

    // One accepted socket and its place in the dialogue: commands, the two AUTH LOGIN answers, or
    // mail content.
    class Connection : public QObject {
    public:
        Connection(ScriptedSmtpPeer *peer, QSslSocket *socket, int number)
            : m_peer(peer)
            , m_socket(socket)
            , m_number(number)
        {
            connect(socket, &QIODevice::readyRead, this, &Connection::onReadyRead);
            // Marks in the record where TLS came up, so that lines sent in clear can be told from
            // those after it.
            connect(socket, &QSslSocket::encrypted, this,
                    [this] { m_peer->received << QStringLiteral("%1: <encrypted>").arg(m_number); });
        }

        int number() const { return m_number; }
        QSslSocket *socket() const { return m_socket; }
        void write(const QByteArray &bytes) { m_socket->write(bytes); }
        // disconnectFromHost() sends what is still waiting to be written before it closes, so a
        // reply written just before still goes out.
        void close() { m_socket->disconnectFromHost(); }
        // A hook that plays STARTTLS writes its go-ahead before this call, because later writes
        // belong to the encrypted stream. Without a hook, STARTTLS gets the plain "250 ok" of
        // answer() and no handshake starts.
        void startTls()
        {
            const test_support::TestCa &ca = test_support::TestCa::instance();
            m_socket->setLocalCertificate(ca.serverCertificate());
            m_socket->setPrivateKey(ca.serverKey());
            m_socket->startServerEncryption();
        }

    private:
        void onReadyRead()
        {
            // One readyRead can bring several lines or part of one; a part without its LF stays in
            // the socket until the rest arrives.
            while (m_socket->canReadLine()) {
                QByteArray line = m_socket->readLine();
                // A line that ends in a lone LF is taken too and loses just that byte.
                line.chop(line.endsWith("\r\n") ? 2 : 1);
                if (m_inData) {
                    if (line == ".") {
                        m_inData = false;
                        // Content and record are stored before the hook runs, so the hook can
                        // already look at the finished mail. If it returns true, it owns the reply
                        // and "250 queued" is not sent.
                        m_peer->contents << m_content;
                        m_peer->received << QStringLiteral("%1: <content>").arg(m_number);
                        m_content.clear();
                        if (!(m_peer->hook && m_peer->hook(this, "<end of data>")))
                            write("250 queued\r\n");
                    } else {
                        // Content lines go to the mail's content, not one by one to received. A
                        // leading dot that the sender doubled stays doubled.
                        m_content += line + "\r\n";
                        // True leaves the read loop here, so lines already buffered wait for the
                        // next readyRead; after a command line, the loop goes on.
                        if (m_peer->hook && m_peer->hook(this, "<data line>"))
                            return;
                    }
                    continue;
                }
                m_peer->received << QStringLiteral("%1: %2").arg(m_number).arg(QString::fromUtf8(line));
                if (m_peer->hook && m_peer->hook(this, line))
                    continue;
                answer(line);
            }
        }

        void answer(const QByteArray &line)
        {
            const QByteArray command = line.split(' ').first().toUpper();
            if (command == "EHLO") {
                write(m_peer->ehloReply);
            } else if (command == "AUTH" && line.toUpper().startsWith("AUTH LOGIN")) {
                // The next two lines are the user name and the password, whatever they hold: step
                // 1 waits for the first, step 2 for the second, and then 0 ends the exchange.
                m_loginStep = 1;
                write("334 " + m_peer->userPrompt.toBase64() + "\r\n");
            } else if (command == "AUTH") {
                write("235 ok\r\n");
            } else if (m_loginStep == 1) {
                m_loginStep = 2;
                write("334 " + m_peer->passwordPrompt.toBase64() + "\r\n");
            } else if (m_loginStep == 2) {
                m_loginStep = 0;
                write("235 ok\r\n");
            } else if (command == "DATA") {
                m_inData = true;
                write("354 go on\r\n");
            } else if (command == "QUIT") {
                write("221 bye\r\n");
                close();
            } else {
                write("250 ok\r\n");
            }
        }

        ScriptedSmtpPeer *m_peer;
        QSslSocket *m_socket;
        int m_number;
        bool m_inData = false;
        int m_loginStep = 0;
        QByteArray m_content;
    };

    // TLS from the first byte when implicitTls is set.
    explicit ScriptedSmtpPeer(bool implicitTls = false)
        : m_implicitTls(implicitTls)
    {
        // Port 0 lets the system pick a free port; serverPort() tells which.
        listen(QHostAddress::LocalHost, 0);
    }

    int connectionCount() const { return m_connections.size(); }
    // Numbers start at 1, as in the record. Null for a number not yet reached and for a connection
    // that is already deleted.
    Connection *connection(int number) const { return m_connections.value(number - 1); }
    QStringList linesOf(int number) const
    {
        QStringList lines;
        // The colon belongs to the prefix, so that connection 1 does not also collect the lines of
        // connection 11.
        const QString prefix = QStringLiteral("%1: ").arg(number);
        for (const QString &line : received) {
            if (line.startsWith(prefix))
                lines << line.mid(prefix.size());
        }
        return lines;
    }

    QByteArray greeting = "220 peer ESMTP\r\n";
    QByteArray ehloReply = "250-peer\r\n250 AUTH PLAIN LOGIN\r\n";
    QByteArray userPrompt = "Username:";
    QByteArray passwordPrompt = "Password:";
    Hook hook;
    QStringList received;
    QList<QByteArray> contents;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto *connection = new Connection(this, socket, m_connections.size() + 1);
        // The connection goes when its socket does. Its list entry then turns null but stays,
        // which keeps the numbers of later connections right.
        connection->setParent(socket);
        m_connections << connection;
        if (m_implicitTls) {
            // The greeting has to wait for the handshake. The Connection connected to the same
            // signal earlier, so "<encrypted>" is in the record before the greeting is written.
            connect(socket, &QSslSocket::encrypted, this, [this, socket] { socket->write(greeting); });
            connection->startTls();
        } else {
            socket->write(greeting);
        }
    }

private:
    bool m_implicitTls;
    QList<QPointer<Connection>> m_connections;
};
