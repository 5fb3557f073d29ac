#pragma once

#include <QString>
#include <QtGlobal>

// Whether the application object is a QGuiApplication or derives from one;
// one must exist. The server's is a console application, so server-only work
// (deferred user deletion, the server id) stays out of a GUI host.
bool isGuiApplication();
bool isNotGuiApplication();

// The refusal texts the sub-engines log and request processing and the web
// API send: a fixed text, the id in decimal and ".".
QString attachmentNotFoundText(qint64 attachmentId);
QString roomNotFoundText(qint64 roomId);
QString textMessageAlreadyExistsText(qint64 textMessageId);
QString textMessageNotFoundText(qint64 textMessageId);
QString topLevelTextMessageExpectedText(qint64 textMessageId);
QString userNotFoundText(qint64 userId);
QString userToRoomRelationNotFoundText(qint64 userId, qint64 roomId);
