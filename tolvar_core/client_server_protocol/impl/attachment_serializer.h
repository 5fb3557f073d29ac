#pragma once

#include <QByteArray>

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"

namespace client_server_protocol {

// The byte form of attachments in messages: empty bytes for the null
// attachment, else an ArgList [Int64 id, Int64 text message id, Int64 room id,
// Int8 state, String file name, Int64 file size, ByteArray checksum, ByteArray
// properties, Int64 created, Int64 last modified]; a list is one ByteArray
// element per attachment.
class AttachmentSerializer {
public:
    // On failure the readers log the reader's error, give false and leave
    // *out as it was.
    static bool fromByteArray(const QByteArray &bytes, Attachment *out);
    static QByteArray toByteArray(const Attachment &attachment);
    static bool fromByteArray(const QByteArray &bytes, AttachmentList *out);
    static QByteArray toByteArray(const AttachmentList &attachments);
};

} // namespace client_server_protocol
