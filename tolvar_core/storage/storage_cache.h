#pragma once

#include "storage/storage.h"

#include <QString>

// A storage that keeps copies of what it read and wrote in memory, in front of
// the storage it wraps.
class StorageCache : public Storage {
public:
    explicit StorageCache(QObject *parent)
        : Storage(parent)
    {
    }

    // Empties every cache; the wrapped storage is left untouched.
    virtual void clear() = 0;
    // A dump of the cached state, for logs.
    virtual QString toString() = 0;
    // Stores the snapshot of the cached state in the wrapped storage.
    virtual void saveToLocalDataItem() = 0;
};
