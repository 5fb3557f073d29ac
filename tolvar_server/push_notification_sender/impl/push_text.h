#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

class VoIpPushNotification;

namespace push_notification_sender_impl {

// Entity name (with case) to its one character: the 253 names htmlToPlainText
// decodes. Built on first use, never changed.
const QHash<QString, QString> &htmlEntityTable();

// Tags dropped (an unclosed "<" drops the rest), character references
// decoded; a reference that cannot be decoded stays as written. Nothing else
// changes: no separator is left where a tag was.
QString htmlToPlainText(const QString &html);

// One reference, "&" through ";" (both optional): "&#65;", "&#x41;", "&amp;".
// Empty when it cannot be decoded (0, above U+10FFFF, an unknown name).
QString decodeHtmlEntity(const QString &reference);

// Base64 of AES-256-CTR (a fresh IV each call) over the compact JSON of the
// object; empty text when the key is refused (not 32 bytes, logged).
QString encryptPushPayload(const QJsonObject &payload, const QByteArray &key);

// The id bytes as lowercase hexadecimal, two digits a byte.
QString serverIdText(const QByteArray &serverId);
// The 16 bytes as a UUID without braces; the nil UUID for any other length.
QString callIdText(const QByteArray &callId);
// The ids of a call push (server, call, caller, callee, room), each name
// behind the prefix, and the caller's name when asked for and not empty.
QJsonObject callPayload(const VoIpPushNotification &notification, const QString &prefix, bool withCallerUserName);

} // namespace push_notification_sender_impl
