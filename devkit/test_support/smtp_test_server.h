#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "test_support/test_peer.h"

namespace test_support {

// One message an SmtpTestServer accepted.
struct ReceivedMail {
    QString instance; // "starttls", "login", "smtps" or "plain"
    QString mailFrom;
    QStringList recipients;
    QByteArray content; // as received after DATA, dot-stuffing undone, without the end-of-data line
};

// Real SMTP servers for tests: aiosmtpd run by Debian's python3 on
// 127.0.0.1, four instances in one process, each requiring AUTH with the
// test user:
//   starttls: STARTTLS required before AUTH, AUTH PLAIN and LOGIN;
//   login:    the same with AUTH PLAIN excluded;
//   smtps:    TLS from the first byte;
//   plain:    no TLS (for benchmarks).
// TLS instances present the test CA's server certificate (localhost,
// 127.0.0.1). A recipient whose address starts with "refused" gets 550.
class SmtpTestServer {
public:
    static QString userName();
    static QString password();
    // An address the servers refuse with 550 at RCPT TO.
    static QString refusedRecipient();

    SmtpTestServer();

    // False, with errorString(), when the servers did not come up.
    bool start();
    QString errorString() const;

    quint16 starttlsPort() const { return m_starttlsPort; }
    quint16 loginPort() const { return m_loginPort; }
    quint16 smtpsPort() const { return m_smtpsPort; }
    quint16 plainPort() const { return m_plainPort; }

    // Messages received so far, in the order they arrived.
    QList<ReceivedMail> receivedMails() const;
    // Runs the event loop until at least count messages arrived, or the
    // timeout passed; true when they did.
    bool waitForMails(int count, int timeoutMs);

    // The servers' session log: every command (AUTH data masked), every
    // reply sent by a handler, every message received.
    QByteArray log() const;

    TestPeer &peer() { return m_peer; }

private:
    QString mailFolder() const;
    QString logFile() const;

    TestPeer m_peer;
    QString m_errorString;
    quint16 m_starttlsPort = 0;
    quint16 m_loginPort = 0;
    quint16 m_smtpsPort = 0;
    quint16 m_plainPort = 0;
};

} // namespace test_support
