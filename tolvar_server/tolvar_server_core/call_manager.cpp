/*
 * Carries calls between users' sessions from ringing to their end. startCall() records a call once
 * some session of the callee could be reached; acceptCall() ties it to one callee session, and
 * endCall() or the loss of a session finishes it. They share the list m_calls, where an ended call
 * may remain until a sweep, so lookups skip such entries. A timer ends calls that ring too long
 * and then sweeps the list. Events go out over a session's connection, and only an incoming call
 * can fall back to a push notification.
 */
#include "tolvar_server_core/call_manager.h"

#include "client_server_protocol/call_accepted_event.h"
#include "client_server_protocol/call_ended_event.h"
#include "client_server_protocol/incoming_call_event.h"
#include "client_server_protocol/user_session_id_hash.h"
#include "push_notification_sender/push_notification_sender.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_pool.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QDateTime>
#include <QtDebug>

#include <algorithm>

using client_server_protocol::CallEndReason;

namespace {

// The session id is a secret; log lines name a session by its public hash.
QString sessionText(const QByteArray &userSessionId)
{
    return QString::fromLatin1(client_server_protocol::userSessionIdHash(userSessionId).toHex());
}

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Only a ringing call can be accepted, so the first session to answer keeps the call and an ended
// call cannot come back to life.
void Call::accept(const QByteArray &calleeUserSessionId)
{
    if (state != Ringing)
        return;
    state = Accepted;
    callee.userSessionId = calleeUserSessionId;
}

CallManager::CallManager(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                         QObject *parent, int ringingTimeoutMs, int tickIntervalMs)
    : QObject(parent)
    , m_userSessionPool(userSessionPool)
    , m_connectionPool(connectionPool)
    , m_engine(engine)
    , m_timer(this)
    , m_ringingTimeoutMs(ringingTimeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &CallManager::onTimerTimeout);
    m_timer.start(tickIntervalMs);
    // The session is passed by pointer and is about to go, so the slot must run inside the signal.
    // A queued call would reach it after its destruction.
    connect(m_userSessionPool, &UserSessionPool::userSessionIsAboutToBeDestroyed, this,
            &CallManager::onUserSessionIsAboutToBeDestroyed, Qt::DirectConnection);
}

bool CallManager::startCall(UserSession *callerSession, const QByteArray &callId, qint64 roomId, qint64 calleeUserId)
{
    qDebug().noquote() << "Start call request received"
                       << "\n  callId: " + hexText(callId) + "\n  caller: " + QString::number(callerSession->userId())
                              + ", session: " + sessionText(callerSession->userSessionId())
                              + "\n  callee: " + QString::number(calleeUserId) + "\n";
    // A second live call with the id could never be told from the first.
    if (findCall(callId) != nullptr)
        return false;
    Call call;
    call.callId = callId;
    call.roomId = roomId;
    call.caller = {callerSession->userId(), callerSession->userSessionId()};
    // The callee is known only as a user for now; the session id stays empty until one of the
    // sessions accepts.
    call.callee = {calleeUserId, QByteArray()};
    call.startUtcInMillis = QDateTime::currentMSecsSinceEpoch();
    bool isReached = false;
    // Tries every session without stopping at the first success, so that all the callee's devices
    // ring. With one session connected, one having only a push token and one having neither, two
    // are notified and the call starts.
    for (UserSession *calleeSession : m_userSessionPool->userSessionsByUserId(calleeUserId)) {
        if (sendIncomingCallEvent(call, calleeSession))
            isReached = true;
    }
    // A call that reached nobody is not stored: the caller learns of it from the false result, and
    // no timeout event follows.
    if (isReached)
        m_calls.append(call);
    return isReached;
}

// True means that the event or notification was handed on, not that the device received it. A
// connected session gets no push as well.
bool CallManager::sendIncomingCallEvent(const Call &call, UserSession *calleeSession)
{
    if (Connection *connection = connectionByUserSessionId(calleeSession->userSessionId())) {
        connection->sendToClient(
            client_server_protocol::IncomingCallEvent(call.callId, call.roomId, call.caller.userId));
        qDebug().noquote() << "Incoming call event sent"
                           << "\n  callId: " + hexText(call.callId)
                                  + "\n  caller: " + QString::number(call.caller.userId)
                                  + ", session: " + sessionText(call.caller.userSessionId)
                                  + "\n  callee: " + QString::number(call.callee.userId)
                                  + ", session: " + sessionText(calleeSession->userSessionId()) + "\n";
        return true;
    }
    const QString &token = calleeSession->voIPPushDeviceToken();
    // Without a token or an engine no push can be made, and this session counts as not reached.
    if (token.isEmpty() || m_engine == nullptr)
        return false;
    emit voIpPushNotification(PushNotificationSender::createVoIpPushNotification(
        calleeSession->clientOsType(), m_engine, token, call.callId, call.roomId, call.caller.userId,
        call.callee.userId, calleeSession->isClientSignedByProductionCertificate(),
        calleeSession->pushNotificationEncryptionKey()));
    return true;
}

bool CallManager::acceptCall(UserSession *userSession, const QByteArray &callId)
{
    qDebug().noquote() << "Accept call request received"
                       << "\n  callId: " + hexText(callId) + "\n  callee: " + QString::number(userSession->userId())
                              + ", session: " + sessionText(userSession->userSessionId()) + "\n";
    Call *call = findCall(callId);
    // Any session of the called user may accept, because the call is not yet tied to one of them.
    if (call == nullptr || call->callee.userId != userSession->userId())
        return false;
    if (call->state == Call::Ringing) {
        // The caller is told first. If its session has no connection there is nobody to talk to,
        // so the call ends, the answering session gets false and the callee's other sessions
        // receive no event from here.
        if (sendCallAcceptedEvent(*call)) {
            // The answering session is left out; the user's other sessions stop ringing.
            sendCallEndedEventToUser(userSession->userId(), userSession->userSessionId(), callId,
                                     CallEndReason::AnsweredElsewhere);
            call->accept(userSession->userSessionId());
        } else {
            call->end();
        }
    }
    // Reads the call after it may have been ended above, which is why ended calls stay in the list
    // instead of being erased on the spot. A repeated accept sends nothing again and still returns
    // true.
    return call->state == Call::Accepted;
}

bool CallManager::sendCallAcceptedEvent(const Call &call)
{
    // Only the session that started the call is told, not the caller's other ones.
    Connection *connection = connectionByUserSessionId(call.caller.userSessionId);
    if (connection == nullptr)
        return false;
    connection->sendToClient(client_server_protocol::CallAcceptedEvent(call.callId));
    qDebug().noquote() << "Call accepted event sent"
                       << "\n  callId: " + hexText(call.callId) + "\n  caller: " + QString::number(call.caller.userId)
                              + ", session: " + sessionText(call.caller.userSessionId)
                              + "\n  callee: " + QString::number(call.callee.userId) + "\n";
    return true;
}

void CallManager::endCall(UserSession *userSession, const QByteArray &callId)
{
    qDebug().noquote() << "End call command received"
                       << "\n  callId: " + hexText(callId) + "\n  userId: " + QString::number(userSession->userId())
                              + ", session: " + sessionText(userSession->userSessionId()) + "\n";
    Call *call = findCall(callId);
    const qint64 userId = userSession->userId();
    // An unknown id and a user who is no party to the call are treated alike: a log line and no
    // answer.
    if (call == nullptr || (userId != call->caller.userId && userId != call->callee.userId)) {
        qDebug().noquote() << "Call not found"
                           << "\n  callId: " + hexText(callId) + "\n";
        return;
    }
    if (call->state == Call::Accepted) {
        // Once accepted, both sides have a session id, so a single session is told instead of all
        // those of the user.
        const CallParticipant &other = userId == call->caller.userId ? call->callee : call->caller;
        sendCallEndedEvent(other.userSessionId, callId, CallEndReason::RemoteEnded);
        call->end();
    } else if (call->state == Call::Ringing) {
        if (userId == call->caller.userId) {
            // While ringing, the callee has no chosen session, so all its sessions are told. The
            // empty id stands for no exception.
            sendCallEndedEventToUser(call->callee.userId, QByteArray(), callId, CallEndReason::Canceled);
            call->end();
        } else {
            declineCall(userSession, call);
        }
    }
}

// One refusal ends the call for all the callee's devices. The refusing session gets no event, its
// other sessions learn that it was declined elsewhere, and the caller learns that it was declined.
void CallManager::declineCall(UserSession *userSession, Call *call)
{
    sendCallEndedEventToUser(userSession->userId(), userSession->userSessionId(), call->callId,
                             CallEndReason::DeclinedElsewhere);
    sendCallEndedEvent(call->caller.userSessionId, call->callId, CallEndReason::Declined);
    call->end();
}

void CallManager::sendCallEndedEvent(const QByteArray &userSessionId, const QByteArray &callId, CallEndReason reason)
{
    const QString lines = "\n  callId:  " + hexText(callId) + "\n  reason:  " + reason.name()
                          + "\n  session: " + sessionText(userSessionId) + "\n";
    Connection *connection = connectionByUserSessionId(userSessionId);
    // The event is dropped, not kept for later. This is also the normal course for a callee
    // session that was reached only by push and has not connected yet.
    if (connection == nullptr) {
        qWarning().noquote() << "Unable to send CallEndedEvent (connection not found)" << lines;
        return;
    }
    connection->sendToClient(client_server_protocol::CallEndedEvent(callId, reason));
    qDebug().noquote() << "Call ended event sent" << lines;
}

void CallManager::sendCallEndedEventToUser(qint64 userId, const QByteArray &exceptUserSessionId,
                                           const QByteArray &callId, CallEndReason reason)
{
    for (const UserSession *session : m_userSessionPool->userSessionsByUserId(userId)) {
        if (session->userSessionId() != exceptUserSessionId)
            sendCallEndedEvent(session->userSessionId(), callId, reason);
    }
}

void CallManager::onUserSessionIsAboutToBeDestroyed(UserSession *userSession)
{
    // A call whose party vanished would otherwise stay for ever (accepted)
    // or ring for nobody (ringing, started by the session).
    const QByteArray &userSessionId = userSession->userSessionId();
    // Entries are only marked here and erased after the loop, since erasing would upset the
    // iteration. A ringing call whose callee loses a session goes on, because another session may
    // still answer; otherwise the timeout ends it.
    for (Call &call : m_calls) {
        if (call.state == Call::Accepted
            && (call.caller.userSessionId == userSessionId || call.callee.userSessionId == userSessionId)) {
            const CallParticipant &other = call.caller.userSessionId == userSessionId ? call.callee : call.caller;
            sendCallEndedEvent(other.userSessionId, call.callId, CallEndReason::RemoteEnded);
            call.end();
        } else if (call.state == Call::Ringing && call.caller.userSessionId == userSessionId) {
            sendCallEndedEventToUser(call.callee.userId, QByteArray(), call.callId, CallEndReason::Canceled);
            call.end();
        }
    }
    removeEndedCalls();
}

// The pointer refers to an element of m_calls, so it must not be kept across anything that appends
// to or erases from the list.
Call *CallManager::findCall(const QByteArray &callId)
{
    // An ended call waits for the next tick; a new call may take its id.
    for (Call &call : m_calls) {
        if (call.state != Call::Ended && call.callId == callId)
            return &call;
    }
    return nullptr;
}

Connection *CallManager::connectionByUserSessionId(const QByteArray &userSessionId) const
{
    // A callee that has not accepted yet has an empty session id, which must not match a
    // connection.
    if (userSessionId.isEmpty())
        return nullptr;
    const ConnectionList connections = m_connectionPool->connectionsByUserSessionId(userSessionId);
    // If a session has several connections, only the first gets the event.
    return connections.isEmpty() ? nullptr : connections.first();
}

void CallManager::endUnansweredCalls()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < m_calls.size();) {
        const Call &call = m_calls.at(i);
        // With a start at 1000 and a timeout of 30000, the call is still ringing at 31000 and is
        // ended by the first tick after that, so it can ring up to about one tick interval longer.
        // The start is wall-clock time, so a change of the system clock shifts the moment.
        if (call.state == Call::Ringing && now > call.startUtcInMillis + m_ringingTimeoutMs) {
            sendCallEndedEvent(call.caller.userSessionId, call.callId, CallEndReason::Unanswered);
            sendCallEndedEventToUser(call.callee.userId, QByteArray(), call.callId, CallEndReason::Unanswered);
            // Erased directly, without passing through Ended. It must come after both events,
            // because call refers to this element. The index stays, as the next call moves into
            // its place.
            m_calls.remove(i);
        } else {
            ++i;
        }
    }
}

void CallManager::removeEndedCalls()
{
    // remove_if moves the live calls forward in their order, and erase cuts off the rest in one
    // step.
    m_calls.erase(
        std::remove_if(m_calls.begin(), m_calls.end(), [](const Call &call) { return call.state == Call::Ended; }),
        m_calls.end());
}

void CallManager::onTimerTimeout()
{
    // Timed-out calls are erased in the first step; the second collects those that were accepted,
    // declined or cancelled and have since ended.
    endUnansweredCalls();
    removeEndedCalls();
}
