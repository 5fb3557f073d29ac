/*
 * Declares an event that carries the whole options record, in the same wire form as
 * DirectoryServerOptionsResponse, rather than the changed values alone.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/directory_server_options.h"

namespace client_server_protocol {

// The directory server options after a change.
class DirectoryServerOptionsChangedEvent : public NetworkMessage {
#define DIRECTORY_SERVER_OPTIONS_CHANGED_EVENT_FIELDS(F) \
    F(directoryServerOptions, "m_directoryServerOptions", wire::BlobAfterReads<DirectoryServerOptions>)
    // The record holds secrets, so a failed read must not log the argument list.
    TOLVAR_EVENT(DirectoryServerOptionsChangedEvent, DIRECTORY_SERVER_OPTIONS_CHANGED_EVENT_FIELDS,
                 MessageOption::SecretArgs)
};

} // namespace client_server_protocol
