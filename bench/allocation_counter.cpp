// Counts every heap allocation of the process it is preloaded into
// (LD_PRELOAD): malloc, calloc, realloc and the aligned forms, so operator
// new too. The count lies in the first 8 bytes of the file named by
// TOLVAR_ALLOCATION_COUNT_FILE, mapped shared, so that a benchmark reads it
// from outside while the process runs; without that file it counts into
// nowhere. The same library serves a server program of any version.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<long long> unmappedCount {0};
std::atomic<long long> *count = &unmappedCount;

// open and mmap allocate nothing, so this runs safely whatever allocates
// first.
__attribute__((constructor)) void mapCount()
{
    const char *path = getenv("TOLVAR_ALLOCATION_COUNT_FILE");
    if (path == nullptr)
        return;
    const int fd = open(path, O_RDWR);
    if (fd < 0)
        return;
    void *page = mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (page != MAP_FAILED)
        count = static_cast<std::atomic<long long> *>(page);
}

inline void countOne()
{
    count->fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {

void *malloc(size_t size)
{
    countOne();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    countOne();
    return __libc_realloc(pointer, size);
}

void *memalign(size_t alignment, size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    countOne();
    void *pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *out = pointer;
    return 0;
}

} // extern "C"
