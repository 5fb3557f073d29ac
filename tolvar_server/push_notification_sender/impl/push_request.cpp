/*
 * Posts a JSON body and routes the reply's signals to the caller's handler, with TLS errors going
 * to the log.
 */
#include "push_notification_sender/impl/push_request.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "vudov_network/network_util.h"

namespace push_notification_sender_impl {

QNetworkReply *postJson(QNetworkAccessManager *manager, const QNetworkRequest &request, const QJsonObject &body,
                        QObject *context, const std::function<void(QNetworkReply *)> &onFinished)
{
    QNetworkReply *reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    QObject::connect(reply, &QNetworkReply::sslErrors, context, &logSslErrors);
    // The callback is captured by value, because the caller's function object may be gone by the
    // time the reply finishes. The connection ends when the context is destroyed.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, onFinished]() { onFinished(reply); });
    return reply;
}

void logSslErrors(const QList<QSslError> &errors)
{
    qCritical().noquote() << NetworkUtil::sslErrorsToString(errors);
}

} // namespace push_notification_sender_impl
