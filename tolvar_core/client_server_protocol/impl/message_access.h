#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <type_traits>

#include "client_server_protocol/impl/wire_codecs.h"
#include "client_server_protocol/message_option.h"
#include "client_server_protocol/response_error.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/to_string_builder.h"

namespace client_server_protocol_impl {

// What stands before a message's own fields on the wire.
enum class WireHead {
    None, // events, commands, broadcasts
    RequestId, // requests
    RequestIdAndError, // most responses
    RequestIdWithoutError, // responses whose outcome travels in their own fields
};

// Whether a codec has the second read step:
// static void finish(const ArgList &args, int at, Value *value), where at is
// the index of the field's first element.
template <typename Codec, typename = void>
struct HasFinish : std::false_type {
};
template <typename Codec>
struct HasFinish<Codec, std::void_t<decltype(&Codec::finish)>> : std::true_type {
};

// The shared reading, writing and printing of declared message classes; the
// declaration macros make it a friend of each class.
struct MessageAccess {
    template <typename M>
    static constexpr bool has(client_server_protocol::MessageOption option)
    {
        return (unsigned(M::messageOptions) & unsigned(option)) != 0;
    }

    template <typename M>
    static constexpr bool argsAreSecret()
    {
        return has<M>(client_server_protocol::MessageOption::SecretArgs) || M::hasSecretFields;
    }

    // Reads the elements in order into a null message; on success the message
    // is no longer null. No element count is checked beyond what the fields
    // read: trailing elements are ignored.
    template <typename M>
    static bool read(const ArgList &args, M *message)
    {
        ArgCursor cursor(args);
        bool ok = true;
        if constexpr (M::wireHead != WireHead::None)
            ok = wire::Int32::read(cursor, &message->m_requestId);
        QByteArray errorBytes;
        if constexpr (M::wireHead == WireHead::RequestIdAndError)
            ok = ok && wire::ByteArray::read(cursor, &errorBytes);
        // Where each field's elements begin, for the second step.
        QVarLengthArray<int, 16> fieldStarts;
        message->visitFields([&](auto codec, auto &value, const char *) {
            using Codec = decltype(codec);
            fieldStarts.append(cursor.index());
            ok = ok && Codec::read(cursor, &value);
        });
        // The second step: a codec with a finish converts what it read only
        // once every element of the message has read, in field order, so a
        // conversion's log line belongs to whole messages alone.
        if (ok) {
            int field = 0;
            message->visitFields([&](auto codec, auto &value, const char *) {
                using Codec = decltype(codec);
                if constexpr (HasFinish<Codec>::value)
                    Codec::finish(args, fieldStarts.at(field), &value);
                ++field;
            });
        }
        if constexpr (has<M>(client_server_protocol::MessageOption::CheckAfterRead))
            ok = ok && message->checkAfterRead();
        if (!ok)
            return false;
        // Decoded only once the message is known to be whole; a malformed
        // error is logged there and reads as no error.
        if constexpr (M::wireHead == WireHead::RequestIdAndError)
            message->m_error = client_server_protocol::ResponseError::fromByteArray(errorBytes);
        message->m_isNull = false;
        return true;
    }

    template <typename M>
    static ArgList write(const M &message)
    {
        ArgList args;
        if constexpr (M::wireHead != WireHead::None)
            args.appendInt32(message.m_requestId);
        if constexpr (M::wireHead == WireHead::RequestIdAndError)
            args.appendByteArray(message.m_error.toByteArray());
        message.visitFields([&](auto codec, const auto &value, const char *) {
            using Codec = decltype(codec);
            Codec::write(args, value);
        });
        return args;
    }

    template <typename M>
    static QString text(const M &message, const QString &className)
    {
        using client_server_protocol::MessageOption;
        ToStringBuilder builder(className);
        if constexpr (has<M>(MessageOption::IsNullCallInText))
            builder.addBool(QStringLiteral("isNull()"), message.m_isNull);
        else if constexpr (!has<M>(MessageOption::NoNullInText))
            builder.addBool(QStringLiteral("m_isNull"), message.m_isNull);
        if constexpr (M::wireHead != WireHead::None && !has<M>(MessageOption::NoRequestIdInText))
            builder.addInt(QStringLiteral("requestId()"), message.m_requestId);
        if constexpr ((M::wireHead == WireHead::RequestIdAndError || M::wireHead == WireHead::RequestIdWithoutError)
                      && !has<M>(MessageOption::NoErrorInText))
            builder.addString(QStringLiteral("error().toString()"), message.m_error.toString());
        message.visitFields([&](auto codec, const auto &value, const char *label) {
            using Codec = decltype(codec);
            Codec::print(builder, QString::fromLatin1(label), value);
        });
        return builder.toString();
    }
};

} // namespace client_server_protocol_impl
