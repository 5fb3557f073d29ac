#pragma once

#include <QList>

#include "client_server_protocol/impl/wire_codecs.h"
#include "persistent_data_entities/user_intercom_summary.h"

namespace client_server_protocol_impl {
namespace wire {

// One intercom summary as five elements: Int64 user id, then the four room-id
// sets as Int64Vectors (each written sorted, read into a sorted set without
// repeats).
struct UserIntercomSummaryElements : DefaultText {
    using Value = UserIntercomSummary;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        const ArgList &args = cursor.args();
        const int at = cursor.index();
        qint64 userId = 0;
        QVector<qint64> receiveAudioFrom, streamAudioTo, receiveCameraFrom, streamCameraTo;
        if (!args.getInt64(at, &userId) || !args.getInt64Vector(at + 1, &receiveAudioFrom)
            || !args.getInt64Vector(at + 2, &streamAudioTo) || !args.getInt64Vector(at + 3, &receiveCameraFrom)
            || !args.getInt64Vector(at + 4, &streamCameraTo))
            return false;
        cursor.advance(5);
        *value = UserIntercomSummary(userId, receiveAudioFrom, streamAudioTo, receiveCameraFrom, streamCameraTo);
        return true;
    }
    static void write(ArgList &args, const Value &value)
    {
        args.appendInt64(value.userId());
        args.appendInt64Vector(value.peersToReceiveAudioFrom().roomIds());
        args.appendInt64Vector(value.peersToStreamAudioTo().roomIds());
        args.appendInt64Vector(value.peersToReceiveCameraFrom().roomIds());
        args.appendInt64Vector(value.peersToStreamCameraTo().roomIds());
    }
};

// Values of Codec back to back up to the end of the list, with no count; an
// incomplete last group fails the message.
template <typename Codec>
struct RepeatedToEnd : DefaultText {
    using Value = QList<typename Codec::Value>;
    static Value initial() { return Value(); }
    static bool read(ArgCursor &cursor, Value *value)
    {
        Value values;
        while (cursor.hasNext()) {
            typename Codec::Value one;
            if (!Codec::read(cursor, &one))
                return false;
            values.append(one);
        }
        *value = values;
        return true;
    }
    static void write(ArgList &args, const Value &value)
    {
        for (const auto &one : value)
            Codec::write(args, one);
    }
};

} // namespace wire
} // namespace client_server_protocol_impl
