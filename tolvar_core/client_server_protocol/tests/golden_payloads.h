#pragma once

// Frame payloads built by hand from the argument tables, never through the
// message classes. Each is also a seed of the factory's fuzz corpus, under
// its name (fuzz/corpus/fuzz_client_server_protocol/NAME).

#include <QByteArray>
#include <QList>
#include <QString>

#include "element_rows.h"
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
    payloads.append(
        {QStringLiteral("ping_response"), QByteArray::fromHex("0400"
                                                              "0607000000"
                                                              "0800a8da769b010000"
                                                              "080fa8da769b010000")}); // server clock 15 ms later
    payloads.append({QStringLiteral("ping_scores_request"), QByteArray::fromHex("9500"
                                                                                "060a000000")});
    payloads.append({QStringLiteral("ping_scores_response"),
                     QByteArray::fromHex("9600"
                                         "060a000000"
                                         "1818000000"
                                         "0100000000000000"
                                         "1400"
                                         "0300" // user 1: latency 20, jitter 3
                                         "00f2052a01000000"
                                         "2800"
                                         "0600")}); // user 5000000000: 40, 6
    payloads.append({QStringLiteral("ping_times_request"), QByteArray::fromHex("9700"
                                                                               "060b000000"
                                                                               "0605000000")});
    payloads.append({QStringLiteral("ping_times_response"), QByteArray::fromHex("9800"
                                                                                "060b000000"
                                                                                "080100000000000000"
                                                                                "0e02000000"
                                                                                "0c00"
                                                                                "0f00"
                                                                                "080200000000000000"
                                                                                "0e01000000"
                                                                                "1e00")});
    return payloads;
}

inline QList<GoldenPayload> loginGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    payloads.append({QStringLiteral("login_request"),
                     QByteArray::fromHex("0700"
                                         "0608000000"
                                         "1a04000000"
                                         "616e6e61" // "anna"
                                         "1a06000000"
                                         "733363723374" // "s3cr3t"
                                         "0205" // iOS
                                         "1a0c000000"
                                         "6465766963652d746f6b656e" // "device-token"
                                         "0101")});
    payloads.append({QStringLiteral("login_response"),
                     QByteArray::fromHex("0800"
                                         "0608000000"
                                         "0200" // Success
                                         "1820000000"
                                         "1111111111111111111111111111111111111111111111111111111111111111"
                                         "082a00000000000000"
                                         "0100")});
    payloads.append({QStringLiteral("set_user_session_settings_request"), QByteArray::fromHex("0900"
                                                                                              "0609000000"
                                                                                              "1806000000"
                                                                                              "0101"
                                                                                              "0100"
                                                                                              "0101")});
    payloads.append(
        {QStringLiteral("set_user_session_settings_response"), QByteArray::fromHex("0a00"
                                                                                   "0609000000"
                                                                                   "1800000000")}); // no error
    payloads.append({QStringLiteral("logout_request"), QByteArray::fromHex("9f00"
                                                                           "060c000000")});
    payloads.append({QStringLiteral("logout_response"), QByteArray::fromHex("a000"
                                                                            "060c000000"
                                                                            "180b000000"
                                                                            "0201"
                                                                            "1a04000000"
                                                                            "62757379")}); // CommonError "busy"
    payloads.append({QStringLiteral("renew_web_api_access_token_request"), QByteArray::fromHex("f300"
                                                                                               "060d000000"
                                                                                               "082a00000000000000"
                                                                                               "0800d48bcea2010000")});
    payloads.append({QStringLiteral("renew_web_api_access_token_response"),
                     QByteArray::fromHex("f400"
                                         "060d000000"
                                         "1810000000"
                                         "33333333333333333333333333333333")});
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

inline QList<GoldenPayload> userAccountGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    ArgList create;
    create.appendInt32(51);
    create.appendString(QStringLiteral("ines.k"));
    create.appendString(QStringLiteral("s3cr3t"));
    payloads.append({QStringLiteral("create_user_request"), s::payload(90, create)});
    ArgList created = requestIdAndError(51, QByteArray());
    created.appendByteArray(s::userForm(s::user(QString())));
    payloads.append({QStringLiteral("create_user_response"), s::payload(91, created)});
    ArgList refused = requestIdAndError(51, errorBytes(1, QStringLiteral("The user name is taken")));
    refused.appendByteArray(QByteArray()); // the null user
    payloads.append({QStringLiteral("create_user_response_error"), s::payload(91, refused)});

    ArgList rename;
    rename.appendInt32(52);
    rename.appendInt64(41);
    rename.appendString(QStringLiteral("ines.kowalska"));
    payloads.append({QStringLiteral("set_user_name_request"), s::payload(105, rename)});
    ArgList renamed = requestIdAndError(52, QByteArray());
    renamed.appendInt64(41);
    payloads.append({QStringLiteral("set_user_name_response"), s::payload(106, renamed)});
    ArgList password;
    password.appendInt32(53);
    password.appendInt64(41);
    password.appendString(QStringLiteral("s3cr3t"));
    password.appendString(QStringLiteral("n3w-s3cr3t"));
    payloads.append({QStringLiteral("set_user_password_request"), s::payload(107, password)});
    ArgList passwordSet = requestIdAndError(53, errorBytes(2, QStringLiteral("Wrong current password")));
    passwordSet.appendInt64(41);
    payloads.append({QStringLiteral("set_user_password_response"), s::payload(108, passwordSet)});

    ArgList profile;
    profile.appendInt32(54);
    profile.appendInt64(41);
    profile.appendByteArray(s::user(QString()).properties().toByteArray());
    payloads.append({QStringLiteral("set_user_profile_fields_request"), s::payload(172, profile)});
    payloads.append(
        {QStringLiteral("set_user_profile_fields_response"), s::payload(173, requestIdAndError(54, QByteArray()))});
    ArgList admin;
    admin.appendInt32(55);
    admin.appendInt64(41);
    admin.appendBool(true);
    payloads.append({QStringLiteral("set_user_admin_role_request"), s::payload(174, admin)});
    payloads.append({QStringLiteral("set_user_admin_role_response"),
                     s::payload(175, requestIdAndError(55, errorBytes(1, QStringLiteral("Access denied"))))});
    ArgList picture;
    picture.appendInt32(56);
    picture.appendInt64(41);
    picture.appendByteArray(QByteArray::fromHex("89504e470d0a1a0a"));
    picture.appendByteArray(QByteArray()); // the properties' form is always empty
    payloads.append({QStringLiteral("set_user_picture_request"), s::payload(176, picture)});
    payloads.append(
        {QStringLiteral("set_user_picture_response"), s::payload(177, requestIdAndError(56, QByteArray()))});
    ArgList status;
    status.appendInt32(57);
    status.appendInt64(41);
    status.appendInt8(1); // Suspended
    payloads.append({QStringLiteral("set_user_status_request"), s::payload(178, status)});
    payloads.append({QStringLiteral("set_user_status_response"), s::payload(179, requestIdAndError(57, QByteArray()))});

    ArgList force;
    force.appendInt32(58);
    force.appendInt64(41);
    payloads.append({QStringLiteral("force_user_to_change_its_password_request"), s::payload(304, force)});
    ArgList forced = requestIdAndError(58, QByteArray());
    forced.appendInt64(41);
    forced.appendString(QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
    payloads.append({QStringLiteral("force_user_to_change_its_password_response"), s::payload(305, forced)});
    return payloads;
}

// A session record's form: ByteArray hash, Int64 created, UInt32 address, Int8 system.
inline QByteArray userSessionInfoGoldenForm(char hashByte, quint32 address, qint8 clientOsType)
{
    ArgList info;
    info.appendByteArray(QByteArray(16, hashByte));
    info.appendInt64(1767225600000);
    info.appendUInt32(address);
    info.appendInt8(clientOsType);
    return info.toByteArray();
}

inline QList<GoldenPayload> userSessionGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    ArgList infos;
    infos.appendInt32(61);
    infos.appendInt64(42);
    payloads.append({QStringLiteral("user_session_infos_request"), s::payload(286, infos)});
    ArgList listed = requestIdAndError(61, QByteArray());
    listed.appendInt64(42);
    listed.appendByteArray(s::listForm({userSessionInfoGoldenForm('\x5a', 0x0A000001, 1), // 10.0.0.1, Windows
                                        userSessionInfoGoldenForm('\x01', 0xC0A80002, 5)})); // 192.168.0.2, iOS
    payloads.append({QStringLiteral("user_session_infos_response"), s::payload(287, listed)});
    ArgList remove;
    remove.appendInt32(62);
    remove.appendByteArray(QByteArray(16, '\x5a'));
    payloads.append({QStringLiteral("delete_user_session_request"), s::payload(288, remove)});
    payloads.append({QStringLiteral("delete_user_session_response"),
                     s::payload(289, requestIdAndError(62, errorBytes(2, QStringLiteral("No such session"))))});
    ArgList created;
    created.appendByteArray(userSessionInfoGoldenForm('\x5a', 0x0A000001, 1));
    payloads.append({QStringLiteral("user_session_created_event"), s::payload(290, created)});
    ArgList deleted;
    deleted.appendByteArray(QByteArray(16, '\x5a'));
    payloads.append({QStringLiteral("user_session_deleted_event"), s::payload(291, deleted)});
    ArgList updated;
    updated.appendByteArray(userSessionInfoGoldenForm('\x5a', 0x7F000001, 3)); // 127.0.0.1, Linux
    payloads.append({QStringLiteral("user_session_info_updated_event"), s::payload(292, updated)});
    return payloads;
}

inline QList<GoldenPayload> mediaGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    ArgList intercom;
    intercom.appendInt32(71);
    intercom.appendInt64Vector({7, 3, 7}); // kept as sent
    intercom.appendInt64Vector({3});
    intercom.appendInt64Vector({});
    intercom.appendInt64Vector({9});
    payloads.append({QStringLiteral("set_user_intercom_summary_request"), s::payload(272, intercom)});
    payloads.append(
        {QStringLiteral("set_user_intercom_summary_response"), s::payload(273, requestIdAndError(71, QByteArray()))});
    ArgList summaries;
    summaries.appendInt32(72);
    summaries.appendInt64(41); // user 41: the sets, sorted
    summaries.appendInt64Vector({3, 7});
    summaries.appendInt64Vector({3});
    summaries.appendInt64Vector({});
    summaries.appendInt64Vector({9});
    summaries.appendInt64(42);
    summaries.appendInt64Vector({});
    summaries.appendInt64Vector({});
    summaries.appendInt64Vector({7});
    summaries.appendInt64Vector({});
    payloads.append({QStringLiteral("user_intercom_summaries_response"), s::payload(148, summaries)});
    ArgList screen;
    screen.appendInt64(7);
    screen.appendInt64(41);
    payloads.append({QStringLiteral("screen_sharing_finished_event"), s::payload(136, screen)});
    ArgList remote;
    remote.appendInt32(73);
    remote.appendInt64(7);
    remote.appendInt64Vector({42, 12});
    payloads.append({QStringLiteral("set_remote_control_enabled_request"), s::payload(261, remote)});
    payloads.append({QStringLiteral("set_remote_control_enabled_response"),
                     s::payload(262, requestIdAndError(73, errorBytes(1, QStringLiteral("Not in the room"))))});
    ArgList transmitted;
    transmitted.appendInt32(74);
    transmitted.appendInt64(1767225600123);
    payloads.append({QStringLiteral("transmit_svc_video_frame_response"), s::payload(164, transmitted)});
    ArgList frame;
    frame.appendInt32(812);
    frame.appendBool(true);
    frame.appendInt32(2);
    frame.appendSize(QSize(160, 90));
    frame.appendInt32(100);
    frame.appendByteArray(QByteArray::fromHex("00000001674d"));
    frame.appendSize(QSize(320, 180));
    frame.appendInt32(101);
    frame.appendByteArray(QByteArray::fromHex("0000000165b8"));
    frame.appendSize(QSize(1280, 720));
    ArgList event;
    event.appendInt64(9001);
    event.appendInt64(41);
    event.appendByteArray(frame.toByteArray());
    payloads.append({QStringLiteral("svc_video_frame_event"), s::payload(165, event)});
    ArgList nullFrame;
    nullFrame.appendInt64(9002);
    nullFrame.appendInt64(41);
    nullFrame.appendByteArray(QByteArray());
    payloads.append({QStringLiteral("svc_video_frame_event_null_frame"), s::payload(165, nullFrame)});
    return payloads;
}

// Rooms and their membership: 97, 181 to 189, 194, 195, 210, 211, 225 to 228, 371.
inline QList<GoldenPayload> roomGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        payloads.append({QString::fromLatin1(name), s::payload(type, args)});
    };
    const auto idAnd = [](qint32 requestId, qint64 first) {
        ArgList args;
        args.appendInt32(requestId);
        args.appendInt64(first);
        return args;
    };

    ArgList rooms;
    rooms.appendInt32(51);
    rooms.appendByteArray(s::listForm({s::roomForm(s::room(3)), s::roomForm(s::room(4))}));
    rooms.appendByteArray(s::listForm({s::relationForm(s::relation(41, 3)), s::relationForm(s::relation(42, 4))}));
    add("rooms_by_room_ids_response", 97, rooms);

    ArgList created = requestIdAndError(52, QByteArray());
    created.appendInt64(12);
    add("create_public_room_response", 181, created);
    ArgList cloned = requestIdAndError(53, errorBytes(1, QStringLiteral("Room not found")));
    cloned.appendInt64(-1);
    add("clone_public_room_response", 371, cloned);

    add("delete_room_request", 182, idAnd(54, 12));
    add("delete_room_response", 183, requestIdAndError(54, QByteArray()));
    ArgList rename = idAnd(55, 12);
    rename.appendString(QStringLiteral("Design review"));
    add("rename_public_room_request", 184, rename);
    add("rename_public_room_response", 185, requestIdAndError(55, errorBytes(1, QStringLiteral("Access denied"))));
    add("create_private_room_request", 186, idAnd(56, 41));
    add("create_private_room_response", 187, requestIdAndError(56, QByteArray()));
    ArgList archive = idAnd(57, 12);
    archive.appendBool(true);
    add("set_room_archived_request", 188, archive);
    add("set_room_archived_response", 189, requestIdAndError(57, QByteArray()));
    ArgList pin = idAnd(58, 12);
    pin.appendBool(false);
    add("set_room_pinned_request", 210, pin);
    add("set_room_pinned_response", 211, requestIdAndError(58, errorBytes(1, QStringLiteral("Not in room"))));

    ArgList moderator = idAnd(59, 12); // room, then user
    moderator.appendInt64(41);
    moderator.appendBool(true);
    add("set_public_room_moderator_request", 194, moderator);
    add("set_public_room_moderator_response", 195, requestIdAndError(59, QByteArray()));
    ArgList addUser = idAnd(60, 41); // user, then room
    addUser.appendInt64(12);
    add("add_user_to_public_room_request", 225, addUser);
    add("add_user_to_public_room_response", 226,
        requestIdAndError(60, errorBytes(1, QStringLiteral("User already in room"))));
    ArgList removeUser = idAnd(61, 41);
    removeUser.appendInt64(12);
    add("remove_user_from_public_room_request", 227, removeUser);
    add("remove_user_from_public_room_response", 228,
        requestIdAndError(61, errorBytes(1, QStringLiteral("User already removed from room"))));
    return payloads;
}

// Data synchronisation: 18, 56 to 58, 60, 62, 64, 66, 92. None of the
// responses has an error element.
inline QList<GoldenPayload> synchronisationGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        payloads.append({QString::fromLatin1(name), s::payload(type, args)});
    };

    ArgList chart;
    chart.appendInt32(62);
    chart.appendByteArray(QByteArray::fromHex("5c1f0e7a9d3b22c4a8e06b1d97f3a4c8e2b65d10"));
    add("users_to_rooms_chart_request", 92, chart);

    ArgList pictures;
    pictures.appendInt32(63);
    pictures.appendByteArray(QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011121314"));
    pictures.appendByteArray(QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4"));
    add("user_pictures_checksum_response", 18, pictures);

    // Id to bytes: [Int64 room, ByteArray checksum] per room, ascending.
    ArgList checksums;
    checksums.appendInt64(3);
    checksums.appendByteArray(QByteArray::fromHex("33333333333333333333"));
    checksums.appendInt64(7);
    checksums.appendByteArray(QByteArray::fromHex("77777777777777777777"));
    ArgList textSummary;
    textSummary.appendInt32(64);
    textSummary.appendByteArray(checksums.toByteArray());
    add("text_message_summary_checksums_response", 56, textSummary);
    ArgList attachmentSummary;
    attachmentSummary.appendInt32(65);
    attachmentSummary.appendByteArray(QByteArray());
    add("attachment_summary_checksums_response", 62, attachmentSummary);

    ArgList pagesRequest;
    pagesRequest.appendInt32(66);
    pagesRequest.appendInt64(7);
    pagesRequest.appendInt32(25);
    add("text_message_pages_request", 57, pagesRequest);
    const QByteArray pages = s::listForm(
        {s::pageForm(100, 124, QByteArray::fromHex("aaaa")), s::pageForm(125, 130, QByteArray::fromHex("bbbb"))});
    ArgList textPages;
    textPages.appendInt32(66);
    textPages.appendInt64(7);
    textPages.appendByteArray(pages);
    add("text_message_pages_response", 58, textPages);
    ArgList attachmentPages;
    attachmentPages.appendInt32(67);
    attachmentPages.appendInt64(7);
    attachmentPages.appendByteArray(s::listForm({s::pageForm(9, 9, QByteArray::fromHex("cc"))}));
    add("attachment_pages_response", 64, attachmentPages);

    // Id to id: 16-byte records, id then last-modified time.
    ArgList textIds;
    textIds.appendInt32(68);
    textIds.appendInt64(7);
    textIds.appendInt64(100);
    textIds.appendInt64(200);
    textIds.appendByteArray(QByteArray::fromHex("6400000000000000"
                                                "00a8da769b010000" // 100: 1767225600000
                                                "c800000000000000"
                                                "e8abda769b010000")); // 200: 1767225601000
    add("text_message_id_to_last_modified_response", 60, textIds);
    ArgList attachmentIds;
    attachmentIds.appendInt32(69);
    attachmentIds.appendInt64(7);
    attachmentIds.appendInt64(10);
    attachmentIds.appendInt64(5); // a range is not checked for order
    attachmentIds.appendByteArray(QByteArray());
    add("attachment_id_to_last_modified_response", 66, attachmentIds);
    return payloads;
}

} // namespace protocol_golden

namespace protocol_golden {

// Appends a golden payload of the type with the given elements.
class GoldenList {
public:
    GoldenList &add(const char *name, quint16 type, const protocol_test::Elements &elements)
    {
        m_payloads.append({QString::fromLatin1(name), protocol_test::payload(type, elements)});
        return *this;
    }
    operator QList<GoldenPayload>() const { return m_payloads; }

private:
    QList<GoldenPayload> m_payloads;
};

// Text-message changes, nudges, typing, read times, broadcasts and clearing.
inline QList<GoldenPayload> textMessageChangeGoldenPayloads()
{
    namespace s = protocol_samples;
    using protocol_test::Elements;
    const QByteArray recipients = Elements().int64Vector({41, 42}).boolean(false).int64Vector({}).boolean(true);
    return GoldenList()
        .add("text_message_deleted_event", 29, Elements().int64(5))
        .add("typing_state_broadcast", 52, Elements().int64(41).int64(7).boolean(true))
        .add("text_message_created_event", 119,
             Elements().bytes(s::textMessageForm(s::textMessage(5))).bytes(QByteArray()))
        .add("text_message_updated_event", 122,
             Elements().bytes(s::textMessageForm(s::textMessage(6, QStringLiteral("edited")))).bytes(QByteArray()))
        .add("create_text_message_response", 199, Elements().int32(31).bytes(QByteArray()).int64(102))
        .add("update_text_message_request", 200,
             Elements().int32(35).int64(5).int16(256).int8(3).string(QStringLiteral("Fix *now*")).bytes("\x01\x02\x03"))
        .add("send_nudge_request", 229, Elements().int32(36).int64(7).int64Vector({41, 42}))
        .add("send_nudge_response", 230, Elements().int32(36).bytes(QByteArray()))
        .add("nudge_event", 231, Elements().int64(7).int64(41))
        .add("set_text_messages_read_timestamps_request", 232,
             Elements().int32(37).int64Vector({5, 6}).int64Vector({1767225600000, 1767225601000}))
        .add("set_text_messages_read_timestamps_response", 233,
             Elements().int32(37).bytes(Elements().int8(1).string(QStringLiteral("Access denied"))))
        .add("broadcast_text_message_request", 356,
             Elements()
                 .int32(38)
                 .bytes(recipients)
                 .int16(0)
                 .int8(1)
                 .string(QStringLiteral("Office closed"))
                 .bytes(QByteArray()))
        .add("broadcast_text_message_response", 357, Elements().int32(38).bytes(QByteArray()))
        .add("clear_chat_history_request", 360, Elements().int32(39).int64(7).int64(-1).int64(100).int64(200))
        .add("clear_chat_history_response", 361, Elements().int32(39).bytes(QByteArray()));
}

} // namespace protocol_golden

namespace protocol_golden {

// Issue assignees, reactions, text-message types, priorities, issue types and
// statuses, meeting times.
inline QList<GoldenPayload> issueGoldenPayloads()
{
    using protocol_test::Elements;
    const QByteArray noError;
    return GoldenList()
        .add("set_issue_assignees_request", 264, Elements().int32(81).int64(5).int64Vector({41, 42}))
        .add("set_issue_assignees_response", 265, Elements().int32(81).bytes(noError))
        .add("set_text_message_user_reaction_request", 274,
             Elements().int32(82).int64(5).string(QString::fromUtf8("\xf0\x9f\x91\x8d")))
        .add("set_text_message_user_reaction_response", 275, Elements().int32(82).bytes(noError))
        .add("set_text_message_type_request", 276, Elements().int32(83).int64(5).int16(512))
        .add("set_text_message_type_response", 277, Elements().int32(83).bytes(noError))
        .add("set_text_message_priority_request", 278, Elements().int32(84).int64(5).int8(1))
        .add("set_text_message_priority_response", 279, Elements().int32(84).bytes(noError))
        .add("set_issue_type_request", 280, Elements().int32(85).int64(5).int8(3))
        .add("set_issue_type_response", 281, Elements().int32(85).bytes(noError))
        .add("set_issue_status_request", 282, Elements().int32(86).int64(5).int8(7))
        .add("set_issue_status_response", 283,
             Elements().int32(86).bytes(Elements().int8(1).string(QStringLiteral("Access denied"))))
        .add("set_meeting_date_time_duration_request", 284,
             Elements().int32(87).int64(5).bytes(QByteArray::fromHex("00a8da769b010000" // 1767225600000
                                                                     "40771b0000000000"))) // 30 minutes
        .add("set_meeting_date_time_duration_response", 285, Elements().int32(87).bytes(noError));
}

} // namespace protocol_golden

namespace protocol_golden {

// Data synchronisation: 17, 55, 59, 61, 63, 65, 69, 93.
inline QList<GoldenPayload> synchronisationRequestGoldenPayloads()
{
    namespace s = protocol_samples;
    using protocol_test::Elements;
    const QByteArray chart = Elements()
                                 .int64(41)
                                 .bytes(QByteArray::fromHex("2900000000000000"
                                                            "e803000000000000")) // 41: 1000
                                 .bytes(QByteArray())
                                 .bytes(s::listForm({s::relationForm(s::relation(41, 7))}));
    return GoldenList()
        .add("user_pictures_checksum_request", 17, Elements().int32(91))
        .add("text_message_summary_checksums_request", 55, Elements().int32(92).int32(25))
        .add("attachment_summary_checksums_request", 61, Elements().int32(93).int32(10))
        .add("attachment_pages_request", 63, Elements().int32(94).int64(7).int32(20))
        .add("text_message_id_to_last_modified_request", 59, Elements().int32(95).int64(7).int64(100).int64(200))
        .add("attachment_id_to_last_modified_request", 65, Elements().int32(96).int64(7).int64(50).int64(20))
        .add("data_sync_required_event", 69, Elements())
        .add("users_to_rooms_chart_response", 93, Elements().int32(97).bytes(chart));
}

} // namespace protocol_golden

#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/room_permissions.h"

namespace protocol_golden {

// The permission layers: each set in its own byte form.
inline QList<GoldenPayload> permissionGoldenPayloads()
{
    using protocol_test::Elements;
    const QByteArray global = GlobalPermissions::allGranted().toByteArray();
    const QByteArray room = RoomPermissions::allDenied().toByteArray();
    const QByteArray noError;
    const QByteArray denied = Elements().int8(1).string(QStringLiteral("Access denied"));
    return GoldenList()
        .add("basic_global_permissions_request", 236, Elements().int32(101))
        .add("basic_global_permissions_response", 237, Elements().int32(101).bytes(global))
        .add("set_basic_global_permissions_request", 238, Elements().int32(102).bytes(global))
        .add("set_basic_global_permissions_response", 239, Elements().int32(102).bytes(denied))
        .add("basic_global_permissions_changed_event", 240, Elements().bytes(global))
        .add("basic_public_room_permissions_request", 293, Elements().int32(103))
        .add("basic_public_room_permissions_response", 294, Elements().int32(103).bytes(room))
        .add("set_basic_public_room_permissions_request", 295, Elements().int32(104).bytes(room))
        .add("set_basic_public_room_permissions_response", 296, Elements().int32(104).bytes(noError))
        .add("basic_public_room_permissions_changed_event", 297, Elements().bytes(room))
        .add("set_specific_room_permissions_request", 298, Elements().int32(105).int64(12).bytes(room))
        .add("set_specific_room_permissions_response", 299, Elements().int32(105).bytes(noError))
        .add("set_personal_global_permissions_request", 300, Elements().int32(106).int64(41).bytes(global))
        .add("set_personal_global_permissions_response", 301, Elements().int32(106).bytes(noError))
        .add("set_personal_room_permissions_request", 302, Elements().int32(4).int64(7).int64(9).bytes(room))
        .add("set_personal_room_permissions_response", 303, Elements().int32(4).bytes(denied))
        .add("basic_private_room_permissions_request", 306, Elements().int32(107))
        .add("basic_private_room_permissions_response", 307, Elements().int32(107).bytes(room))
        .add("set_basic_private_room_permissions_request", 308, Elements().int32(108).bytes(room))
        .add("set_basic_private_room_permissions_response", 309, Elements().int32(108).bytes(noError))
        .add("basic_private_room_permissions_changed_event", 310, Elements().bytes(room));
}

} // namespace protocol_golden

namespace protocol_golden {

// Room settings and invitations.
inline QList<GoldenPayload> roomSettingGoldenPayloads()
{
    using protocol_test::Elements;
    const QByteArray noError;
    const QByteArray denied = Elements().int8(1).string(QStringLiteral("Access denied"));
    return GoldenList()
        .add("rooms_by_room_ids_request", 96, Elements().int32(111).int64Vector({5, 7, 5}))
        .add("create_public_room_request", 180, Elements().int32(112).string(QStringLiteral("Design review")))
        .add("set_room_notifications_muted_request", 241, Elements().int32(113).int64(12).boolean(true))
        .add("set_room_notifications_muted_response", 242, Elements().int32(113).bytes(noError))
        .add("set_auto_add_new_users_to_room_request", 364, Elements().int32(114).int64(12).boolean(true))
        .add("set_auto_add_new_users_to_room_response", 365, Elements().int32(114).bytes(denied))
        .add("set_can_users_self_add_to_room_request", 366, Elements().int32(115).int64(12).boolean(false))
        .add("set_can_users_self_add_to_room_response", 367, Elements().int32(115).bytes(noError))
        .add("set_can_users_self_remove_from_room_request", 368, Elements().int32(116).int64(12).boolean(true))
        .add("set_can_users_self_remove_from_room_response", 369, Elements().int32(116).bytes(noError))
        .add("clone_public_room_request", 370,
             Elements().int32(117).int64(12).string(QStringLiteral("Design review 2")))
        .add("send_invite_request", 248, Elements().int32(118).int64(12).int64(42))
        .add("send_invite_response", 249, Elements().int32(118).bytes(noError))
        .add("invite_received_event", 250, Elements().int64(10).int64(20))
        .add("accept_invite_request", 251, Elements().int32(119).int64(12).int64(41))
        .add("accept_invite_response", 252, Elements().int32(119).bytes(denied))
        .add("invite_accepted_event", 253, Elements().int64(12).int64(42))
        .add("decline_invite_request", 254, Elements().int32(120).int64(12).int64(41))
        .add("decline_invite_response", 255, Elements().int32(120).bytes(noError))
        .add("invite_declined_event", 256, Elements().int64(12).int64(42));
}

} // namespace protocol_golden

namespace protocol_golden {

// Call life cycle and remote control.
inline QList<GoldenPayload> callEventGoldenPayloads()
{
    using protocol_test::Elements;
    const QByteArray callId = QByteArray::fromHex("01ab");
    return GoldenList()
        .add("incoming_call_event", 220, Elements().bytes(callId).int64(7).int64(41))
        .add("call_accepted_event", 221, Elements().bytes(callId))
        .add("call_ended_event", 222, Elements().bytes(callId).int8(3))
        .add("remote_control_enabled_event", 263, Elements().int64(3).int64(12).int64Vector({5, 7}))
        .add("remote_user_input_event", 171, Elements().int64(12).int64(41).int64(3).bytes("mouse-move 10 20"));
}

} // namespace protocol_golden

namespace protocol_golden {

// Intercom state, audio, scalable video, camera snapshots and screen sharing.
inline QList<GoldenPayload> mediaStreamGoldenPayloads()
{
    using protocol_test::Elements;
    ArgList frame = Elements().int32(813).boolean(false).int32(1).list();
    frame.appendSize(QSize(160, 90));
    frame.appendInt32(100);
    frame.appendByteArray(QByteArray::fromHex("0000000141e0"));
    frame.appendSize(QSize(1280, 720));
    return GoldenList()
        .add("camera_snapshot_broadcast", 51, Elements().int64(41).bytes(QByteArray::fromHex("ffd8ffe000104a464946")))
        .add("notify_screen_sharing_finished_command", 135, Elements().int64(7))
        .add("user_intercom_summary_updated_event", 146,
             Elements().int64(41).int64Vector({3, 7}).int64Vector({3}).int64Vector({}).int64Vector({9}))
        .add("user_intercom_summaries_request", 147, Elements().int32(121))
        .add("transmit_audio_frame_command", 161, Elements().bytes(QByteArray(160, '\x5a')))
        .add("audio_frame_event", 162, Elements().int64(41).int32(2).bytes(QByteArray(160, '\x5a')))
        .add("transmit_svc_video_frame_request", 163, Elements().int32(122).bytes(frame.toByteArray()))
        .add("svc_video_frame_event_confirmation_command", 166, Elements().int64(9001).int64(1767225600250))
        .add("send_screen_video_frame_request", 245, Elements().int32(123).int64(7).bytes("\x01\x02\x03\x04"))
        .add("send_screen_video_frame_response", 246, Elements().int32(123).bytes(QByteArray()))
        .add("screen_video_frame_event", 247, Elements().int64(7).int64(41).bytes("\x01\x02\x03\x04"))
        .add("key_frame_for_screen_sharing_required_request", 311, Elements().int32(124).int64(7).int64(41))
        .add("key_frame_for_screen_sharing_required_response", 312, Elements().int32(124).bytes(QByteArray()))
        .add("key_frame_for_screen_sharing_required_event", 313, Elements().int64(7));
}

} // namespace protocol_golden

namespace protocol_golden {

// Attachment chunks, queries, progress and record changes.
inline QList<GoldenPayload> attachmentChangeGoldenPayloads()
{
    namespace s = protocol_samples;
    using protocol_test::Elements;
    return GoldenList()
        .add("attachment_deleted_event", 36, Elements().int64(9))
        .add("append_attachment_chunk_request", 39, Elements().int32(131).int64(9).int64(4096).bytes("chunk"))
        .add("attachment_upload_progress_event", 41, Elements().int64(9).int64(8192))
        .add("attachment_chunk_request", 42, Elements().int32(132).int64(9).int64(0).int32(4096))
        .add("attachment_checksum_calculation_progress_broadcast", 46, Elements().int64(9).int64(2048))
        .add("attachment_file_info_request", 76, Elements().int32(133).int64(9))
        .add("attachment_thumbnail_request", 110, Elements().int32(134).int64(9))
        .add("attachments_request", 114,
             Elements().int32(135).bytes(QByteArray::fromHex("0100000000000000"
                                                             "0201000000000000"))) // 1, 258
        .add("attachment_created_event", 116, Elements().bytes(s::attachmentForm(s::attachment(9, 101))))
        .add("attachment_updated_event", 117, Elements().bytes(s::attachmentForm(s::attachment(10, 101))));
}

} // namespace protocol_golden

namespace protocol_golden {

// A payload of the type under its seed name.
inline void addPayload(QList<GoldenPayload> *payloads, const char *name, quint16 type, const ArgList &args)
{
    payloads->append({QString::fromLatin1(name), protocol_samples::payload(type, args)});
}

// [Int32 request id, Int64 first field].
inline ArgList idAnd(qint32 requestId, qint64 first)
{
    ArgList args;
    args.appendInt32(requestId);
    args.appendInt64(first);
    return args;
}

// Attachments and their transfer: 40, 43, 74, 77, 111 to 113, 115, 137, 138,
// 190 to 193, 266, 267.
inline QList<GoldenPayload> attachmentGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };

    ArgList create = idAnd(81, 7);
    create.appendInt64(-1); // the requester's latest text message in room 7
    create.appendString(QStringLiteral("plan.pdf"));
    create.appendInt64(4096);
    add("create_attachment_request", 112, create);
    ArgList created = requestIdAndError(81, QByteArray());
    created.appendByteArray(s::attachmentForm(s::attachment(9, 101)));
    add("create_attachment_response", 113, created);
    ArgList listed;
    listed.appendInt32(82);
    listed.appendByteArray(
        s::listForm({s::attachmentForm(s::attachment(9, 101)), s::attachmentForm(s::attachment(10, 101))}));
    add("attachments_response", 115, listed);
    ArgList info = idAnd(83, 9);
    info.appendBool(true);
    info.appendInt64(2048);
    add("attachment_file_info_response", 77, info);
    ArgList state = idAnd(84, 9);
    state.appendInt8(8); // UploadFromClientToServerInProgress
    add("update_attachment_state_request", 74, state);
    ArgList checksum = idAnd(85, 9);
    checksum.appendByteArray(QByteArray::fromHex("0102030405060708090a0b0c0d0e0f1011121314"));
    add("set_attachment_file_checksum_request", 266, checksum);
    add("set_attachment_file_checksum_response", 267,
        requestIdAndError(85, errorBytes(1, QStringLiteral("Checksum mismatch"))));
    ArgList rename = idAnd(86, 9);
    rename.appendString(QStringLiteral("plan-v2.pdf"));
    add("rename_attachment_request", 190, rename);
    add("rename_attachment_response", 191, requestIdAndError(86, QByteArray()));
    add("delete_attachment_request", 192, idAnd(87, 9));
    add("delete_attachment_response", 193, requestIdAndError(87, errorBytes(1, QStringLiteral("Access denied"))));

    ArgList appended = requestIdAndError(88, QByteArray());
    appended.appendInt64(9);
    add("append_attachment_chunk_response", 40, appended);
    ArgList chunk = requestIdAndError(89, QByteArray());
    chunk.appendInt64(9);
    chunk.appendInt64(1024);
    chunk.appendByteArray(QByteArray::fromHex("25504446"));
    add("attachment_chunk_response", 43, chunk);
    ArgList thumbnail = requestIdAndError(90, QByteArray());
    thumbnail.appendInt64(9);
    thumbnail.appendByteArray(QByteArray::fromHex("ffd8ffe0"));
    add("attachment_thumbnail_response", 111, thumbnail);
    ArgList setThumbnail = idAnd(91, 9);
    setThumbnail.appendByteArray(QByteArray::fromHex("ffd8ffe1"));
    add("set_attachment_thumbnail_request", 137, setThumbnail);
    add("set_attachment_thumbnail_response", 138, requestIdAndError(91, QByteArray()));
    return payloads;
}

// Presence: 14 to 16, 268 to 271; 15 has no error element.
inline QList<GoldenPayload> presenceGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };
    ArgList request;
    request.appendInt32(92);
    add("presence_statuses_request", 14, request);
    // 9-byte records: the user id, little-endian, then the status byte.
    ArgList statuses;
    statuses.appendInt32(92);
    statuses.appendByteArray(QByteArray::fromHex("0c00000000000000"
                                                 "02" // 12: Available
                                                 "2800000000000000"
                                                 "03")); // 40: Away
    add("presence_statuses_response", 15, statuses);
    ArgList changed;
    changed.appendByteArray(QByteArray::fromHex("0c00000000000000"
                                                "07")); // 12: BusyMeeting
    add("presence_status_changed_event", 16, changed);
    ArgList set;
    set.appendInt32(93);
    set.appendInt8(5); // BusyWorking
    add("set_presence_status_request", 270, set);
    add("set_presence_status_response", 271, requestIdAndError(93, QByteArray()));
    ArgList idle;
    idle.appendInt32(94);
    idle.appendBool(true);
    add("set_idle_state_request", 268, idle);
    add("set_idle_state_response", 269, requestIdAndError(94, errorBytes(3, QStringLiteral("No session"))));
    return payloads;
}

// User lookup: 19, 20, 99, 100, 132, 206 to 209. No response has an error
// element.
inline QList<GoldenPayload> userLookupGoldenPayloads()
{
    namespace s = protocol_samples;
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };
    ArgList pictureRequest;
    pictureRequest.appendInt32(95);
    pictureRequest.appendInt64(41);
    pictureRequest.appendInt64(1400000000000);
    add("user_picture_request", 19, pictureRequest);
    ArgList picture;
    picture.appendInt32(95);
    picture.appendInt8(2); // CreatedOrUpdated
    picture.appendInt64(41);
    picture.appendByteArray(s::userPictureForm(s::userPicture()));
    add("user_picture_response", 20, picture);
    ArgList byIds;
    byIds.appendInt32(96);
    byIds.appendInt64Vector({41, 3, 41}); // kept as sent
    add("users_by_user_ids_request", 99, byIds);
    ArgList users;
    users.appendInt32(96);
    users.appendByteArray(s::listForm({s::userForm(s::user(QString()))}));
    add("users_by_user_ids_response", 100, users);
    ArgList search;
    search.appendInt32(97);
    search.appendString(QStringLiteral("ine"));
    add("search_user_request", 206, search);
    ArgList found;
    found.appendInt32(97);
    found.appendByteArray(s::listForm({}));
    add("search_user_response", 207, found);
    ArgList thumbnails;
    thumbnails.appendInt32(98);
    thumbnails.appendInt64Vector({41, 3});
    add("user_thumbnails_request", 208, thumbnails);
    ArgList sent;
    sent.appendInt32(98);
    sent.appendInt32(2);
    sent.appendInt64(3);
    sent.appendByteArray(QByteArray()); // no picture
    sent.appendInt64(41);
    sent.appendByteArray(QByteArray::fromHex("ffd8ffe0"));
    add("user_thumbnails_response", 209, sent);
    ArgList changed;
    changed.appendByteArray(s::userPictureForm(s::userPicture()));
    add("user_picture_changed_event", 132, changed);
    return payloads;
}

} // namespace protocol_golden

namespace protocol_golden {

// An options record's own form: an ArgList of its Bool flags.
inline QByteArray flagsForm(const QList<bool> &flags)
{
    ArgList args;
    for (bool flag : flags)
        args.appendBool(flag);
    return args.toByteArray();
}

// Push: 223, 224, 234, 235, 329 to 335.
inline QList<GoldenPayload> pushGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };
    ArgList token;
    token.appendInt32(101);
    token.appendString(QStringLiteral("apns-token"));
    add("set_voip_device_token_request", 223, token);
    add("set_voip_device_token_response", 224, requestIdAndError(101, QByteArray()));
    ArgList key;
    key.appendInt32(102);
    key.appendByteArray(QByteArray(32, '\x7e'));
    add("set_push_notification_encryption_key_request", 234, key);
    add("set_push_notification_encryption_key_response", 235,
        requestIdAndError(102, errorBytes(3, QStringLiteral("No session"))));
    ArgList read;
    read.appendInt32(103);
    add("push_notification_options_request", 329, read);
    ArgList options = requestIdAndError(103, QByteArray());
    options.appendByteArray(flagsForm({true}));
    add("push_notification_options_response", 330, options);
    ArgList set;
    set.appendInt32(104);
    set.appendByteArray(flagsForm({false}));
    add("set_push_notification_options_request", 331, set);
    add("set_push_notification_options_response", 332, requestIdAndError(104, QByteArray()));
    ArgList changed;
    changed.appendByteArray(flagsForm({true}));
    add("push_notification_options_changed_event", 333, changed);
    ArgList test;
    test.appendInt32(105);
    test.appendInt32(1); // AllUsers
    add("test_push_notification_request", 334, test);
    add("test_push_notification_response", 335, requestIdAndError(105, QByteArray()));
    return payloads;
}

} // namespace protocol_golden

namespace protocol_golden {

// A health sample's form: eight Int64, three Double and four Int32.
inline QByteArray healthForm(qint64 first)
{
    ArgList args;
    for (qint64 k = 0; k < 8; ++k)
        args.appendInt64(first + k);
    for (double load : {12.5, 3.25, 1.5})
        args.appendDouble(load);
    for (qint32 k = 1; k <= 4; ++k)
        args.appendInt32(1000 * k);
    return args.toByteArray();
}

// Server health and crash reports: 143, 144, 157, 257 to 260 (158 is only
// sent). 144 and 258 have no error element.
inline QList<GoldenPayload> serverHealthGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };
    ArgList ask;
    ask.appendInt32(111);
    add("server_health_request", 143, ask);
    ArgList health;
    health.appendInt32(111);
    health.appendByteArray(healthForm(86400000));
    health.appendString(QStringLiteral("3.2.1"));
    health.appendInt16(21);
    health.appendInt16(21);
    health.appendInt64(90061000);
    health.appendInt32(12);
    health.appendInt32(7);
    add("server_health_response", 144, health);
    ArgList crash;
    crash.appendInt32(112);
    add("simulate_server_crash_request", 157, crash);
    ArgList reports;
    reports.appendInt32(113);
    reports.appendInt32(10);
    add("server_crash_reports_request", 257, reports);
    ArgList sent;
    sent.appendInt32(113);
    sent.appendStringList({QStringLiteral("File: /var/crash/1.txt\r\n\r\nsegfault"),
                           QStringLiteral("File: /var/crash/2.txt\r\n\r\nabort")});
    add("server_crash_reports_response", 258, sent);
    ArgList remove;
    remove.appendInt32(114);
    add("delete_server_crash_reports_request", 259, remove);
    add("delete_server_crash_reports_response", 260, requestIdAndError(114, QByteArray()));
    return payloads;
}

} // namespace protocol_golden

#include "persistent_data_entities/directory_field_mapping.h"

namespace protocol_golden {

// The option records' own forms, secrets as given; the field mapping is
// its own record, in its own form.
inline QByteArray directoryOptionsForm(const QString &adminPassword)
{
    ArgList args;
    args.appendBool(true);
    args.appendString(QStringLiteral("ldap.example.org"));
    args.appendUInt16(636);
    args.appendBool(true);
    args.appendString(QStringLiteral("cn=admin,dc=example,dc=org"));
    args.appendString(adminPassword);
    args.appendString(QStringLiteral("ou=people,dc=example,dc=org"));
    args.appendString(QStringLiteral("uid"));
    args.appendBool(false);
    args.appendInt64(3600000);
    args.appendByteArray(DirectoryFieldMapping::defaultMapping().toByteArray());
    return args.toByteArray();
}

inline QByteArray sslOptionsForm(const QString &privateKey, const QString &privateKeyPassword)
{
    ArgList args;
    args.appendBool(true);
    args.appendString(QStringLiteral("-----BEGIN CERTIFICATE-----"));
    args.appendString(privateKey);
    args.appendString(privateKeyPassword);
    return args.toByteArray();
}

inline QByteArray smtpOptionsForm(const QString &password)
{
    ArgList args;
    args.appendString(QStringLiteral("smtp.example.org"));
    args.appendUInt16(587);
    args.appendString(QStringLiteral("mailer"));
    args.appendString(password);
    args.appendString(QStringLiteral("noreply@example.org"));
    args.appendString(QStringLiteral("Tolvar"));
    args.appendBool(false);
    args.appendBool(false);
    return args.toByteArray();
}

// Server options: 319 to 328, 336 to 342. Answers and events carry the
// passwords blanked, as the server sends them.
inline QList<GoldenPayload> serverOptionsGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };
    const auto idAlone = [](qint32 requestId) {
        ArgList args;
        args.appendInt32(requestId);
        return args;
    };
    const auto withRecord = [](ArgList args, const QByteArray &record) {
        args.appendByteArray(record);
        return args;
    };
    const QByteArray directory = directoryOptionsForm(QString());
    const QByteArray ssl = sslOptionsForm(QString(), QString());
    const QByteArray smtp = smtpOptionsForm(QString());
    add("directory_server_options_request", 319, idAlone(121));
    add("directory_server_options_response", 320, withRecord(requestIdAndError(121, QByteArray()), directory));
    ArgList setDirectory = withRecord(idAlone(122), directoryOptionsForm(QStringLiteral("bind-secret")));
    setDirectory.appendBool(true);
    add("set_directory_server_options_request", 321, setDirectory);
    add("set_directory_server_options_response", 322, requestIdAndError(122, QByteArray()));
    add("directory_server_options_changed_event", 323, withRecord(ArgList(), directory));
    add("server_ssl_options_request", 324, idAlone(123));
    add("server_ssl_options_response", 325, withRecord(requestIdAndError(123, QByteArray()), ssl));
    ArgList setSsl = withRecord(
        idAlone(124), sslOptionsForm(QStringLiteral("-----BEGIN PRIVATE KEY-----"), QStringLiteral("key-secret")));
    setSsl.appendBool(false);
    add("set_server_ssl_options_request", 326, setSsl);
    add("set_server_ssl_options_response", 327,
        requestIdAndError(124, errorBytes(2, QStringLiteral("Bad certificate"))));
    add("server_ssl_options_changed_event", 328, withRecord(ArgList(), ssl));
    add("smtp_server_options_request", 336, idAlone(125));
    add("smtp_server_options_response", 337, withRecord(requestIdAndError(125, QByteArray()), smtp));
    add("set_smtp_server_options_request", 338,
        withRecord(idAlone(126), smtpOptionsForm(QStringLiteral("smtp-secret"))));
    add("set_smtp_server_options_response", 339, requestIdAndError(126, QByteArray()));
    add("smtp_server_options_changed_event", 340, withRecord(ArgList(), smtp));
    ArgList testMail = idAlone(127);
    testMail.appendString(QStringLiteral("admin@example.org"));
    add("send_test_email_request", 341, testMail);
    ArgList sent = idAlone(127);
    sent.appendString(QString());
    add("send_test_email_response", 342, sent);
    return payloads;
}

} // namespace protocol_golden

#include <QVariant>

namespace protocol_golden {

// One user of an import list in its own form, no properties set.
inline QByteArray userToImportGoldenForm(const QString &userName, const QString &password)
{
    ArgList args;
    args.appendString(userName);
    args.appendString(password);
    args.appendInt8(0); // Active
    args.appendBool(false);
    args.appendByteArray(UserProperties().toByteArray());
    args.appendInt64Vector({7});
    args.appendInt64Vector({});
    return args.toByteArray();
}

// Self-registration: 212, 213, 343 to 355, 362, 363. 213, 349, 351, 353 and
// 355 have no error element.
inline QList<GoldenPayload> selfRegistrationGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    const auto add = [&](const char *name, quint16 type, const ArgList &args) {
        addPayload(&payloads, name, type, args);
    };
    const auto idAnd = [](qint32 requestId, const QList<QVariant> &elements) {
        ArgList args;
        args.appendInt32(requestId);
        for (const QVariant &element : elements) {
            if (element.type() == QVariant::Bool)
                args.appendBool(element.toBool());
            else if (element.type() == QVariant::ByteArray)
                args.appendByteArray(element.toByteArray());
            else
                args.appendString(element.toString());
        }
        return args;
    };
    add("is_user_name_available_request", 212, idAnd(131, {QStringLiteral("new.user")}));
    add("is_user_name_available_response", 213, idAnd(131, {true}));
    add("user_self_registration_options_request", 343, idAnd(132, {}));
    ArgList options = requestIdAndError(132, QByteArray());
    options.appendByteArray(flagsForm({true, true}));
    add("user_self_registration_options_response", 344, options);
    add("set_user_self_registration_options_request", 345, idAnd(133, {flagsForm({true, false})}));
    add("set_user_self_registration_options_response", 346,
        requestIdAndError(133, errorBytes(1, QStringLiteral("Access denied"))));
    ArgList changed;
    changed.appendByteArray(flagsForm({true, false}));
    add("user_self_registration_options_changed_event", 347, changed);
    add("user_self_registration_requirements_request", 348, idAnd(134, {}));
    add("user_self_registration_requirements_response", 349, idAnd(134, {true, false}));
    add("user_self_registration_request", 350,
        idAnd(135, {QStringLiteral("new.user"), QStringLiteral("pass-word-1"), QStringLiteral("new@example.org"),
                    QStringLiteral("0A1B2C3D4E5F6071")}));
    ArgList registered = idAnd(135, {});
    registered.appendInt8(3); // InvalidPassword
    add("user_self_registration_response", 351, registered);
    add("send_email_address_verification_code_request", 352,
        idAnd(136, {QStringLiteral("new.user"), QStringLiteral("new@example.org")}));
    ArgList mailed = idAnd(136, {});
    mailed.appendInt8(6); // EmailSendingError
    mailed.appendString(QStringLiteral("SmtpClient::ErrorCode: 4"));
    add("send_email_address_verification_code_response", 353, mailed);
    add("check_email_address_verification_code_request", 354,
        idAnd(137,
              {QStringLiteral("new.user"), QStringLiteral("new@example.org"), QStringLiteral("0A1B2C3D4E5F6071")}));
    add("check_email_address_verification_code_response", 355, idAnd(137, {false}));
    ArgList users;
    users.appendByteArray(userToImportGoldenForm(QStringLiteral("olga"), QStringLiteral("first-pw")));
    users.appendByteArray(userToImportGoldenForm(QStringLiteral("piet"), QString()));
    add("import_users_request", 362, idAnd(138, {users.toByteArray()}));
    add("import_users_response", 363, requestIdAndError(138, QByteArray()));
    return payloads;
}

// The first exchange of a connection and the server's error event.
inline QList<GoldenPayload> handshakeGoldenPayloads()
{
    QList<GoldenPayload> payloads;
    payloads.append({QStringLiteral("handshake_request"),
                     QByteArray::fromHex("0100"
                                         "0601000000"
                                         "0615000000" // protocol version 21
                                         "1a10000000636861742e6578616d706c652e6f7267" // chat.example.org
                                         "05131d")}); // port 7443
    payloads.append({QStringLiteral("handshake_response"),
                     QByteArray::fromHex("0200"
                                         "0601000000"
                                         "1800000000" // no error
                                         "041500"
                                         "041500"
                                         "1a00000000" // no redirect: empty host, port 0
                                         "050000"
                                         "1810000000000102030405060708090a0b0c0d0e0f" // server id
                                         "0e06000000000001000200030004004e00")}); // types 0 to 4 and 78
    payloads.append({QStringLiteral("init_connection_request"),
                     QByteArray::fromHex("4e00"
                                         "0603000000"
                                         "1820000000"
                                         "1111111111111111111111111111111111111111111111111111111111111111")});
    payloads.append({QStringLiteral("init_connection_response"), QByteArray::fromHex("0600"
                                                                                     "0603000000"
                                                                                     "0201")}); // Success
    payloads.append({QStringLiteral("server_error_event"),
                     QByteArray::fromHex("4600"
                                         "1a17000000596f75206e65656420746f206c6f67696e206669727374")});
    return payloads;
}

// Every family's payloads: one per type that the factory builds.
inline QList<GoldenPayload> allGoldenPayloads()
{
    return handshakeGoldenPayloads() + pingGoldenPayloads() + loginGoldenPayloads() + textMessageGoldenPayloads()
           + callGoldenPayloads() + userAccountGoldenPayloads() + userSessionGoldenPayloads() + mediaGoldenPayloads()
           + roomGoldenPayloads() + synchronisationGoldenPayloads() + textMessageChangeGoldenPayloads()
           + issueGoldenPayloads() + synchronisationRequestGoldenPayloads() + permissionGoldenPayloads()
           + roomSettingGoldenPayloads() + callEventGoldenPayloads() + mediaStreamGoldenPayloads()
           + attachmentChangeGoldenPayloads() + attachmentGoldenPayloads() + presenceGoldenPayloads()
           + userLookupGoldenPayloads() + pushGoldenPayloads() + serverHealthGoldenPayloads()
           + serverOptionsGoldenPayloads() + selfRegistrationGoldenPayloads();
}

} // namespace protocol_golden
