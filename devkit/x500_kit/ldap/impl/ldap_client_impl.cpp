/*
 * Runs one LDAP connection as a state machine: it writes requests and turns received octets into
 * messages for those who listen. A request takes a message id, goes out through send() and, except
 * for bind and unbind, leaves the caller a result object with the same id. Incoming octets gather
 * in one buffer; onSocketReadyRead() takes one message per turn and emits newLDAPMessage, where
 * the client's own slot handles bind responses. The state gates each call: connect() needs
 * Disconnected, bind() needs Connected, and the other requests need Bound.
 */
#include "ldap/impl/ldap_client_impl.h"

#include "ldap/impl/ldap_message_envelope.h"
#include "ldap/impl/ldap_results_impl.h"

#include <QDebug>
#include <QTimer>

#include <limits>
#include <memory>

namespace ldap_impl {

namespace {
constexpr quint16 PlainPort = 389;
constexpr quint16 TlsPort = 636;
} // namespace

// The socket made here is replaced by connect(), which is also where socket signals are first
// wired to this object.
LDAPClientImpl::LDAPClientImpl(QObject *parent, int connectTimeoutMs)
    : LdapClient(parent)
    , m_connectTimeoutMs(connectTimeoutMs)
    , m_socket(new LDAPSocket(this, connectTimeoutMs))
{
    // First in line, before any result object listens.
    QObject::connect(this, &LDAPClientImpl::newLDAPMessage, this, &LDAPClientImpl::onNewLDAPMessage);
}

void LDAPClientImpl::setState(State state)
{
    // Setting the same state again emits nothing, so listeners see real transitions only.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void LDAPClientImpl::connect(const QString &host, quint16 port, bool useSsl)
{
    // The state stays Disconnected until the socket is ready, so a second call before that drops
    // the pending attempt and starts anew.
    if (m_state != Disconnected)
        return;
    // Both mismatches only warn; the connection is still tried with the port and mode as given.
    if (port == PlainPort && useSsl)
        qWarning().noquote() << "You set LDAP port 389 AND using SSL, double check that you NEED SSL for this port.";
    if (port == TlsPort && !useSsl)
        qWarning().noquote()
            << "You set LDAP port 636 AND NOT using SSL, double check that you DON'T NEED SSL for this port.";
    // A fresh socket brings no unread octets from the last connection, and the buffer is emptied
    // to match. Both offsets index into m_buffer, so the three are reset together.
    delete m_socket;
    m_socket = new LDAPSocket(this, m_connectTimeoutMs);
    m_buffer.clear();
    m_position = 0;
    m_splitEnd = 0;
    // With TLS the client is ready after the handshake, not after the TCP connection, so bind()
    // cannot send a password before encryption is up.
    if (useSsl)
        QObject::connect(m_socket, &QSslSocket::encrypted, this, &LDAPClientImpl::onSocketReady);
    else
        QObject::connect(m_socket, &QAbstractSocket::connected, this, &LDAPClientImpl::onSocketReady);
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, &LDAPClientImpl::onSocketError);
    QObject::connect(m_socket, &QAbstractSocket::disconnected, this, &LDAPClientImpl::onSocketDisconnected);
    QObject::connect(m_socket, &QIODevice::readyRead, this, &LDAPClientImpl::onSocketReadyRead);
    m_socket->start(host, port, useSsl);
}

int LDAPClientImpl::takeMessageId()
{
    const int id = m_nextMessageId;
    // Ids run up to 2147483647 and then start at 1 again. This avoids signed overflow and the id
    // 0, which LDAP keeps for unsolicited notifications.
    m_nextMessageId = id == std::numeric_limits<int>::max() ? 1 : id + 1;
    return id;
}

void LDAPClientImpl::send(const LDAPMessage &message)
{
    // The socket buffers; a failed write shows as a socket error.
    m_socket->write(LDAPMessageEnvelope(message.toByteArray()).toByteArray());
}

void LDAPClientImpl::bind(const QString &dn, const QString &password)
{
    if (m_state != Connected)
        return;
    if (password.isEmpty()) {
        // A simple bind without a password is an unauthenticated bind, which
        // a directory may accept with no credential at all.
        setState(BindFailed);
        return;
    }
    // The state stays Connected until onNewLDAPMessage() reads the answer.
    send(LDAPMessageBindRequest(takeMessageId(), dn, password));
}

void LDAPClientImpl::unbind()
{
    if (m_state != Bound)
        return;
    send(LDAPMessageUnbindRequest(takeMessageId()));
    // LDAP defines no response to an unbind, so the state changes without waiting.
    setState(Connected);
}

LdapSearchResults *LDAPClientImpl::search(const LdapSearchRequest &request)
{
    if (m_state != Bound)
        return nullptr;
    const int id = takeMessageId();
    send(LDAPMessageSearchRequest(id, request));
    return new LDAPSearchResultsImpl(this, id, request);
}

LdapOperationResult *LDAPClientImpl::sendOperation(const LDAPMessage &message)
{
    send(message);
    return new LDAPOperationResultImpl(this, message.messageId());
}

// Stops at the first attribute without values; an empty list passes. Callers run it before
// takeMessageId(), so a refused operation uses up no id.
bool LDAPClientImpl::attributesHaveValues(const QList<LdapAttribute> &attributes, const char *operation) const
{
    for (const LdapAttribute &attribute : attributes) {
        if (attribute.values().isEmpty()) {
            qCritical().noquote() << QStringLiteral("Can't do LDAP %1 operation with empty LdapAttribute values, "
                                                    "LdapAttribute name: ")
                                             .arg(QLatin1String(operation))
                                         + attribute.name();
            return false;
        }
    }
    return true;
}

LdapOperationResult *LDAPClientImpl::add(const QString &dn, const QList<LdapAttribute> &attributes)
{
    if (m_state != Bound || !attributesHaveValues(attributes, "Add"))
        return nullptr;
    return sendOperation(LDAPMessageAddRequest(takeMessageId(), dn, attributes));
}

LdapOperationResult *LDAPClientImpl::deleteEntry(const QString &dn)
{
    if (m_state != Bound)
        return nullptr;
    return sendOperation(LDAPMessageDeleteRequest(takeMessageId(), dn));
}

LdapOperationResult *LDAPClientImpl::compare(const QString &dn, const QString &attributeDesc,
                                             const QByteArray &assertionValue)
{
    if (m_state != Bound)
        return nullptr;
    return sendOperation(LDAPMessageCompareRequest(takeMessageId(), dn, attributeDesc, assertionValue));
}

LdapOperationResult *LDAPClientImpl::modifyDN(const QString &dn, const QString &newRdn, bool deleteOldRdn,
                                              const QString &newSuperior)
{
    if (m_state != Bound)
        return nullptr;
    return sendOperation(LDAPMessageModifyDNRequest(takeMessageId(), dn, newRdn, deleteOldRdn, newSuperior));
}

LdapOperationResult *LDAPClientImpl::modify(const QString &dn, const QList<LdapModifyOption> &changes)
{
    if (m_state != Bound)
        return nullptr;
    // The check covers the attribute of each change, whatever the change's operation.
    QList<LdapAttribute> attributes;
    for (const LdapModifyOption &change : changes)
        attributes.append(change.attribute());
    if (!attributesHaveValues(attributes, "MODIFY"))
        return nullptr;
    return sendOperation(LDAPMessageModifyRequest(takeMessageId(), dn, changes));
}

void LDAPClientImpl::onSocketReady()
{
    setState(Connected);
}

void LDAPClientImpl::enterError(bool abortSocket)
{
    if (m_state == Error)
        return;
    // Set directly rather than by setState(), so that stateChanged goes out only after the
    // clean-up below and listeners find the buffer already empty.
    m_state = Error;
    // Must come before abort(): its disconnected signal would otherwise run onSocketDisconnected()
    // and turn Error into Disconnected.
    QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
    m_buffer.clear();
    m_position = 0;
    m_splitEnd = 0;
    if (abortSocket)
        m_socket->abort();
    emit stateChanged();
}

void LDAPClientImpl::onSocketError()
{
    enterError(false);
}

void LDAPClientImpl::onSocketDisconnected()
{
    setState(Disconnected);
}

void LDAPClientImpl::onSocketReadyRead()
{
    // A turn queued by the timer below can still arrive after the connection has ended.
    if (m_state == Disconnected || m_state == Error)
        return;
    if (m_socket->bytesAvailable() > 0) {
        // The delivered prefix goes once it is half the buffer, so a long
        // burst moves each octet a bounded number of times.
        if (m_position > 0 && m_position >= m_buffer.size() / 2) {
            // With 100 octets held and 60 delivered, the remaining 40 move to the front. take()
            // leaves m_splitEnd at or past m_position, so the subtraction does not go below 0.
            m_buffer.remove(0, m_position);
            m_splitEnd -= m_position;
            m_position = 0;
        }
        m_buffer.append(m_socket->readAll());
    }
    LDAPMessageEnvelope envelope;
    const LDAPMessageEnvelope::Take take = LDAPMessageEnvelope::take(m_buffer, &m_position, &m_splitEnd, &envelope);
    if (take == LDAPMessageEnvelope::Take::Malformed) {
        qCritical().noquote() << QStringLiteral("Malformed LDAP message header, connection dropped: ")
                                     + m_socket->peerText();
        enterError(true);
        return;
    }
    if (m_position == m_buffer.size()) {
        m_buffer.clear();
        m_position = 0;
        m_splitEnd = 0;
    }
    // No timer is set on this path: an incomplete message waits for the next readyRead.
    if (take != LDAPMessageEnvelope::Take::Taken)
        return;
    const std::unique_ptr<LDAPMessage> message(LDAPMessage::createFromByteArray(envelope.content()));
    // Further complete messages follow one per event-loop turn, so other
    // events interleave with a long burst of entries.
    QTimer::singleShot(0, this, &LDAPClientImpl::onSocketReadyRead);
    // Content that gives no message is skipped, and the timer already set carries on with what
    // follows.
    if (message)
        emit newLDAPMessage(*message);
}

void LDAPClientImpl::onNewLDAPMessage(const LDAPMessage &message)
{
    // A malformed bind response reports protocolOp() -1 and is passed over here, leaving the state
    // as it was. The cast below therefore meets only messages built as bind responses.
    if (message.protocolOp() != LDAPMessage::BindResponse)
        return;
    const LdapResult result = static_cast<const LDAPMessageResultResponse &>(message).result();
    if (result.code() != LdapResultCode::Success) {
        qDebug().noquote() << QStringLiteral("LDAP bind error, result: ") + result.toString();
        setState(BindFailed);
    } else {
        setState(Bound);
    }
}

} // namespace ldap_impl
