#pragma once

namespace client_server_protocol {

// What a declared message class does otherwise than the common pattern.
enum class MessageOption : unsigned {
    None = 0,
    // A failed fromArgs logs "Wrong args:" without the list: the message
    // carries a secret (also implied by any Secret field).
    SecretArgs = 1u << 0,
    // toString leaves out "m_isNull", so a null message prints its fields.
    NoNullInText = 1u << 1,
    // toString leaves out "requestId()".
    NoRequestIdInText = 1u << 2,
    // After its fields are read, fromArgs calls the class's own
    // "bool checkAfterRead()", which may adjust fields or fail the message.
    CheckAfterRead = 1u << 3,
    // toString begins with the pair "isNull()" in place of "m_isNull": it is
    // always printed, so a null message is never shortened to "[Null]".
    IsNullCallInText = 1u << 4,
    // toString leaves out "error()": the response's outcome is its own fields.
    NoErrorInText = 1u << 5,
};

constexpr MessageOption operator|(MessageOption a, MessageOption b)
{
    return MessageOption(unsigned(a) | unsigned(b));
}

} // namespace client_server_protocol
