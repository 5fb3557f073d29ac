#pragma once

// Storage interface of the ServerProperty records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class ServerPropertyDao {
public:
    virtual ~ServerPropertyDao() {}
};
