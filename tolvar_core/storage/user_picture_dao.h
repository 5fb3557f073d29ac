#pragma once

// Storage interface of the UserPicture records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class UserPictureDao {
public:
    virtual ~UserPictureDao() {}
};
