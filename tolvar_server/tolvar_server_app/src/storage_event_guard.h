#pragma once

#include <functional>

class StorageCache;
class StorageImpl;

// Runs one event so that a StorageException thrown by it undoes the
// event's own writes: the storage's event scope sets a savepoint at the
// event's first write and rolls back to it on the exception, then the
// cache (when there is one) forgets what it held, since it may keep copies
// of the undone rows. The exception is logged and the event counts as not
// handled; other exceptions pass. Events nested in the running one (a
// nested event loop) run plainly, inside the outer scope.
class StorageEventGuard {
public:
    StorageEventGuard(StorageImpl *storage, StorageCache *cache);

    bool run(const std::function<bool()> &deliver);

private:
    StorageImpl *m_storage;
    StorageCache *m_cache;
    int m_depth = 0;
};
