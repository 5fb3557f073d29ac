/*
 * Creates the guard on first use and keeps its pointer in a dynamic property of the application
 * object, where later calls find it. The guard is a child of the application, so it is deleted
 * along with it. The platform object decides who is primary, and its activation signal is passed
 * on through the guard.
 */
#include "vudov_core/single_instance_app_guard.h"

#include "vudov_core/impl/single_instance_app_guard_linux.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>
#include <QVariant>

namespace {

const char GuardProperty[] = "SingleInstanceAppGuard";
// This program's own GUID, part of the instance name.
const char ProgramGuid[] = "5D1F7A02-6C3B-4E8A-9F41-2B7C9E0D3A16";

} // namespace

SingleInstanceAppGuard::SingleInstanceAppGuard(QObject *parent)
    : QObject(parent)
{
}

QString SingleInstanceAppGuard::instanceName()
{
    // Read at the time of the call: names set after the first global() call no longer affect the
    // guard's lock.
    QByteArray text = QCoreApplication::applicationName().toUtf8();
    text += QCoreApplication::organizationName().toUtf8();
    text += QCoreApplication::organizationDomain().toUtf8();
    text += ProgramGuid;
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

SingleInstanceAppGuard *SingleInstanceAppGuard::global()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        qFatal("QCoreApplication::instance() cannot be nullptr");
    // A property that was never set reads as an invalid QVariant, which marks the first call.
    const QVariant stored = app->property(GuardProperty);
    if (!stored.isValid()) {
        // A QObject child must be created in its parent's thread; calls that find a stored guard
        // skip this check.
        if (QThread::currentThread() != app->thread())
            qFatal("SingleInstanceAppGuard must be constructed in main thread");
        auto *guard = new SingleInstanceAppGuard(app);
        guard->m_impl = new SingleInstanceAppGuardLinuxImpl(instanceName(), guard);
        // Queued delivery needs a running event loop, and lets the caller connect its own slot
        // after global() returns.
        connect(guard->m_impl, &SingleInstanceAppGuardLinuxImpl::activated, guard, &SingleInstanceAppGuard::activated,
                Qt::QueuedConnection);
        app->setProperty(GuardProperty, QVariant::fromValue(guard));
        return guard;
    }
    return stored.value<SingleInstanceAppGuard *>();
}

bool SingleInstanceAppGuard::isPrimary() const
{
    return m_impl != nullptr && m_impl->isPrimary();
}
