#pragma once

// Frame payloads built by hand from the argument tables, never through the
// message classes. Each is also a seed of the factory's fuzz corpus, under
// its name (fuzz/corpus/fuzz_client_server_protocol/NAME).

#include <QByteArray>
#include <QList>
#include <QString>

namespace protocol_golden {

struct GoldenPayload {
    QString name;
    QByteArray payload;
};

// In hex, one element a line: the 16-bit type, little-endian, then each
// element's tag and value (strings, byte arrays and vectors with a 32-bit
// count first). Tags: 01 Bool, 02 Int8, 04 Int16, 06 Int32, 08 Int64,
// 0e Int16Vector, 18 ByteArray, 1a String.
inline QList<GoldenPayload> pingGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    payloads.append({QStringLiteral("ping_request"),
                     QByteArray::fromHex("0300"
                                         "0607000000"
                                         "0800a8da769b010000" // client clock 1767225600000
                                         "042a00")});
    payloads.append({QStringLiteral("ping_response"),
                     QByteArray::fromHex("0400"
                                         "0607000000"
                                         "0800a8da769b010000"
                                         "080fa8da769b010000")}); // server clock 15 ms later
    payloads.append({QStringLiteral("ping_scores_request"),
                     QByteArray::fromHex("9500"
                                         "060a000000")});
    payloads.append({QStringLiteral("ping_scores_response"),
                     QByteArray::fromHex("9600"
                                         "060a000000"
                                         "1818000000"
                                         "0100000000000000" "1400" "0300"  // user 1: latency 20, jitter 3
                                         "00f2052a01000000" "2800" "0600")}); // user 5000000000: 40, 6
    payloads.append({QStringLiteral("ping_times_request"),
                     QByteArray::fromHex("9700"
                                         "060b000000"
                                         "0605000000")});
    payloads.append({QStringLiteral("ping_times_response"),
                     QByteArray::fromHex("9800"
                                         "060b000000"
                                         "080100000000000000"
                                         "0e02000000" "0c00" "0f00"
                                         "080200000000000000"
                                         "0e01000000" "1e00")});
    return payloads;
}

inline QList<GoldenPayload> loginGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    payloads.append({QStringLiteral("login_request"),
                     QByteArray::fromHex("0700"
                                         "0608000000"
                                         "1a04000000" "616e6e61"                // "anna"
                                         "1a06000000" "733363723374"            // "s3cr3t"
                                         "0205"                                 // iOS
                                         "1a0c000000" "6465766963652d746f6b656e" // "device-token"
                                         "0101")});
    payloads.append({QStringLiteral("login_response"),
                     QByteArray::fromHex("0800"
                                         "0608000000"
                                         "0200" // Success
                                         "1820000000" "1111111111111111111111111111111111111111111111111111111111111111"
                                         "082a00000000000000"
                                         "0100")});
    payloads.append({QStringLiteral("set_user_session_settings_request"),
                     QByteArray::fromHex("0900"
                                         "0609000000"
                                         "1806000000" "0101" "0100" "0101")});
    payloads.append({QStringLiteral("set_user_session_settings_response"),
                     QByteArray::fromHex("0a00"
                                         "0609000000"
                                         "1800000000")}); // no error
    payloads.append({QStringLiteral("logout_request"),
                     QByteArray::fromHex("9f00"
                                         "060c000000")});
    payloads.append({QStringLiteral("logout_response"),
                     QByteArray::fromHex("a000"
                                         "060c000000"
                                         "180b000000" "0201" "1a04000000" "62757379")}); // CommonError "busy"
    payloads.append({QStringLiteral("renew_web_api_access_token_request"),
                     QByteArray::fromHex("f300"
                                         "060d000000"
                                         "082a00000000000000"
                                         "0800d48bcea2010000")});
    payloads.append({QStringLiteral("renew_web_api_access_token_response"),
                     QByteArray::fromHex("f400"
                                         "060d000000"
                                         "1810000000" "33333333333333333333333333333333")});
    payloads.append({QStringLiteral("udp_crypt_key_changed_event"),
                     QByteArray::fromHex("9900"
                                         "1820000000"
                                         "2222222222222222222222222222222222222222222222222222222222222222")});
    return payloads;
}

} // namespace protocol_golden
