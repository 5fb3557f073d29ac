/*
 * Decides when a reply about a write may leave: send() refuses it, writes it at once or queues it
 * in m_held. The two signals connected in followTransactions() empty that queue, in the order the
 * replies came in. m_lostCount links a request to losses: its value is handed out as a ticket, and
 * a difference at send() means that a transaction was lost in between.
 */
#include "http_request_processor/impl/reply_gate.h"

#include "http_server_core/http_request_context.h"
#include "storage/transaction_events.h"

#include <QDebug>

#include <algorithm>

namespace http_request_processor_impl {

const char ReplyGate::ChangeNotSavedText[] = "The server could not save this change; it was not stored.";

JsonReply ReplyGate::changeNotSavedReply()
{
    return JsonReply(503, QLatin1String(ChangeNotSavedText));
}

ReplyGate::ReplyGate(QObject *parent)
    : QObject(parent)
{
}

void ReplyGate::followTransactions(TransactionEvents *transactions)
{
    if (m_transactions)
        disconnect(m_transactions, nullptr, this, nullptr);
    // After the disconnect no signal of the old object could empty the queue, so what waits is
    // written here.
    releaseHeldReplies();
    m_transactions = transactions;
    if (transactions == nullptr)
        return;
    connect(transactions, &TransactionEvents::transactionCommitted, this, &ReplyGate::releaseHeldReplies);
    connect(transactions, &TransactionEvents::transactionLost, this, &ReplyGate::refuseHeldReplies);
}

void ReplyGate::send(HttpRequestContext *context, const JsonReply &reply, Ticket ticket)
{
    // With ticket 2 and one loss during the handling m_lostCount is 3, so the reply becomes 503
    // even when a new transaction is open by now.
    if (ticket != m_lostCount) {
        write(context, changeNotSavedReply());
        return;
    }
    if (!m_transactions || !m_transactions->isTransactionOpen()) {
        write(context, reply);
        return;
    }
    m_held.push_back(HeldReply {context, reply});
}

int ReplyGate::heldReplyCount() const
{
    return int(
        std::count_if(m_held.begin(), m_held.end(), [](const HeldReply &reply) { return !reply.context.isNull(); }));
}

void ReplyGate::releaseHeldReplies()
{
    // Taken first: a reply sent meanwhile is not among them.
    std::vector<HeldReply> held;
    held.swap(m_held);
    for (const HeldReply &reply : held)
        write(reply.context, reply.reply);
}

void ReplyGate::refuseHeldReplies()
{
    // Counted before the check for an empty queue, because a request still being handled has
    // nothing in it yet and finds out through its ticket.
    ++m_lostCount;
    std::vector<HeldReply> held;
    held.swap(m_held);
    if (held.empty())
        return;
    qWarning().nospace() << "The transaction was lost; " << held.size() << " web API replies say so with 503";
    const JsonReply refusal = changeNotSavedReply();
    for (const HeldReply &reply : held)
        write(reply.context, refusal);
}

void ReplyGate::write(const QPointer<HttpRequestContext> &context, const JsonReply &reply)
{
    if (context.isNull()) {
        qDebug() << "The client left before its reply to a change.";
        return;
    }
    reply.writeTo(context->response());
}

} // namespace http_request_processor_impl
