/*
 * Gathers objects in one shared list that a single timer shot empties.
 */
#include "http_server_core/http_deferred_delete.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

namespace {

QVector<QPointer<QObject>> &pendingDeletes()
{
    static QVector<QPointer<QObject>> pending;
    return pending;
}

void deletePending()
{
    // The list is emptied before the first delete: a destructor may call deleteSoon, which then
    // starts a new batch and timer instead of changing this one.
    const QVector<QPointer<QObject>> batch = std::move(pendingDeletes());
    pendingDeletes().clear();
    for (const QPointer<QObject> &object : batch)
        delete object.data();
}

} // namespace

void HttpDeferredDelete::deleteSoon(QObject *object)
{
    if (pendingDeletes().isEmpty())
        QTimer::singleShot(0, &deletePending);
    pendingDeletes().append(object);
}
