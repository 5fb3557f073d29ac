#pragma once

// Storage interface of the Attachment records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class AttachmentDao {
public:
    virtual ~AttachmentDao() {}
};
