#pragma once

#include <QJsonObject>
#include <QList>
#include <QSslError>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

namespace push_notification_sender_impl {

// POSTs the object as indented JSON (UTF-8). TLS errors are logged at
// critical level by onSslErrors and never ignored, so such a reply finishes
// with a network error; onFinished gets every reply once, in the context's
// thread, while the context lives.
QNetworkReply *postJson(QNetworkAccessManager *manager, const QNetworkRequest &request, const QJsonObject &body,
                        QObject *context, const std::function<void(QNetworkReply *)> &onFinished);

// The critical line of a reply's TLS errors.
void logSslErrors(const QList<QSslError> &errors);

} // namespace push_notification_sender_impl
