/*
 * Shared helpers of the push tests: they switch pushes on or off in the engine, build the JSON a
 * token relay answers with, and count captured log lines.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "engine/server_property_engine.h"
#include "engine_testing/engine_test_util.h"
#include "persistent_data_entities/push_notification_options.h"
#include "test_support/log_capture.h"

namespace push_test {

// Tests append this to the relay's base URL, which has no slash at its end.
const QString RelayPath = QStringLiteral("/push-relay/api/v1/push_tokens");

inline void setPushEnabled(Engine *engine, bool enabled)
{
    engine->serverPropertyEngine()->setPushNotificationOptions(PushNotificationOptions(enabled));
}

// A relay reply with the tokens that are not empty, each expiring at the given second.
inline QByteArray tokensReply(const QString &apnsToken, const QString &fcmToken, qint64 expirationSeconds)
{
    QJsonObject tokens;
    // An empty token leaves its member out altogether: tokensReply("a", "", 100) gives
    // {"tokens":{"apns":{"access_token":"a","expiration_time":100}}}.
    if (!apnsToken.isEmpty())
        tokens.insert(QStringLiteral("apns"),
                      QJsonObject {{"access_token", apnsToken}, {"expiration_time", double(expirationSeconds)}});
    if (!fcmToken.isEmpty())
        tokens.insert(QStringLiteral("fcm"),
                      QJsonObject {{"access_token", fcmToken}, {"expiration_time", double(expirationSeconds)}});
    return QJsonDocument(QJsonObject {{"tokens", tokens}}).toJson(QJsonDocument::Compact);
}

// Messages of the given level that contain the text.
inline int countLines(const test_support::LogCapture &capture, QtMsgType type, const QString &text)
{
    int count = 0;
    // The lookup goes by text alone, so the level is checked here; the same text at another level
    // does not count.
    for (const test_support::CapturedLog &record : capture.matching(text))
        count += record.type == type ? 1 : 0;
    return count;
}

} // namespace push_test
