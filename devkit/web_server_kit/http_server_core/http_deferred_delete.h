#pragma once

class QObject;

// Deletes objects once control is back in the event loop, as deleteLater
// does, but every object of one turn from a single zero-delay timer: each
// posted deferred delete wakes the event loop once more, and at a few
// objects per request those wake-ups cost a served request a large part of
// its time. For the kit's own objects and the application's per-request
// ones (its handlers). Main thread only; an object deleted meanwhile is
// skipped.
class HttpDeferredDelete {
public:
    static void deleteSoon(QObject *object);
};
