#pragma once

class QThreadPool;

// The threads that derive password keys for logins, over the binary protocol
// and the web API. A pool of its own: a flood of logins then queues here,
// while data-sync and chart tasks on Qt's global pool go on, and one core
// stays free for the main thread. Main thread only.
//
// Its threads start together with the server and never expire: a thread
// started on demand needs descriptors for its event wake-up, and at the
// descriptor limit (a flood of connections) that start aborts the process.
class PasswordCheckPool {
public:
    // Created at the first call, with maxThreadCount() threads, all started
    // before it returns and named "PasswordCheck"; they run until the
    // application ends, which waits for them before its children go (the
    // results come back through one of them).
    static QThreadPool *instance();
    // The CPUs the process may run on (ProcessCpuCount) less one, at least 1.
    static int maxThreadCount();
    // Until every derivation started has ended; the threads stay.
    static void waitForDone();
};
