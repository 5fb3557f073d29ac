/*
 * Reads the amounts of a test data set from a JSON file into a plain value object and prints them
 * for logs. An unusable file ends the process, while an unusable single value becomes 0.
 */
#include "initial_data_filler/impl/test_data_filler_config.h"

#include "vudov_core/file_util.h"
#include "vudov_core/to_string_builder.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace initial_data_filler_impl {

namespace {

// 1e3 gives 1000, while 2.5, 3000000000 and the string "5" give 0. Negative whole numbers pass.
int wholeNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is checked before the cast because converting a double outside the range of int is
    // undefined.
    if (std::floor(number) != number || number < double(INT_MIN) || number > double(INT_MAX))
        return 0;
    return int(number);
}

} // namespace

TestDataFillerConfig TestDataFillerConfig::fromJsonConfigFile(const QString &path)
{
    QByteArray content;
    if (!FileUtil::readAll(path, &content)) {
        qCritical() << "Cannot read config file:" << path;
        std::exit(1);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical() << QStringLiteral("Json parse error: ") + error.errorString();
        std::exit(1);
    }
    // Valid JSON whose top level is an array gives an empty object here, so that every amount
    // becomes 0.
    const QJsonObject object = document.object();
    TestDataFillerConfig config;
    // Only a parsed file clears the flag; a default-constructed configuration stays null.
    config.m_isNull = false;
    // The amounts are not compared with each other: a minimum above the maximum is passed on, and
    // the code that uses them has to cope.
    config.m_totalNumberOfUsers = wholeNumber(object, "total_number_of_users");
    config.m_minUsersInPublicRoom = wholeNumber(object, "min_users_in_public_room");
    config.m_maxUsersInPublicRoom = wholeNumber(object, "max_users_in_public_room");
    config.m_numberOfPrivateRoomsPerUser = wholeNumber(object, "number_of_private_rooms_per_user");
    config.m_totalNumberOfPublicRooms = wholeNumber(object, "total_number_of_public_rooms");
    config.m_totalNumberOfTextMessages = wholeNumber(object, "total_number_of_text_messages");
    return config;
}

QString TestDataFillerConfig::toString() const
{
    ToStringBuilder builder(QStringLiteral("TestDataFillerConfig"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt(QStringLiteral("m_totalNumberOfUsers"), m_totalNumberOfUsers);
    builder.addInt(QStringLiteral("m_minUsersInPublicRoom"), m_minUsersInPublicRoom);
    builder.addInt(QStringLiteral("m_maxUsersInPublicRoom"), m_maxUsersInPublicRoom);
    builder.addInt(QStringLiteral("m_numberOfPrivateRoomsPerUser"), m_numberOfPrivateRoomsPerUser);
    builder.addInt(QStringLiteral("m_totalNumberOfPublicRooms"), m_totalNumberOfPublicRooms);
    builder.addInt(QStringLiteral("m_totalNumberOfTextMessages"), m_totalNumberOfTextMessages);
    return builder.toString();
}

} // namespace initial_data_filler_impl
