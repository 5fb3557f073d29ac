#pragma once

// Declaring a message class. Each class lists its fields once, in wire
// order, as an X-macro of F(name, "label", codec):
//
//     #define SET_ROOM_PINNED_REQUEST_FIELDS(F)
//         F(roomId, "m_roomId", wire::Int64)
//         F(isPinned, "m_isPinned", wire::Bool)
//     (with a backslash ending every line of the #define but its last)
//
//     class SetRoomPinnedRequest : public Request {
//         TOLVAR_REQUEST(SetRoomPinnedRequest, SET_ROOM_PINNED_REQUEST_FIELDS, MessageOption::None)
//     };
//
// which gives the member m_roomId with its accessor roomId(), the null default
// constructor, the field constructor, and declares fromArgs, toArgs, toString
// and clone. The label is the toString entry name exactly as it is to print;
// the codec (wire_codecs.h, last so that it may hold commas) gives the C++
// type, the elements and the text. TOLVAR_NO_FIELDS is the empty list.
//
// The class's source file then holds TOLVAR_DEFINE_MESSAGE(Class) inside the
// namespace, so fromArgs and toString are compiled there and their log lines
// name that file and function. An irregular class writes by hand only what
// differs and uses the single TOLVAR_DEFINE_MESSAGE_* macros for the rest.
//
// Also: TOLVAR_RESPONSE (error element on the wire), TOLVAR_RESPONSE_WITHOUT_
// ERROR_ELEMENT, TOLVAR_EVENT (events, commands, broadcasts) and TOLVAR_EVENT_
// WITHOUT_FIELDS; MessageOption (message_option.h) for what a class prints or
// logs otherwise (IsNullCallInText for the classes that print "isNull()"),
// and CheckAfterRead for a class's own check of what it read. A codec may
// have a second read step (finish), run in field order once every element
// has read: wire::ConvertedAfterReads converts a byte only then. A count inside
// a nested byte form is checked against the bytes left before its serializer
// reserves anything for it.
// Types with a comma go into an alias first (except in the codec); a field
// must not be named like a base member (type, isNull, requestId, error).
//
// The class name must be a name of the type registry
// (network_message_type_table.h); the message factory builds it from bytes
// as soon as its header is in this folder, and the error-response factory
// builds a response class that the registry pairs with a request.

#include <QString>
#include <QtDebug>

#include "client_server_protocol/impl/message_access.h"
#include "client_server_protocol/impl/wire_codecs.h"
#include "client_server_protocol/message_option.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/to_string_builder.h"

namespace client_server_protocol {
namespace wire = client_server_protocol_impl::wire;
} // namespace client_server_protocol

#define TOLVAR_NO_FIELDS(F)

#define TOLVAR_PP_SKIP_FIRST_(first, ...) __VA_ARGS__
#define TOLVAR_PP_SKIP_FIRST(...) TOLVAR_PP_SKIP_FIRST_(__VA_ARGS__)

#define TOLVAR_MESSAGE_FIELD_TYPE(name) client_server_protocol_impl::FieldValue<Fields::name>
#define TOLVAR_MESSAGE_FIELD_CODEC(name, label, ...) using name = __VA_ARGS__;
#define TOLVAR_MESSAGE_FIELD_ACCESSOR(name, label, ...) \
    const TOLVAR_MESSAGE_FIELD_TYPE(name) & name() const \
    { \
        return m_##name; \
    }
#define TOLVAR_MESSAGE_FIELD_MEMBER(name, label, ...) \
    TOLVAR_MESSAGE_FIELD_TYPE(name) m_##name = Fields::name::initial();
#define TOLVAR_MESSAGE_FIELD_PARAMETER(name, label, ...) , const TOLVAR_MESSAGE_FIELD_TYPE(name) & name
#define TOLVAR_MESSAGE_FIELD_DEFAULTED_PARAMETER(name, label, ...) \
    , const TOLVAR_MESSAGE_FIELD_TYPE(name) &name = Fields::name::initial()
#define TOLVAR_MESSAGE_FIELD_INITIALIZER(name, label, ...) , m_##name(name)
#define TOLVAR_MESSAGE_FIELD_VISIT(name, label, ...) visitor(Fields::name(), m_##name, label);
#define TOLVAR_MESSAGE_FIELD_SECRET(name, label, ...) || Fields::name::isSecret

#define TOLVAR_MESSAGE_BODY(Class, FIELDS, OPTIONS, HEAD) \
public: \
    struct Fields { \
        FIELDS(TOLVAR_MESSAGE_FIELD_CODEC) \
    }; \
    static Class fromArgs(const ArgList &args); \
    client_server_protocol::NetworkMessage *clone() const override; \
    ArgList toArgs() const override; \
    QString toString() const override; \
    FIELDS(TOLVAR_MESSAGE_FIELD_ACCESSOR) \
\
private: \
    friend struct client_server_protocol_impl::MessageAccess; \
    static constexpr client_server_protocol::MessageOption messageOptions = (OPTIONS); \
    static constexpr client_server_protocol_impl::WireHead wireHead = HEAD; \
    static constexpr bool hasSecretFields = false FIELDS(TOLVAR_MESSAGE_FIELD_SECRET); \
    template <typename Visitor> \
    void visitFields([[maybe_unused]] Visitor &&visitor) \
    { \
        FIELDS(TOLVAR_MESSAGE_FIELD_VISIT) \
    } \
    template <typename Visitor> \
    void visitFields([[maybe_unused]] Visitor &&visitor) \
        const {FIELDS(TOLVAR_MESSAGE_FIELD_VISIT)} FIELDS(TOLVAR_MESSAGE_FIELD_MEMBER) \
\
            public:

#define TOLVAR_MESSAGE_TYPE_OF(Class) client_server_protocol::NetworkMessageType::Class
#define TOLVAR_MESSAGE_BASE_REQUEST client_server_protocol::Request
#define TOLVAR_MESSAGE_BASE_RESPONSE client_server_protocol::Response
#define TOLVAR_MESSAGE_BASE_EVENT client_server_protocol::NetworkMessage

// Requests: Class() is the null request; Class(requestId, fields...).
#define TOLVAR_REQUEST(Class, FIELDS, OPTIONS) \
    TOLVAR_MESSAGE_BODY(Class, FIELDS, OPTIONS, client_server_protocol_impl::WireHead::RequestId) \
    Class() \
        : TOLVAR_MESSAGE_BASE_REQUEST(TOLVAR_MESSAGE_TYPE_OF(Class)) \
    { \
    } \
    explicit Class(qint32 requestId FIELDS(TOLVAR_MESSAGE_FIELD_PARAMETER)) \
        : TOLVAR_MESSAGE_BASE_REQUEST(TOLVAR_MESSAGE_TYPE_OF(Class), requestId) \
            FIELDS(TOLVAR_MESSAGE_FIELD_INITIALIZER) \
    { \
    }

// Responses with the error element on the wire: Class() is the null response;
// Class(requestId, error, fields...), where fields left out keep their null
// values, so Class(requestId, error) is the error response.
#define TOLVAR_RESPONSE(Class, FIELDS, OPTIONS) \
    TOLVAR_MESSAGE_BODY(Class, FIELDS, OPTIONS, client_server_protocol_impl::WireHead::RequestIdAndError) \
    Class() \
        : TOLVAR_MESSAGE_BASE_RESPONSE(TOLVAR_MESSAGE_TYPE_OF(Class)) \
    { \
    } \
    explicit Class(qint32 requestId, const client_server_protocol::ResponseError &error FIELDS( \
                                         TOLVAR_MESSAGE_FIELD_DEFAULTED_PARAMETER)) \
        : TOLVAR_MESSAGE_BASE_RESPONSE(TOLVAR_MESSAGE_TYPE_OF(Class), requestId, error) \
            FIELDS(TOLVAR_MESSAGE_FIELD_INITIALIZER) \
    { \
    }

// Responses without the error element on the wire: they keep an error in
// memory (Class(requestId, error), fields at their null values) but send only
// the request id and their fields; Class(requestId, fields...) has no error.
#define TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(Class, FIELDS, OPTIONS) \
    TOLVAR_MESSAGE_BODY(Class, FIELDS, OPTIONS, client_server_protocol_impl::WireHead::RequestIdWithoutError) \
    Class() \
        : TOLVAR_MESSAGE_BASE_RESPONSE(TOLVAR_MESSAGE_TYPE_OF(Class)) \
    { \
    } \
    Class(qint32 requestId, const client_server_protocol::ResponseError &error) \
        : TOLVAR_MESSAGE_BASE_RESPONSE(TOLVAR_MESSAGE_TYPE_OF(Class), requestId, error) \
    { \
    } \
    explicit Class(qint32 requestId FIELDS(TOLVAR_MESSAGE_FIELD_PARAMETER)) \
        : TOLVAR_MESSAGE_BASE_RESPONSE(TOLVAR_MESSAGE_TYPE_OF(Class), requestId, \
                                       client_server_protocol::ResponseError()) \
            FIELDS(TOLVAR_MESSAGE_FIELD_INITIALIZER) \
    { \
    }

// Events, commands and broadcasts with fields: Class() is the null message;
// Class(fields...).
#define TOLVAR_EVENT(Class, FIELDS, OPTIONS) \
    TOLVAR_MESSAGE_BODY(Class, FIELDS, OPTIONS, client_server_protocol_impl::WireHead::None) \
    Class() \
        : TOLVAR_MESSAGE_BASE_EVENT(TOLVAR_MESSAGE_TYPE_OF(Class), true) \
    { \
    } \
    explicit Class(TOLVAR_PP_SKIP_FIRST(FIELDS(TOLVAR_MESSAGE_FIELD_PARAMETER))) \
        : TOLVAR_MESSAGE_BASE_EVENT(TOLVAR_MESSAGE_TYPE_OF(Class), false) FIELDS(TOLVAR_MESSAGE_FIELD_INITIALIZER) \
    { \
    }

// Events without fields: Class() is the null event; Class(isNull).
#define TOLVAR_EVENT_WITHOUT_FIELDS(Class, OPTIONS) \
    TOLVAR_MESSAGE_BODY(Class, TOLVAR_NO_FIELDS, OPTIONS, client_server_protocol_impl::WireHead::None) \
    Class() \
        : TOLVAR_MESSAGE_BASE_EVENT(TOLVAR_MESSAGE_TYPE_OF(Class), true) \
    { \
    } \
    explicit Class(bool isNull) \
        : TOLVAR_MESSAGE_BASE_EVENT(TOLVAR_MESSAGE_TYPE_OF(Class), isNull) \
    { \
    }

// In the class's source file, inside namespace client_server_protocol.
#define TOLVAR_DEFINE_MESSAGE_FROM_ARGS(Class) \
    Class Class::fromArgs(const ArgList &args) \
    { \
        Class message; \
        if (client_server_protocol_impl::MessageAccess::read(args, &message)) \
            return message; \
        if (client_server_protocol_impl::MessageAccess::argsAreSecret<Class>()) \
            qCritical() << "Wrong args:"; \
        else \
            qCritical() << "Wrong args:" << args.toString(); \
        return Class(); \
    }

#define TOLVAR_DEFINE_MESSAGE_TO_ARGS(Class) \
    ArgList Class::toArgs() const \
    { \
        return client_server_protocol_impl::MessageAccess::write(*this); \
    }

#define TOLVAR_DEFINE_MESSAGE_TO_STRING(Class) \
    QString Class::toString() const \
    { \
        return client_server_protocol_impl::MessageAccess::text(*this, VUDOV_SHORT_CLASS_NAME); \
    }

#define TOLVAR_DEFINE_MESSAGE_CLONE(Class) \
    client_server_protocol::NetworkMessage *Class::clone() const \
    { \
        return new Class(*this); \
    }

#define TOLVAR_DEFINE_MESSAGE(Class) \
    TOLVAR_DEFINE_MESSAGE_FROM_ARGS(Class) \
    TOLVAR_DEFINE_MESSAGE_TO_ARGS(Class) \
    TOLVAR_DEFINE_MESSAGE_TO_STRING(Class) \
    TOLVAR_DEFINE_MESSAGE_CLONE(Class)
