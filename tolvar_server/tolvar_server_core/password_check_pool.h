#pragma once

class QThreadPool;

// The threads that derive password keys for logins, over the binary protocol
// and the web API. A pool of its own: a flood of logins then queues here,
// while data-sync and chart tasks on Qt's global pool go on, and one core
// stays free for the main thread. Main thread only.
class PasswordCheckPool {
public:
    // Created at the first call, with maxThreadCount() threads at most; the
    // application waits for it as it ends, before its children go (the
    // results come back through one of them).
    static QThreadPool *instance();
    // The cores less one, at least 1.
    static int maxThreadCount();
    // Until every derivation started has ended.
    static void waitForDone();
};
