#pragma once

class QObject;

namespace http_server_core_impl {

// Deletes the object once control is back in the event loop, as deleteLater
// does, but every object of one turn from a single zero-delay timer: each
// posted deferred delete wakes the event loop once more, and at a few
// objects per request those wake-ups cost a served request a large part of
// its time. Main thread only; an object deleted meanwhile is skipped.
void deleteSoon(QObject *object);

} // namespace http_server_core_impl
