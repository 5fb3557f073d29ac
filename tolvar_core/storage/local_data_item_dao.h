#pragma once

// Storage interface of the LocalDataItem records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class LocalDataItemDao {
public:
    virtual ~LocalDataItemDao() {}
};
