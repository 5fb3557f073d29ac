/*
 * Converts session records to and from four positional ArgList elements, with macros supplying the
 * list overloads. Session ids appear only as hashes, and the client address travels as one
 * unsigned 32-bit number, so reader and writer must agree on its octet order as well as on the
 * order of elements.
 */
#include "client_server_protocol/impl/user_session_info_serializer.h"

#include "client_server_protocol/impl/entity_form.h"

namespace client_server_protocol_impl {

bool UserSessionInfoSerializer::fromByteArray(const QByteArray &bytes, UserSessionInfo *out)
{
    return TOLVAR_REPORTED(readEntity(bytes, out, [](ArgReader &reader) {
        const QByteArray userSessionIdHash = reader.readByteArray();
        const qint64 createdUtcInMillis = reader.readInt64();
        const quint32 clientIpV4Address = reader.readUInt32();
        const qint8 clientOsType = reader.readInt8();
        return [=] {
            return UserSessionInfo(userSessionIdHash, createdUtcInMillis, clientIpV4Address,
                                   ClientOsType::fromInt(clientOsType));
        };
    }));
}

QByteArray UserSessionInfoSerializer::toByteArray(const UserSessionInfo &info)
{
    return writeEntity(info, [&](ArgList &args) {
        args.appendByteArray(info.userSessionIdHash());
        args.appendInt64(info.userSessionCreatedUtcInMillis());
        args.appendUInt32(info.clientIpV4Address());
        // Only values from -128 to 127 survive this cast; the reader hands the same signed byte to
        // ClientOsType::fromInt.
        args.appendInt8(qint8(info.clientOsType().value()));
    });
}

TOLVAR_DEFINE_ENTITY_LIST_READER(UserSessionInfoSerializer, UserSessionInfoList)
TOLVAR_DEFINE_ENTITY_LIST_WRITER(UserSessionInfoSerializer, UserSessionInfoList)

} // namespace client_server_protocol_impl
