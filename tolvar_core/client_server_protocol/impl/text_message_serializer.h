#pragma once

#include <QByteArray>

#include <limits>

#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"

namespace client_server_protocol {

// The byte form of text messages in messages: empty bytes for the null
// message, else an ArgList [Int64 id, Int64 author, Int64 room, Int64 parent,
// Int16 type, Int8 markup, String text, ByteArray properties, Int64 created,
// Int64 last modified]; a list is one ByteArray element per message.
class TextMessageSerializer {
public:
    // The most bytes that the message elements of one reply may take, headers
    // included: with the rest of the reply the frame stays below the 8 MiB
    // that a peer reads.
    static constexpr int MaxReplyListBytes = 7549747;

    // On failure the readers log the reader's error, give false and leave
    // *out as it was.
    static bool fromByteArray(const QByteArray &bytes, TextMessage *out);
    static QByteArray toByteArray(const TextMessage &textMessage);
    static bool fromByteArray(const QByteArray &bytes, TextMessageList *out);
    // The longest prefix of the list whose elements (5 header bytes and the
    // message's bytes each) take at most byteLimit bytes; the first message
    // that does not fit ends the list, even if a later one would. *keptCount,
    // if given, receives the number of messages written.
    static QByteArray toByteArray(const TextMessageList &textMessages, int byteLimit = std::numeric_limits<int>::max(),
                                  int *keptCount = nullptr);
};

} // namespace client_server_protocol
