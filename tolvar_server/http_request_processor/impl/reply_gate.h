#pragma once

#include "http_request_processor/impl/json_reply.h"

#include <QObject>
#include <QPointer>

#include <vector>

class HttpRequestContext;
class TransactionEvents;

namespace http_request_processor_impl {

// The web API's send gate: a reply that tells of stored changes leaves only
// once they are in the file. While the storage's transaction is open such a
// reply is held, and sent when its COMMIT returned; when the transaction is
// lost, 503 with ChangeNotSavedText goes instead. A request during whose
// handling a transaction was lost is answered so at once: its writes may
// have gone with it. Without a face to follow, replies go at once. Main
// thread only.
class ReplyGate : public QObject {
public:
    // The error text of the 503 a lost change is answered with.
    static const char ChangeNotSavedText[];
    // That 503.
    static JsonReply changeNotSavedReply();

    // What the gate had seen when a request's handling began.
    using Ticket = qint64;

    explicit ReplyGate(QObject *parent = nullptr);

    // Holds replies while the face's transaction is open; null stops
    // following it (what is held is released).
    void followTransactions(TransactionEvents *transactions);
    // Taken before the handling's first write.
    Ticket ticket() const { return m_lostCount; }
    // Writes the reply to the context's response now, once the transaction
    // is stored, or 503 instead when it was lost or one was lost since the
    // ticket. A context gone meanwhile gets nothing (one debug line).
    void send(HttpRequestContext *context, const JsonReply &reply, Ticket ticket);
    // Replies held for clients still there.
    int heldReplyCount() const;

private:
    struct HeldReply {
        QPointer<HttpRequestContext> context;
        JsonReply reply;
    };

    void releaseHeldReplies();
    void refuseHeldReplies();
    static void write(const QPointer<HttpRequestContext> &context, const JsonReply &reply);

    QPointer<TransactionEvents> m_transactions;
    std::vector<HeldReply> m_held;
    // Transactions lost so far.
    qint64 m_lostCount = 0;
};

} // namespace http_request_processor_impl
