#pragma once

// Storage interface of the UserToRoomRelation records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class UserToRoomRelationDao {
public:
    virtual ~UserToRoomRelationDao() {}
};
