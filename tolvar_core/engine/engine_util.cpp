/*
 * Answers which kind of application object is running and builds the refusal texts, the single-id
 * ones through one helper so that their layout stays the same.
 */
#include "engine/engine_util.h"

#include <QCoreApplication>

namespace {

// The text is read as Latin-1, so it must hold no UTF-8 beyond ASCII; "Room not found by roomId="
// with id 7 gives "Room not found by roomId=7.".
QString textWithId(const char *text, qint64 id)
{
    return QLatin1String(text) + QString::number(id) + QLatin1Char('.');
}

} // namespace

bool isGuiApplication()
{
    // Asks by class name through the meta-object, so no QtGui header is needed here.
    return QCoreApplication::instance()->inherits("QGuiApplication");
}

bool isNotGuiApplication()
{
    return !isGuiApplication();
}

QString attachmentNotFoundText(qint64 attachmentId)
{
    return textWithId("Attachment not found by attachmentId=", attachmentId);
}

QString roomNotFoundText(qint64 roomId)
{
    return textWithId("Room not found by roomId=", roomId);
}

QString textMessageAlreadyExistsText(qint64 textMessageId)
{
    return textWithId("TextMessage already exists with textMessageId=", textMessageId);
}

QString textMessageNotFoundText(qint64 textMessageId)
{
    return textWithId("TextMessage not found by textMessageId=", textMessageId);
}

QString topLevelTextMessageExpectedText(qint64 textMessageId)
{
    return textWithId("Top level TextMessage expected by textMessageId=", textMessageId);
}

QString userNotFoundText(qint64 userId)
{
    return textWithId("User not found by userId=", userId);
}

QString userToRoomRelationNotFoundText(qint64 userId, qint64 roomId)
{
    return QStringLiteral("UserToRoomRelation not found by userId=") + QString::number(userId)
           + QStringLiteral(" and roomId=") + QString::number(roomId) + QLatin1Char('.');
}
