// Schema-8 blobs from an old database file through the converter's readers.
// They must never fail, and what they build must survive its own schema-9
// byte form unchanged.
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/text_message_type.h"
#include "persistent_data_entities/user_properties.h"
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The readers log every damaged input; that is not worth the time here.
void silence(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void checkRoundTrip(const TextMessageProperties &properties)
{
    const QByteArray written = properties.toByteArray();
    check(TextMessageProperties::fromByteArray(written) == properties);
}

void fuzzProfileFields(const QByteArray &bytes)
{
    const UserProperties properties = V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(bytes);
    // Only the first address is kept; an unreadable list keeps none.
    check(properties.emailAddresses().size() <= 1);
    check(properties.dateOfBirth().isNull() || properties.dateOfBirth().isValid());
    const QByteArray written = properties.toByteArray();
    check(UserProperties::fromByteArray(written).toByteArray() == written);
}

void fuzzMetadata(const QByteArray &bytes)
{
    TextMessageType type = TextMessageType::Regular;
    TextMessageProperties properties;
    V8ToV9DatabaseConvertor::processSerializedTextMessageMetadata(bytes, &type, &properties);
    check(type == TextMessageType::Regular || type == TextMessageType::Issue || type == TextMessageType::Meeting);
    // Each assignee key replaces the list by one id.
    check(properties.issueAssignees().size() <= 1);
    checkRoundTrip(properties);
}

void fuzzMetadataProperties(const QByteArray &bytes)
{
    TextMessageProperties properties;
    V8ToV9DatabaseConvertor::processSerializedTextMessageMetadataProperties(bytes, &properties);
    checkRoundTrip(properties);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(silence), true);
    Q_UNUSED(silenced)
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    fuzzProfileFields(bytes);
    fuzzMetadata(bytes);
    fuzzMetadataProperties(bytes);
    return 0;
}
