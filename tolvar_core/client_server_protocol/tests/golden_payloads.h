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
