#pragma once

#include <QByteArray>
#include <QVector>

// One canonical payload per message type, as a client or the server sends it:
// the 16-bit type, little-endian, then the elements, one per line (tag byte,
// then the value; strings, byte arrays and vectors with a 32-bit count first).
// Each decodes through the message factory and encodes back byte for byte.
// Tags: 01 Bool, 02 Int8, 04 Int16, 06 Int32, 08 Int64, 0e Int16Vector,
// 18 ByteArray, 1a String.
namespace protocol_test {

struct GoldenPayload {
    const char *typeName;
    const char *hex;

    QByteArray bytes() const { return QByteArray::fromHex(hex); }
};

inline const QVector<GoldenPayload> &goldenPayloads()
{
    static const QVector<GoldenPayload> rows{
        // Ping
        {"PingRequest",
         "0300"
         "0607000000"
         "0800a8da769b010000" // client clock 1767225600000
         "042a00"},
        {"PingResponse",
         "0400"
         "0607000000"
         "0800a8da769b010000"
         "080fa8da769b010000"}, // server clock 15 ms later
        {"PingScoresRequest",
         "9500"
         "060a000000"},
        {"PingScoresResponse",
         "9600"
         "060a000000"
         "1818000000"
         "0100000000000000" "1400" "0300"  // user 1: latency 20, jitter 3
         "00f2052a01000000" "2800" "0600"}, // user 5000000000: 40, 6
        {"PingTimesRequest",
         "9700"
         "060b000000"
         "0605000000"},
        {"PingTimesResponse",
         "9800"
         "060b000000"
         "080100000000000000"
         "0e02000000" "0c00" "0f00"
         "080200000000000000"
         "0e01000000" "1e00"},
        // Login and session
        {"LoginRequest",
         "0700"
         "0608000000"
         "1a04000000" "616e6e61"                // "anna"
         "1a06000000" "733363723374"            // "s3cr3t"
         "0205"                                 // iOS
         "1a0c000000" "6465766963652d746f6b656e" // "device-token"
         "0101"},
        {"LoginResponse",
         "0800"
         "0608000000"
         "0200" // Success
         "1820000000" "1111111111111111111111111111111111111111111111111111111111111111"
         "082a00000000000000"
         "0100"},
        {"SetUserSessionSettingsRequest",
         "0900"
         "0609000000"
         "1806000000" "0101" "0100" "0101"},
        {"SetUserSessionSettingsResponse",
         "0a00"
         "0609000000"
         "1800000000"}, // no error
        {"LogoutRequest",
         "9f00"
         "060c000000"},
        {"LogoutResponse",
         "a000"
         "060c000000"
         "180b000000" "0201" "1a04000000" "62757379"}, // CommonError "busy"
        {"RenewWebApiAccessTokenRequest",
         "f300"
         "060d000000"
         "082a00000000000000"
         "0800d48bcea2010000"},
        {"RenewWebApiAccessTokenResponse",
         "f400"
         "060d000000"
         "1810000000" "33333333333333333333333333333333"},
        {"UdpCryptKeyChangedEvent",
         "9900"
         "1820000000" "2222222222222222222222222222222222222222222222222222222222222222"},
    };
    return rows;
}

} // namespace protocol_test
