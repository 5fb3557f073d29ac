/*
 * Chooses who makes the push sender and turns a text message or a call into the record that is
 * pushed. Two function-local statics hold the state for the whole process: the factory and the
 * deployment settings. The real sender gets a copy of the settings as they stand when create()
 * runs, so setServiceSettings() has to come before create(). The two record builders send nothing:
 * they look up names, the unread count and the server id through the engine and return a record
 * for send().
 */
#include "push_notification_sender/push_notification_sender.h"

#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "markdown_core/markdown_to_html.h"
#include "push_notification_sender/impl/push_notification_sender_impl.h"
#include "push_notification_sender/impl/push_text.h"

namespace {

PushNotificationSender::Factory &currentFactory()
{
    // Built on first use, so setFactory() works even from code that runs before main().
    static PushNotificationSender::Factory factory = PushNotificationSender::defaultFactory();
    return factory;
}

PushServiceSettings &currentServiceSettings()
{
    static PushServiceSettings settings;
    return settings;
}

QString bodyOf(const TextMessage &textMessage)
{
    QString body;
    switch (textMessage.textMarkupType().value()) {
    case TextMarkupType::TextPlain:
    case TextMarkupType::TextCode:
        body = textMessage.text();
        break;
    case TextMarkupType::TextHtml:
        body = push_notification_sender_impl::htmlToPlainText(textMessage.text());
        break;
    case TextMarkupType::TextMarkdown:
        // Rendered with the text escaped, then stripped: the device shows
        // plain text, and a "<" typed in the text stays a "<".
        body = push_notification_sender_impl::htmlToPlainText(markdownToHtml(textMessage.text(), 1));
        break;
    default:
        break;
    }
    // Markup that strips to nothing, or a type outside the cases above, falls back on the stored
    // text as it is, tags included.
    if (body.isEmpty())
        body = textMessage.text();
    if (body.size() > PushNotificationSender::MaxBodyLength) {
        // Never half a surrogate pair at the cut.
        int length = PushNotificationSender::MaxBodyLength;
        // Unit 255 is the last one kept; if it opens a pair, its other half would be unit 256, so
        // 255 units stay instead of 256.
        if (body.at(length - 1).isHighSurrogate())
            --length;
        body.truncate(length);
    }
    return body;
}

} // namespace

PushNotificationSender *PushNotificationSender::create(Engine *engine, QObject *parent)
{
    return currentFactory()(engine, parent);
}

PushNotificationSender::Factory PushNotificationSender::setFactory(const Factory &factory)
{
    // Copied before the assignment below overwrites it, so the caller can put it back later.
    Factory previous = currentFactory();
    currentFactory() = factory ? factory : defaultFactory();
    return previous;
}

PushNotificationSender::Factory PushNotificationSender::defaultFactory()
{
    // serviceSettings() is read inside the lambda, when a sender is made, and not when the factory
    // is: a factory kept from earlier still picks up newer settings.
    return [](Engine *engine, QObject *parent) -> PushNotificationSender * {
        return new push_notification_sender_impl::PushNotificationSenderImpl(engine, serviceSettings(), parent);
    };
}

void PushNotificationSender::setServiceSettings(const PushServiceSettings &settings)
{
    currentServiceSettings() = settings;
}

PushServiceSettings PushNotificationSender::serviceSettings()
{
    return currentServiceSettings();
}

TextMessagePushNotification PushNotificationSender::createTextMessagePushNotification(
    ClientOsType clientOsType, Engine *engine, const QString &deviceToken, const TextMessage &textMessage,
    qint64 userId, bool useProductionApns, const QByteArray &encryptionKey)
{
    // textMessage.userId() is the author, who supplies the title; the parameter userId is the
    // recipient, whose unread messages are counted.
    const User author = engine->userEngine()->findUserByUserId(textMessage.userId());
    const QString title = author.isNull() ? QStringLiteral("Unknown User") : author.displayName();
    const int unreadCount =
        engine->textMessageEngine()->unreadTextMessagesSummaryByUserId(userId).unreadTextMessageCount();
    return TextMessagePushNotification(clientOsType, title, bodyOf(textMessage), deviceToken, unreadCount,
                                       engine->serverPropertyEngine()->tolvarServerId(), userId, textMessage.roomId(),
                                       textMessage.textMessageId(), useProductionApns, encryptionKey);
}

VoIpPushNotification PushNotificationSender::createVoIpPushNotification(
    ClientOsType clientOsType, Engine *engine, const QString &voIpDeviceToken, const QByteArray &callId, qint64 roomId,
    qint64 callerUserId, qint64 calleeUserId, bool useProductionApns, const QByteArray &encryptionKey)
{
    const User caller = engine->userEngine()->findUserByUserId(callerUserId);
    const QString callerUserName = caller.isNull() ? QString() : caller.displayName();
    return VoIpPushNotification(clientOsType, callId, engine->serverPropertyEngine()->tolvarServerId(), voIpDeviceToken,
                                callerUserName, callerUserId, calleeUserId, roomId, useProductionApns, encryptionKey);
}
