#pragma once

#include <QByteArray>
#include <QPointer>

#include "ldap/impl/ldap_message.h"
#include "ldap/impl/ldap_socket.h"
#include "ldap/ldap_client.h"

namespace ldap_impl {

class LDAPClientImpl : public LdapClient {
    Q_OBJECT
public:
    LDAPClientImpl(QObject *parent, int connectTimeoutMs);

    void connect(const QString &host, quint16 port, bool useSsl) override;
    void bind(const QString &dn, const QString &password) override;
    void unbind() override;
    LdapSearchResults *search(const LdapSearchRequest &request) override;
    LdapOperationResult *add(const QString &dn, const QList<LdapAttribute> &attributes) override;
    LdapOperationResult *deleteEntry(const QString &dn) override;
    LdapOperationResult *compare(const QString &dn, const QString &attributeDesc,
                                 const QByteArray &assertionValue) override;
    LdapOperationResult *modifyDN(const QString &dn, const QString &newRdn, bool deleteOldRdn,
                                  const QString &newSuperior) override;
    LdapOperationResult *modify(const QString &dn, const QList<LdapModifyOption> &changes) override;
    State state() const override { return m_state; }

    // For tests: the current socket, and the id the next request takes.
    LDAPSocket *socket() const { return m_socket; }
    int nextMessageId() const { return m_nextMessageId; }
    void setNextMessageId(int id) { m_nextMessageId = id; }
    // Octets received and not yet delivered.
    int bufferedSize() const { return m_buffer.size() - m_position; }
    int bufferCapacity() const { return m_buffer.capacity(); }

signals:
    void newLDAPMessage(const ldap_impl::LDAPMessage &message);

private slots:
    void onSocketReady();
    void onSocketError();
    void onSocketDisconnected();
    void onSocketReadyRead();
    void onNewLDAPMessage(const ldap_impl::LDAPMessage &message);

private:
    int takeMessageId();
    // Wraps the message in its envelope and writes it.
    void send(const LDAPMessage &message);
    bool attributesHaveValues(const QList<LdapAttribute> &attributes, const char *operation) const;
    LdapOperationResult *sendOperation(const LDAPMessage &message);
    void setState(State state);
    // Error is final: the socket is no longer heard, the buffer goes.
    void enterError(bool abortSocket);

    int m_connectTimeoutMs;
    State m_state = Disconnected;
    LDAPSocket *m_socket = nullptr;
    QByteArray m_buffer;
    // Where undelivered octets start, and how far they are known to split.
    int m_position = 0;
    int m_splitEnd = 0;
    int m_nextMessageId = 1;
};

} // namespace ldap_impl
