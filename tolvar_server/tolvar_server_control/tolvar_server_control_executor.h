#pragma once

#include <QObject>
#include <QString>

#include "vudov_core/host_port.h"

class Engine;

// What the link takes besides its addresses: the control server's CA
// certificate (the setting controlServerCertificate) and its intervals, which
// tests shorten.
struct TolvarServerControlSettings {
    static constexpr int DefaultPingIntervalMs = 30000;
    // A reconnect waits 1 to 5 of these steps, drawn at random.
    static constexpr int DefaultReconnectDelayStepMs = 1000;
    static constexpr int DefaultWriteRetryIntervalMs = 100;

    // A PEM file whose certificates the link trusts besides the default CA
    // set; empty: the default set alone (with a warning).
    QString controlServerCertificate;
    int pingIntervalMs = DefaultPingIntervalMs;
    int reconnectDelayStepMs = DefaultReconnectDelayStepMs;
    int writeRetryIntervalMs = DefaultWriteRetryIntervalMs;
};

// The cloud mode's TLS link to an outside control server: pings it, answers
// its queries and creates or updates the administrator account it names.
// Everything runs on the main thread.
class TolvarServerControlExecutor : public QObject {
    Q_OBJECT

public:
    // The link to controlServerHostPort, reporting serverHostPort as the
    // server's own listening address. Its ping timer runs from now on; the
    // first connection attempt waits for start(). An invalid control-server
    // address logs a critical line at start() and the link never connects.
    static TolvarServerControlExecutor *create(Engine *engine, const HostPort &controlServerHostPort,
                                               const HostPort &serverHostPort,
                                               const TolvarServerControlSettings &settings, QObject *parent);

    explicit TolvarServerControlExecutor(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~TolvarServerControlExecutor() override = default;

    // Call once: the first connection attempt. Reconnects follow by themselves.
    virtual void start() = 0;
};
