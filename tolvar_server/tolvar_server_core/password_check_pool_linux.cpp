#include "tolvar_server_core/password_check_pool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void PasswordCheckPool::setUpCurrentThread()
{
    // Seen as such in top -H and /proc/<pid>/task.
    ::pthread_setname_np(::pthread_self(), "PasswordCheck");
    // Linux keeps a nice value per thread; a failure leaves the thread at
    // the process's.
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), ThreadNiceness);
}
