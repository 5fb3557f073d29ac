#pragma once

// Storage interface of the TextMessage records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class TextMessageDao {
public:
    virtual ~TextMessageDao() {}
};
