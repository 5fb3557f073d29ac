#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Tells a client to synchronise its data again. Read from any list.
class DataSyncRequiredEvent : public NetworkMessage {
    TOLVAR_EVENT_WITHOUT_FIELDS(DataSyncRequiredEvent, MessageOption::None)
};

} // namespace client_server_protocol
