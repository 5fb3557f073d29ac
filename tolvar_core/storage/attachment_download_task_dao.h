#pragma once

// Storage interface of the AttachmentDownloadTask records. Its operations arrive together with
// their SQLite implementation; until then the storage hands out no object.
class AttachmentDownloadTaskDao {
public:
    virtual ~AttachmentDownloadTaskDao() {}
};
