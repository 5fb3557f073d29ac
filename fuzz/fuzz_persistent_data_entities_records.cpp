// Reads arbitrary bytes as every stored server record: each option record, the
// data of each server property type, a local data item and the small records
// that clients send. A stored property, once rewritten into its current form,
// must read back to exactly the same bytes.
#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

#include "persistent_data_entities/directory_field_mapping.h"
#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/server_property.h"
#include "persistent_data_entities/text_message_broadcast_recipients.h"
#include "persistent_data_entities/user_session_settings.h"

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Each input is tried as every type listed, so a property type left out of this table is not
// exercised.
const ServerPropertyType::Value propertyTypes[] = {
    ServerPropertyType::Undefined,
    ServerPropertyType::BasicGlobalPermissions,
    ServerPropertyType::WebApiAccessTokens,
    ServerPropertyType::BasicPublicRoomPermissions,
    ServerPropertyType::BasicPrivateRoomPermissions,
    ServerPropertyType::ServerSslOptions,
    ServerPropertyType::PushNotificationOptions,
    ServerPropertyType::DirectoryServerOptions,
    ServerPropertyType::SmtpServerOptions,
    ServerPropertyType::UserSelfRegistrationOptions,
    ServerPropertyType::TolvarServerId,
    ServerPropertyType::SelfSignedSslCertificateOptions,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A static initialiser runs once, so the handler is installed on the first call only; the
    // comma expression supplies the bool.
    static const bool quiet = (qInstallMessageHandler(dropMessage), true);
    Q_UNUSED(quiet);
    // Wraps the fuzzer's buffer without copying it and without a terminating NUL. The buffer
    // belongs to the caller, so nothing that outlives this call may keep a reference to it.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    // These records only have to decode and print; their results are not compared with anything.
    DirectoryServerOptions::fromByteArray(bytes).toString();
    PushNotificationOptions::fromByteArray(bytes).toString();
    ServerSslOptions::fromByteArray(bytes).toString();
    SmtpServerOptions::fromByteArray(bytes).toString();
    UserSelfRegistrationOptions::fromByteArray(bytes).toString();
    SelfSignedSslCertificateOptions::fromByteArray(bytes).toString();
    DirectoryFieldMapping::fromByteArray(bytes).toString();

    for (const ServerPropertyType::Value type : propertyTypes) {
        const ServerProperty property = ServerProperty::fromTypeAndData(type, bytes);
        // Reads back property.data(), not the input: the first reading may rewrite the bytes, and
        // only that rewritten form has to stay unchanged.
        const ServerProperty again = ServerProperty::fromTypeAndData(type, property.data());
        // A null property is exempt from the comparison.
        if (!(again == property) && !property.isNull())
            abort();
    }

    // The data type is fixed, so the input is read as a timestamp map and not chosen by the bytes.
    const LocalDataItem item(1, LocalDataItemDataType::TextMessagesReadTimestamps, bytes);
    const QMap<qint64, qint64> readTimestamps = item.dataAsTextMessagesReadTimestamps();
    item.toString();
    LocalDataItem rewritten;
    rewritten.setDataAsTextMessagesReadTimestamps(readTimestamps);
    // Compares the maps rather than their bytes, so the input may encode the same entries
    // differently from the rewritten item.
    if (rewritten.dataAsTextMessagesReadTimestamps() != readTimestamps)
        abort();

    UserSessionSettings::fromByteArray(bytes).toString();
    const TextMessageBroadcastRecipients recipients = TextMessageBroadcastRecipients::fromByteArray(bytes);
    // Asks only that accepted recipients are still accepted after a rewrite, not that they are
    // equal.
    if (!recipients.isNull() && TextMessageBroadcastRecipients::fromByteArray(recipients.toByteArray()).isNull())
        abort();
    return 0;
}
