// Preloaded into setgenerator-cli: a system out of room for threads, but
// only for the program's own threads (std::thread's). The first
// SETGEN_ALLOWED_THREADS of them start; each later one is refused with
// EAGAIN, as pthread_create refuses it when the system is out of threads, and
// says so on standard error. The database client's threads start as ever:
// refusing them too would only show the client's own failure.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

namespace
{

using TThreadStart = void *(*)(void *);
using TPthreadCreate = int (*)(pthread_t *, const pthread_attr_t *, TThreadStart, void *);

bool IsStandardThread(TThreadStart start)
{
    Dl_info info{};
    return dladdr(reinterpret_cast<void *>(start), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

int AllowedThreads()
{
    const char *allowed = std::getenv("SETGEN_ALLOWED_THREADS");
    return allowed == nullptr ? 0 : std::atoi(allowed);
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              TThreadStart start, void *argument)
{
    static const auto create = reinterpret_cast<TPthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    static std::atomic<int> started = 0;
    if (IsStandardThread(start) && started++ >= AllowedThreads()) {
        constexpr std::string_view refused = "thread refused\n";
        [[maybe_unused]] const ssize_t written =
            write(STDERR_FILENO, refused.data(), refused.size());
        return EAGAIN;
    }
    return create(thread, attributes, start, argument);
}
