#pragma once

// Frame payloads built by hand from the argument tables, never through the
// message classes. Each is also a seed of the factory's fuzz corpus, under
// its name (fuzz/corpus/fuzz_client_server_protocol/NAME).

#include <QByteArray>
#include <QList>
#include <QString>

#include "entity_samples.h"
#include "vudov_core/arg_list.h"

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

inline QByteArray errorBytes(qint8 code, const QString &text)
{
    ArgList args;
    args.appendInt8(code);
    args.appendString(text);
    return args.toByteArray();
}

// [Int32 request id, ByteArray error]: the responses that carry nothing else.
inline ArgList requestIdAndError(qint32 requestId, const QByteArray &error)
{
    ArgList args;
    args.appendInt32(requestId);
    args.appendByteArray(error);
    return args;
}

inline QList<GoldenPayload> textMessageGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;

    ArgList create;
    create.appendInt32(31);
    create.appendInt64(7);
    create.appendInt64(0);
    create.appendInt16(512);
    create.appendInt8(3);
    create.appendString(QStringLiteral("Standup at *ten*"));
    create.appendByteArray(s::textMessage(1).properties().toByteArray());
    payloads.append({QStringLiteral("create_text_message_request"), s::payload(198, create)});

    ArgList latestRequest;
    latestRequest.appendInt32(32);
    latestRequest.appendInt64(7);
    latestRequest.appendInt64(100);
    latestRequest.appendInt32(50);
    payloads.append({QStringLiteral("latest_text_messages_in_room_request"), s::payload(167, latestRequest)});

    ArgList latestResponse;
    latestResponse.appendInt32(32);
    latestResponse.appendInt64(7);
    latestResponse.appendByteArray(
        s::listForm({s::textMessageForm(s::textMessage(102)), s::textMessageForm(s::textMessage(101))}));
    latestResponse.appendByteArray(QByteArray());
    latestResponse.appendByteArray(s::listForm({s::attachmentForm(s::attachment(9, 101))}));
    payloads.append({QStringLiteral("latest_text_messages_in_room_response"), s::payload(168, latestResponse)});

    ArgList idsRequest;
    idsRequest.appendInt32(33);
    idsRequest.appendByteArray(QByteArray::fromHex("0500000000000000"
                                                   "ffffffffffffff7f"));
    payloads.append({QStringLiteral("text_messages_request"), s::payload(120, idsRequest)});

    ArgList idsResponse;
    idsResponse.appendInt32(33);
    idsResponse.appendByteArray(s::listForm({s::textMessageForm(s::textMessage(5)), QByteArray()}));
    idsResponse.appendByteArray(QByteArray());
    payloads.append({QStringLiteral("text_messages_response"), s::payload(121, idsResponse)});

    ArgList deleteRequest;
    deleteRequest.appendInt32(34);
    deleteRequest.appendInt64(5);
    payloads.append({QStringLiteral("delete_text_message_request"), s::payload(202, deleteRequest)});
    payloads.append({QStringLiteral("delete_text_message_response"),
                     s::payload(203, requestIdAndError(34, errorBytes(2, QStringLiteral("No such text message"))))});

    ArgList update = requestIdAndError(35, QByteArray());
    update.appendInt64(5);
    payloads.append({QStringLiteral("update_text_message_response"), s::payload(201, update)});
    ArgList updateError = requestIdAndError(36, errorBytes(1, QStringLiteral("Access denied")));
    updateError.appendInt64(-1);
    payloads.append({QStringLiteral("update_text_message_response_error"), s::payload(201, updateError)});
    return payloads;
}

inline QList<GoldenPayload> callGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    ArgList start;
    start.appendInt32(41);
    start.appendByteArray(QByteArray::fromHex("01ab"));
    start.appendInt64(7);
    start.appendInt64(42);
    payloads.append({QStringLiteral("start_call_request"), s::payload(214, start)});
    payloads.append({QStringLiteral("start_call_response"), s::payload(215, requestIdAndError(41, QByteArray()))});
    ArgList end;
    end.appendInt32(43);
    end.appendByteArray(QByteArray::fromHex("01ab"));
    payloads.append({QStringLiteral("end_call_request"), s::payload(216, end)});
    payloads.append({QStringLiteral("end_call_response"),
                     s::payload(217, requestIdAndError(43, errorBytes(3, QStringLiteral("No such call"))))});
    ArgList accept;
    accept.appendInt32(44);
    accept.appendByteArray(QByteArray());
    payloads.append({QStringLiteral("accept_call_request"), s::payload(218, accept)});
    payloads.append({QStringLiteral("accept_call_response"), s::payload(219, requestIdAndError(44, QByteArray()))});
    return payloads;
}

} // namespace protocol_golden
