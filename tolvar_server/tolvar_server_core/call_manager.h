#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <QtGlobal>

#include "client_server_protocol/call_end_reason.h"
#include "push_notification_sender/voip_push_notification.h"

class Connection;
class ConnectionPool;
class Engine;
class UserSession;
class UserSessionPool;

// One side of a call; the callee's session stays empty until he accepts.
struct CallParticipant {
    qint64 userId = 0;
    QByteArray userSessionId;
};

// One call as the manager keeps it.
struct Call {
    enum State { Ringing = 0, Accepted = 1, Ended = 2 };

    // Only a ringing call can be accepted.
    void accept(const QByteArray &calleeUserSessionId);
    void end() { state = Ended; }

    QByteArray callId;
    qint64 startUtcInMillis = 0;
    int state = Ringing;
    qint64 roomId = 0;
    CallParticipant caller;
    CallParticipant callee;
};

// The signalling of one-to-one calls: rings every session of the callee (by
// event, or by VoIP push for a mobile session without connection), lets the
// first accepting session win, ends calls on request, after the ringing
// limit, or when a party's session ends. One per server; main thread only.
class CallManager : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultRingingTimeoutMs = 60000;
    static constexpr int DefaultTickIntervalMs = 1000;

    // The pools and the engine (null in the socket-level tests) outlive the
    // manager.
    CallManager(UserSessionPool *userSessionPool, ConnectionPool *connectionPool, Engine *engine,
                QObject *parent = nullptr, int ringingTimeoutMs = DefaultRingingTimeoutMs,
                int tickIntervalMs = DefaultTickIntervalMs);

    // Whether a session of the callee was reached; false, with nothing
    // sent, for an id a ringing or accepted call already carries.
    bool startCall(UserSession *callerSession, const QByteArray &callId, qint64 roomId, qint64 calleeUserId);
    // Whether the call is accepted afterwards.
    bool acceptCall(UserSession *userSession, const QByteArray &callId);
    void endCall(UserSession *userSession, const QByteArray &callId);

    bool sendIncomingCallEvent(const Call &call, UserSession *calleeSession);
    bool sendCallAcceptedEvent(const Call &call);
    void sendCallEndedEvent(const QByteArray &userSessionId, const QByteArray &callId,
                            client_server_protocol::CallEndReason reason);

    // In the order they were started.
    const QVector<Call> &calls() const { return m_calls; }

signals:
    // The push that rings a callee's session without connection; whoever
    // makes the manager hands it to the push sender (made after the manager
    // in the server). Without an engine there is no push sender: none is
    // built, and such a session counts as not reached.
    void voIpPushNotification(const VoIpPushNotification &notification);

private slots:
    void onUserSessionIsAboutToBeDestroyed(UserSession *userSession);

private:
    Call *findCall(const QByteArray &callId);
    Connection *connectionByUserSessionId(const QByteArray &userSessionId) const;
    void declineCall(UserSession *userSession, Call *call);
    // To every session of the user but the one given.
    void sendCallEndedEventToUser(qint64 userId, const QByteArray &exceptUserSessionId, const QByteArray &callId,
                                  client_server_protocol::CallEndReason reason);
    void endUnansweredCalls();
    void removeEndedCalls();
    void onTimerTimeout();

    UserSessionPool *m_userSessionPool;
    ConnectionPool *m_connectionPool;
    Engine *m_engine;
    QVector<Call> m_calls;
    QTimer m_timer;
    int m_ringingTimeoutMs;
};
