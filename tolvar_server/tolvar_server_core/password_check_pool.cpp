#include "tolvar_server_core/password_check_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

Q_GLOBAL_STATIC(QThreadPool, passwordCheckThreads)

// Runs at the start of the application's destructor.
void waitForPasswordChecks()
{
    passwordCheckThreads()->waitForDone();
}

} // namespace

QThreadPool *PasswordCheckPool::instance()
{
    static const bool isSetUp = [] {
        passwordCheckThreads()->setMaxThreadCount(maxThreadCount());
        if (QCoreApplication::instance() != nullptr)
            qAddPostRoutine(waitForPasswordChecks);
        return true;
    }();
    Q_UNUSED(isSetUp)
    return passwordCheckThreads();
}

int PasswordCheckPool::maxThreadCount()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}

void PasswordCheckPool::waitForDone()
{
    instance()->waitForDone();
}
