/*
 * Plays the server side of an LDAP connection inside a test's own event loop. A test points the
 * client at port(), calls waitForClient, and then exchanges octets through write and received. The
 * static builders make complete messages as byte arrays, which a test can cut or join before
 * writing. They nest from the inside out: arguments, operation element, envelope.
 */
#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "asn1/asn1_arg_list.h"
#include "ldap/impl/ldap_message_envelope.h"
#include "ldap_test_util.h"

namespace ldap_test {

// A scripted directory on 127.0.0.1: accepts one client, keeps what it sends
// and writes what the test gives it, in the pieces the test chooses.
class FakeDirectory {
public:
    // Port 0 lets the system choose a free port, which port() then reports.
    FakeDirectory() { m_server.listen(QHostAddress::LocalHost, 0); }

    quint16 port() const { return m_server.serverPort(); }

    bool waitForClient(int timeoutMs = 15000)
    {
        // Waiting runs the event loop, so a client on the same thread can connect meanwhile. With
        // a peer already taken, the call returns true at once.
        if (!m_peer && !QTest::qWaitFor([this] { return m_server.hasPendingConnections(); }, timeoutMs))
            return false;
        if (!m_peer)
            m_peer = m_server.nextPendingConnection();
        return m_peer != nullptr;
    }

    QTcpSocket *peer() const { return m_peer; }

    void write(const QByteArray &octets)
    {
        // Needs a peer, so waitForClient must have given true first. The flush hands the octets
        // over now instead of on a later event loop round, so separate calls can reach the client
        // as separate pieces.
        m_peer->write(octets);
        m_peer->flush();
    }

    // Everything the client sent so far.
    QByteArray received()
    {
        // Lets the event loop take in octets that have arrived. Data still under way shows up in a
        // later call, added to what was kept before.
        QTest::qWait(1);
        if (m_peer)
            m_received += m_peer->readAll();
        return m_received;
    }

    // One message: the id, then the operation element around args.
    static QByteArray message(int messageId, int protocolOp, const Asn1ArgList &args)
    {
        return ldap_impl::LDAPMessageEnvelope(responseContent(messageId, protocolOp, args)).toByteArray();
    }

    static QByteArray result(int messageId, int protocolOp, int code)
    {
        // The code is followed by an empty matched DN and an empty diagnostic text.
        Asn1ArgList args;
        args.appendEnumerated(code);
        args.appendOctetString(QByteArray());
        args.appendOctetString(QByteArray());
        return message(messageId, protocolOp, args);
    }

    static QByteArray entry(int messageId, const QString &dn, const QByteArray &value)
    {
        // Builds one attribute, cn, with a single value: the name and a SET of values form a
        // SEQUENCE, itself inside the SEQUENCE of attributes.
        Asn1ArgList values;
        values.appendOctetString(value);
        Asn1ArgList attribute;
        attribute.appendOctetString(QStringLiteral("cn"));
        attribute.appendSet(values);
        Asn1ArgList attributes;
        attributes.appendSequence(attribute);
        Asn1ArgList args;
        args.appendOctetString(dn);
        args.appendSequence(attributes);
        return message(messageId, 4, args);
    }

private:
    QTcpServer m_server;
    // Becomes null when the socket is deleted, after which waitForClient takes the next
    // connection.
    QPointer<QTcpSocket> m_peer;
    QByteArray m_received;
};

} // namespace ldap_test
