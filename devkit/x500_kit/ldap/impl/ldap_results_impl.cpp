/*
 * Turns what the client broadcasts into the progress of one request. Both result kinds listen to
 * the client's signals from construction on: newLDAPMessage brings the received messages, which
 * each object filters by its own message id, and stateChanged tells when the connection or bind is
 * lost. A result starts InProgress and moves to Finished or Failed, storing its data before it
 * signals, so a listener can read it from within stateChanged.
 */
#include "ldap/impl/ldap_results_impl.h"

#include "ldap/impl/ldap_client_impl.h"

namespace ldap_impl {

namespace {

// A request still waiting loses its answer when the client drops to one of
// these; unbinding (Bound to Connected) keeps the connection.
bool endsPendingRequests(LdapClient::State state)
{
    return state == LdapClient::Disconnected || state == LdapClient::BindFailed || state == LdapClient::Error;
}

// Picks the operations answered by a single result message. A search's closing result is left out,
// since LDAPSearchResultsImpl handles it.
bool isResultResponse(int protocolOp)
{
    switch (protocolOp) {
    case LDAPMessage::ModifyResponse:
    case LDAPMessage::AddResponse:
    case LDAPMessage::DeleteResponse:
    case LDAPMessage::ModifyDNResponse:
    case LDAPMessage::CompareResponse:
        return true;
    default:
        return false;
    }
}

} // namespace

LDAPSearchResultsImpl::LDAPSearchResultsImpl(LDAPClientImpl *client, int messageId, const LdapSearchRequest &request)
    : LdapSearchResults(client, request)
    , m_client(client)
    , m_messageId(messageId)
{
    connect(client, &LdapClient::stateChanged, this, &LDAPSearchResultsImpl::onClientStateChanged);
    connect(client, &LDAPClientImpl::newLDAPMessage, this, &LDAPSearchResultsImpl::onNewLDAPMessage);
}

LdapClient *LDAPSearchResultsImpl::client() const
{
    return m_client;
}

void LDAPSearchResultsImpl::setState(State state)
{
    // Setting the same state again gives no second signal.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void LDAPSearchResultsImpl::onClientStateChanged()
{
    // A search that has already Finished keeps that state when the client disconnects later.
    if (m_state == InProgress && endsPendingRequests(m_client->state()))
        setState(Failed);
}

void LDAPSearchResultsImpl::onNewLDAPMessage(const LDAPMessage &message)
{
    if (message.messageId() != m_messageId)
        return;
    if (message.protocolOp() == LDAPMessage::SearchResultEntry) {
        // The cast relies on protocolOp naming the message's class. Entries gather without a
        // signal, so listeners hear of them when the search ends.
        m_entries.append(static_cast<const LDAPMessageSearchResultEntry &>(message).entry());
    } else if (message.protocolOp() == LDAPMessage::SearchResultDone) {
        const LdapResult result = static_cast<const LDAPMessageResultResponse &>(message).result();
        // Any code but Success gives Failed: with SizeLimitExceeded (4) the entries gathered so
        // far stay readable, but the state is Failed.
        setState(result.code() == LdapResultCode::Success ? Finished : Failed);
    }
}

LDAPOperationResultImpl::LDAPOperationResultImpl(LDAPClientImpl *client, int messageId)
    : LdapOperationResult(client)
    , m_client(client)
    , m_messageId(messageId)
{
    connect(client, &LdapClient::stateChanged, this, &LDAPOperationResultImpl::onClientStateChanged);
    connect(client, &LDAPClientImpl::newLDAPMessage, this, &LDAPOperationResultImpl::onNewLDAPMessage);
}

LdapClient *LDAPOperationResultImpl::client() const
{
    return m_client;
}

void LDAPOperationResultImpl::onClientStateChanged()
{
    if (m_state == InProgress && endsPendingRequests(m_client->state())) {
        m_state = Failed;
        emit stateChanged();
    }
}

void LDAPOperationResultImpl::onNewLDAPMessage(const LDAPMessage &message)
{
    // The operation is checked before the cast below, because a matching id alone does not show
    // that the message carries a result.
    if (message.messageId() != m_messageId || !isResultResponse(message.protocolOp()))
        return;
    m_result = static_cast<const LDAPMessageResultResponse &>(message).result();
    if (m_state != Finished) {
        // Finished means answered, not succeeded: a NoSuchObject (32) response ends here too, so
        // callers must look at result().code().
        m_state = Finished;
        emit stateChanged();
    }
}

} // namespace ldap_impl
