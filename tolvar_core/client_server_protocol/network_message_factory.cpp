// The message factory and the error-response factory, both driven by one
// switch over the type registry. Every header of this folder is included, and
// each registry row is checked at compile time against the class it names.
#include "client_server_protocol/network_message.h"

#include <QtDebug>

#include <type_traits>
#include <utility>

#include "client_server_protocol/request.h"
#include "client_server_protocol/response_error.h"
#include "client_server_protocol_generated/all_message_headers.h"
#include "vudov_core/arg_list.h"

namespace client_server_protocol {
#define TOLVAR_DECLARE_MESSAGE_CLASS(number, name, kind, errorResponse) class name;
TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_DECLARE_MESSAGE_CLASS)
#undef TOLVAR_DECLARE_MESSAGE_CLASS
// Stands in the registry for "no error response"; never defined.
class NoErrorResponse;
} // namespace client_server_protocol

namespace {

using namespace client_server_protocol;

enum class Kind { Received, SentOnly, NameOnly };

// Whether the class is defined (its header included above). Used in this file only.
template <typename T, typename = void>
struct IsDefined : std::false_type {
};
template <typename T>
struct IsDefined<T, std::void_t<decltype(sizeof(T))>> : std::true_type {
};

template <typename T, typename = void>
struct HasFromArgs : std::false_type {
};
template <typename T>
struct HasFromArgs<T, std::void_t<decltype(T::fromArgs(std::declval<const ArgList &>()))>> : std::true_type {
};

// A Received row needs its class and the class's fromArgs, a SentOnly row its class.
template <Kind kind, typename T>
constexpr bool rowClassIsThere()
{
    if constexpr (kind == Kind::NameOnly)
        return true;
    else if constexpr (!IsDefined<T>::value)
        return false;
    else if constexpr (kind == Kind::Received)
        return HasFromArgs<T>::value;
    else
        return true;
}

template <typename R>
constexpr bool errorResponseIsThere()
{
    if constexpr (std::is_same<R, NoErrorResponse>::value)
        return true;
    else if constexpr (!IsDefined<R>::value)
        return false;
    else
        return std::is_constructible<R, qint32, const ResponseError &>::value;
}

// A row whose class is missing fails the build here, with the class's name.
#define TOLVAR_CHECK_ROW(number, name, kind, errorResponse) \
    static_assert(rowClassIsThere<Kind::kind, name>(), "no message class with fromArgs for " #name); \
    static_assert(errorResponseIsThere<errorResponse>(), \
                  "no " #errorResponse "(qint32, ResponseError) to answer " #name);
TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_CHECK_ROW)
#undef TOLVAR_CHECK_ROW

using Creator = NetworkMessage *(*)(const ArgList &args);
using ErrorResponseBuilder = NetworkMessage *(*)(qint32 requestId, const ResponseError &error);

template <typename T>
NetworkMessage *createFromArgs(const ArgList &args)
{
    T message = T::fromArgs(args);
    if (message.isNull())
        return nullptr;
    return new T(message);
}

template <Kind kind, typename T>
constexpr Creator creatorFor()
{
    if constexpr (kind == Kind::Received)
        return &createFromArgs<T>;
    else
        return nullptr;
}

template <typename R>
NetworkMessage *buildErrorResponse(qint32 requestId, const ResponseError &error)
{
    return new R(requestId, error);
}

template <typename R>
constexpr ErrorResponseBuilder errorResponseBuilderFor()
{
    if constexpr (std::is_same<R, NoErrorResponse>::value)
        return nullptr;
    else
        return &buildErrorResponse<R>;
}

// What the registry row of a type gives the two factories.
struct Row {
    Creator creator = nullptr;
    ErrorResponseBuilder errorResponseBuilder = nullptr;
};

Row rowOf(NetworkMessageType type)
{
    switch (type.value()) {
#define TOLVAR_ROW_CASE(number, name, kind, errorResponse) \
    case number: \
        return Row {creatorFor<Kind::kind, name>(), errorResponseBuilderFor<errorResponse>()};
        TOLVAR_NETWORK_MESSAGE_TYPES(TOLVAR_ROW_CASE)
#undef TOLVAR_ROW_CASE
    }
    return Row();
}

} // namespace

NetworkMessage *NetworkMessage::createFromByteArray(const QByteArray &serializedNetworkMessage)
{
    const NetworkMessageType messageType = type(serializedNetworkMessage);
    const Creator creator = rowOf(messageType).creator;
    if (!creator) {
        qCritical() << "Unexpected NetworkMessage::NetworkMessageType:" << QString::number(messageType.value());
        return nullptr;
    }
    ArgList args;
    if (!ArgList::fromByteArray(serializedNetworkMessage.mid(2), &args)) {
        qCritical() << "Cannot create args";
        return nullptr;
    }
    NetworkMessage *message = creator(args);
    if (!message)
        qCritical() << "Cannot create" << qUtf8Printable(messageType.name()) << "from QByteArray";
    return message;
}

QSharedPointer<NetworkMessage> NetworkMessage::createErrorResponse(const Request &request, const ResponseError &error)
{
    return createErrorResponse(request.type(), request.requestId(), error);
}

QSharedPointer<NetworkMessage> NetworkMessage::createErrorResponse(NetworkMessageType requestType, qint32 requestId,
                                                                   const ResponseError &error)
{
    const ErrorResponseBuilder builder = rowOf(requestType).errorResponseBuilder;
    if (!builder)
        return QSharedPointer<NetworkMessage>();
    return QSharedPointer<NetworkMessage>(builder(requestId, error));
}
