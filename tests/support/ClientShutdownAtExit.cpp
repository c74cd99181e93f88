// Built into every test program. A test that loaded the Firebird client, and
// with it the embedded engine, would otherwise leave the engine's threads to be
// stopped by the library's own destructor, while LeakSanitizer's end-of-process
// check suspends every thread: a thread ending in the middle of that check
// crashed the checker now and then, failing a test whose cases had all passed.
// Shutting the client down first lets its threads end before the check starts.

#include <dlfcn.h>
#include <ibase.h>

#include <QCoreApplication>

namespace
{

using TShutdown = decltype(&fb_shutdown);

void ShutDownLoadedClient()
{
    // RTLD_NOLOAD: a test that never loaded the client does not load it now.
    void *client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!client)
        return;
    if (const auto shutdown = reinterpret_cast<TShutdown>(dlsym(client, "fb_shutdown"))) {
        constexpr unsigned int timeoutMs = 5000;
        shutdown(timeoutMs, fb_shutrsn_app_stopped);
    }
    dlclose(client);
}

// When the test's application object goes, still inside main: the client's
// own exit handlers have not run yet, and the sanitizer's check comes later.
void ShutDownClientWithApplication()
{
    qAddPostRoutine(ShutDownLoadedClient);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ShutDownClientWithApplication)
