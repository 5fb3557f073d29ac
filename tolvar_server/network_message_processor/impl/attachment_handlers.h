#pragma once

#include <QtGlobal>

#include "client_server_protocol/append_attachment_chunk_request.h"
#include "client_server_protocol/attachment_checksum_calculation_progress_broadcast.h"
#include "client_server_protocol/attachment_chunk_request.h"
#include "client_server_protocol/attachment_file_info_request.h"
#include "client_server_protocol/attachment_thumbnail_request.h"
#include "client_server_protocol/attachments_request.h"
#include "client_server_protocol/attachments_response.h"
#include "client_server_protocol/create_attachment_request.h"
#include "client_server_protocol/create_attachment_response.h"
#include "client_server_protocol/delete_attachment_request.h"
#include "client_server_protocol/rename_attachment_request.h"
#include "client_server_protocol/set_attachment_file_checksum_request.h"
#include "client_server_protocol/set_attachment_thumbnail_request.h"
#include "client_server_protocol/update_attachment_state_request.h"

class Connection;
class TolvarServer;
class UserSession;

// The handlers of an attachment's road: registering it, its checksum, the
// upload in chunks appended one after the other, the download in chunks, its
// thumbnail, renaming, deleting and listing. The records are the engine's,
// the bytes the server's attachment store's.
namespace network_message_processor_impl {

// The most bytes one AttachmentChunkRequest reads: a longer request gets
// this many, as at the end of a file, and reads on from where it got to.
constexpr int MaxAttachmentChunkLength = 4 * 1024 * 1024;

// For the message named, or with -1 for the requester's newest message
// in the room; the null attachment when there is none or the engine
// refuses.
struct CreateAttachmentRequestHandler {
    static client_server_protocol::CreateAttachmentResponse
    handle(const client_server_protocol::CreateAttachmentRequest &request, qint64 userId, TolvarServer *server);
};

// The name without surrounding spaces; the file keeps its path.
struct RenameAttachmentRequestHandler {
    static client_server_protocol::RenameAttachmentResponse
    handle(const client_server_protocol::RenameAttachmentRequest &request, qint64 userId, TolvarServer *server);
};

// A message without text whose last attachment goes goes with it when
// the requester may delete it.
struct DeleteAttachmentRequestHandler {
    static client_server_protocol::DeleteAttachmentResponse
    handle(const client_server_protocol::DeleteAttachmentRequest &request, qint64 userId, TolvarServer *server);
};

// Unknown ids are left out.
struct AttachmentsRequestHandler {
    static client_server_protocol::AttachmentsResponse handle(const client_server_protocol::AttachmentsRequest &request,
                                                              qint64 userId, TolvarServer *server);
};

struct UpdateAttachmentStateRequestHandler {
    // Nothing changes a ready attachment, and the states the server's
    // verification sets are not the client's.
    static client_server_protocol::UpdateAttachmentStateResponse
    answer(const client_server_protocol::UpdateAttachmentStateRequest &request, TolvarServer *server);
    // Sends the answer.
    static void handle(const client_server_protocol::UpdateAttachmentStateRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetAttachmentFileChecksumRequestHandler {
    // Once per attachment; it opens the upload.
    static void handle(const client_server_protocol::SetAttachmentFileChecksumRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct AppendAttachmentChunkRequestHandler {
    // Only while the upload is open, and never for an empty chunk: no answer
    // then. A refused chunk fails the upload; the last one starts the
    // server's checksum verification.
    static void handle(const client_server_protocol::AppendAttachmentChunkRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct AttachmentFileInfoRequestHandler {
    // What is stored of the file, from which a client resumes its upload;
    // nothing for an unknown attachment.
    static void handle(const client_server_protocol::AttachmentFileInfoRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct AttachmentChunkRequestHandler {
    // At most MaxAttachmentChunkLength bytes; a negative offset or length is
    // refused.
    static void handle(const client_server_protocol::AttachmentChunkRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct AttachmentChecksumCalculationProgressBroadcastHandler {
    // Relayed unchanged to the room, the sender included.
    static void handle(const client_server_protocol::AttachmentChecksumCalculationProgressBroadcast &broadcast,
                       TolvarServer *server, UserSession *session, Connection *connection);
};

struct AttachmentThumbnailRequestHandler {
    static void handle(const client_server_protocol::AttachmentThumbnailRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetAttachmentThumbnailRequestHandler {
    static void handle(const client_server_protocol::SetAttachmentThumbnailRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

} // namespace network_message_processor_impl
