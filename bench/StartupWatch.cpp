// Starts programs on the X display again and again, in turn, and measures
// from outside them the time from launch until the first top-level window is
// mapped, and the peak resident memory of the whole run.
//
//   setgenerator_startup_watch RUNS PROGRAM...
//
// Prints one line per program, with the medians: "<milliseconds> <peak KiB>".
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using TClock = std::chrono::steady_clock;

// Long enough for the program to paint its window, so that the peak memory
// includes the first paint.
constexpr auto SettleTime = std::chrono::milliseconds(500);
constexpr auto StartTimeout = std::chrono::seconds(20);

struct TRun {
    double Milliseconds;
    long PeakKilobytes;
};

class TDisplay
{
public:
    TDisplay() : Connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(Connection))
            throw std::runtime_error("cannot open the X display");
        Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
        // Every window mapped on the root is reported to this client too.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(Connection);
    }
    ~TDisplay() { xcb_disconnect(Connection); }
    TDisplay(const TDisplay &) = delete;
    TDisplay &operator=(const TDisplay &) = delete;

    // Waits until a top-level window other than a menu or a tooltip is mapped.
    bool WaitForTopLevelMap(TClock::time_point deadline)
    {
        while (TClock::now() < deadline) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(
                xcb_poll_for_event(Connection), &free);
            if (!event) {
                WaitForInput(deadline);
                continue;
            }
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event.get());
            if (map->event == Root && !map->override_redirect)
                return true;
        }
        return false;
    }

    // Drops the events of the runs before.
    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(Connection))
            free(event);
    }

private:
    void WaitForInput(TClock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        pollfd descriptor{xcb_get_file_descriptor(Connection), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(std::max<long>(left.count(), 0)));
    }

    xcb_connection_t *Connection;
    xcb_window_t Root;
};

TRun RunOnce(TDisplay &display, char **command)
{
    display.Drain();
    const TClock::time_point launch = TClock::now();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    const bool shown = display.WaitForTopLevelMap(launch + StartTimeout);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(TClock::now() - launch).count();
    if (shown)
        usleep(std::chrono::microseconds(SettleTime).count());
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!shown)
        throw std::runtime_error(std::string(command[0]) + " showed no window");
    return {milliseconds, usage.ru_maxrss};
}

template <typename T> T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::vector<char *> programs(argv + 2, argv + argc);
    try {
        TDisplay display;
        std::vector<std::vector<TRun>> results(programs.size());
        // Run 0 fills the file cache and is not counted. The programs take
        // turns, so that drift of the machine falls on all of them alike.
        for (int run = 0; run <= runs; ++run)
            for (size_t index = 0; index < programs.size(); ++index) {
                std::array<char *, 2> command = {programs[index], nullptr};
                const TRun result = RunOnce(display, command.data());
                if (run > 0)
                    results[index].push_back(result);
            }
        for (const std::vector<TRun> &program : results) {
            std::vector<double> milliseconds;
            std::vector<long> kilobytes;
            for (const TRun &run : program) {
                milliseconds.push_back(run.Milliseconds);
                kilobytes.push_back(run.PeakKilobytes);
            }
            std::printf("%.1f %ld\n", Median(milliseconds), Median(kilobytes));
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
