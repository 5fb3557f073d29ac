/*
 * Turns the push notification switch into bytes and back. A record built from a value is not null;
 * the null one comes from the default constructor, which fromByteArray falls back to when reading
 * fails. The null state is not written, so a null record reads back as a non-null one with false.
 */
#include "persistent_data_entities/push_notification_options.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

PushNotificationOptions::PushNotificationOptions(bool isPushNotificationsEnabled)
    : m_isNull(false)
    , m_isPushNotificationsEnabled(isPushNotificationsEnabled)
{
}

const PushNotificationOptions &PushNotificationOptions::defaultOptions()
{
    // Enabled and not null, unlike a default-constructed record, which is null and disabled.
    static const PushNotificationOptions options(true);
    return options;
}

QByteArray PushNotificationOptions::toByteArray() const
{
    ArgList args;
    args.appendBool(m_isPushNotificationsEnabled);
    return args.toByteArray();
}

PushNotificationOptions PushNotificationOptions::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    const bool isPushNotificationsEnabled = reader.readBool();
    // The error is checked after the read, and the value read is dropped if there was one.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return PushNotificationOptions();
    }
    return PushNotificationOptions(isPushNotificationsEnabled);
}

QString PushNotificationOptions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isPushNotificationsEnabled"), m_isPushNotificationsEnabled);
    return builder.toString();
}
