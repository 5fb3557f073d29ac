#pragma once

// Storage interface of the AttachmentUploadTask records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class AttachmentUploadTaskDao {
public:
    virtual ~AttachmentUploadTaskDao() {}
};
